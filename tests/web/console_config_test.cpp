// The console's file: its values and defaults, each fault refused with its
// place; the users file: written whole, read back, its mode kept and a
// file others may read refused, each fault with its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "web/console_config.h"
#include "web/passwords.h"
#include "web/users_file.h"

namespace tessaly::web {
namespace {

using test_support::TempDir;
namespace fs = std::filesystem;

// The stream is a temporary, destroyed at the end of its statement, so the text is flushed and the
// file closed before the caller reads it. An existing file is overwritten, which lets a loop use
// one name again.
std::string Write(const TempDir& dir, const std::string& name, const std::string& text) {
  std::ofstream(dir.path() + name) << text;
  return dir.path() + name;
}

constexpr const char* kMqtt = "[mqtt]\nurl = \"mqtt://broker:1883\"\nprefix = \"plant1/dnc\"\n";

TEST(ConsoleConfig, ReadsEveryTableAndDefaultsWhatIsLeftOut) {
  TempDir dir;
  const auto whole = LoadConsoleConfig(Write(dir, "whole.toml",
      "[http]\nlisten = \"[::]:8443\"\ncertificate = \"c.pem\"\nkey = \"k.pem\"\n" + std::string(kMqtt) +
      "[archive]\nurl = \"postgresql://dnc@db/plant\"\n[users]\nfile = \"/etc/u.toml\"\n"));
  ASSERT_TRUE(whole.config) << whole.error;
  // The brackets only part the IPv6 address from the port and are not kept in the host.
  EXPECT_EQ(whole.config->http.listen.host, "::");
  EXPECT_EQ(whole.config->http.listen.port, 8443);
  // HTTPS follows from the certificate and the key being given; there is no switch of its own.
  EXPECT_TRUE(whole.config->http.Https());
  EXPECT_EQ(whole.config->mqtt.broker.host, "broker");
  EXPECT_EQ(whole.config->mqtt.prefix, "plant1/dnc");
  EXPECT_EQ(whole.config->archive.url, "postgresql://dnc@db/plant");
  EXPECT_EQ(whole.config->users_file, "/etc/u.toml");

  const auto least = LoadConsoleConfig(Write(dir, "least.toml", kMqtt));
  ASSERT_TRUE(least.config) << least.error;
  EXPECT_EQ(least.config->http.listen.host, "127.0.0.1");
  EXPECT_EQ(least.config->http.listen.port, 8080);
  EXPECT_FALSE(least.config->http.Https());
  // The path of the SQLite file has a default, while the URL stays empty unless the file names a
  // PostgreSQL database.
  EXPECT_EQ(least.config->archive.path, "/var/lib/tessaly-dnc-web/archive.sqlite");
  EXPECT_EQ(least.config->archive.url, "");
  EXPECT_EQ(least.config->users_file, "/etc/tessaly-dnc/web-users.toml");
}

struct Refused {
  const char* name;
  std::string text;
  std::string error;  // after "FILE:"
};

// GoogleTest finds this by the type of its argument and prints the case's name; without it,
// failures would show the struct as raw bytes.
void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class RefusedConsoleConfig : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedConsoleConfig, SaysWhereAndWhat) {
  TempDir dir;
  const std::string path = Write(dir, "console.toml", GetParam().text);
  const auto loaded = LoadConsoleConfig(path);
  EXPECT_FALSE(loaded.config);
  // Compares the whole message, so a change to a position or a wording has to be repeated in the
  // table below.
  EXPECT_EQ(loaded.error, path + ":" + GetParam().error);
}

// Positions are line:column, both counted from 1. A bad value is reported where the value starts:
// after "listen = ", nine characters, that is column 10. An unknown key is reported at its name,
// which for [web] is column 2, behind the bracket. A missing table has no place of its own and
// gives 1:1. The case names become test names, so they hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    EachFault, RefusedConsoleConfig,
    ::testing::Values(
        Refused{"NoMqtt", "[http]\n", "1:1: missing table [mqtt]"},
        Refused{"UnknownTable", std::string(kMqtt) + "[web]\n", "4:2: unknown key \"web\""},
        Refused{"UnknownKey", "[http]\nport = 8080\n" + std::string(kMqtt), "2:1: unknown key \"http.port\""},
        Refused{"ListenWithoutPort", "[http]\nlisten = \"127.0.0.1\"\n" + std::string(kMqtt),
                "2:10: \"http.listen\": give HOST:PORT, e.g. \"127.0.0.1:8080\" or \"[::]:8443\""},
        Refused{"ListenPortOutOfRange", "[http]\nlisten = \"127.0.0.1:65536\"\n" + std::string(kMqtt),
                "2:10: \"http.listen\": give HOST:PORT with a port from 1 to 65535, not \"127.0.0.1:65536\""},
        Refused{"Ipv6WithoutBrackets", "[http]\nlisten = \"::1:80\"\n" + std::string(kMqtt),
                "2:10: \"http.listen\": an IPv6 address goes in brackets, e.g. \"[::1]:8080\""},
        Refused{"CertificateWithoutKey", "[http]\ncertificate = \"c.pem\"\n" + std::string(kMqtt),
                "2:15: \"http.certificate\": HTTPS needs both the certificate and the key"},
        Refused{"ArchiveUrlNotPostgres", std::string(kMqtt) + "[archive]\nurl = \"mysql://db\"\n",
                "5:7: \"archive.url\": give a PostgreSQL URI, \"postgresql://USER@HOST/DATABASE\""},
        Refused{"EmptyUsersFile", std::string(kMqtt) + "[users]\nfile = \"\"\n",
                "5:8: \"users.file\": give the users file"},
        Refused{"BadBroker", "[mqtt]\nurl = \"http://broker\"\nprefix = \"p\"\n", "2:7: \"mqtt.url\": \"http://broker\" is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsersFile, IsWrittenWholeAndReadBackWithItsModeKept) {
  TempDir dir;
  const std::string path = dir.path() + "users.toml";
  // A file that does not exist gives an empty list and not an error, so the first user can be
  // added without making the file by hand.
  EXPECT_EQ(LoadUsers(path).users, std::vector<User>{});  // no file: nobody yet
  const std::string hash = HashPassword("s3cret").value();
  const std::vector<User> users = {{"alice", Role::kProgrammer, hash}, {"bob.b@plant", Role::kViewer, hash}};
  std::string error;
  ASSERT_TRUE(SaveUsers(path, users, error)) << error;
  // A new file gets mode 0600, for its owner alone.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(LoadUsers(path).users, users);
  // Widens the mode to 0640 by hand; the next save must keep it, or a group that was given access
  // would lose it with each change of a user.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Saving replaces the whole list and does not merge: with only alice given, bob.b@plant is gone.
  ASSERT_TRUE(SaveUsers(path, {users[0]}, error)) << error;
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(LoadUsers(path).users, std::vector<User>{users[0]});
  EXPECT_TRUE(PasswordMatches(LoadUsers(path).users->front().hash, "s3cret"));
  // A trailing blank is part of the password and is not trimmed.
  EXPECT_FALSE(PasswordMatches(LoadUsers(path).users->front().hash, "s3cret "));
}

TEST(UsersFile, OneOthersMayReadIsRefusedAndNotWritten) {
  TempDir dir;
  const std::string path = Write(dir, "users.toml", "");
  // Mode 0604: the read bit for others is enough for the refusal, even on a file with no users in
  // it.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const std::string why = "\"" + path + "\" may be read or written by others; give it mode 0600 or 0640 (chmod 600)";
  EXPECT_EQ(LoadUsers(path).error, why);
  std::string error;
  // Saving checks the mode as loading does and gives the same message, so the caller has one text
  // to show for both.
  EXPECT_FALSE(SaveUsers(path, {}, error));
  EXPECT_EQ(error, why);
}

TEST(UsersFile, EachFaultSaysWhere) {
  TempDir dir;
  // Has the form the loader accepts, so that in the cases using it the fault meant by the case is
  // the one reported.
  const std::string hash = "hash = \"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\"\n";
  // A bad value is placed at its start, so after "role = " it is column 8. A missing key has no
  // place and is reported at its table, 1:1.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[alice]\nrole = \"admin\"\n" + hash,
       "2:8: \"alice.role\": the role must be viewer, operator or programmer, not \"admin\""},
      {"[alice]\nrole = \"viewer\"\nhash = \"plain\"\n", "3:8: \"alice.hash\": not an Argon2id hash"},
      {"[alice]\nrole = \"viewer\"\n", "1:1: missing key \"alice.hash\""},
      {"[alice]\nrole = \"viewer\"\nmail = \"a@b\"\n" + hash, "3:1: unknown key \"alice.mail\""},
      {"[\"al ice\"]\nrole = \"viewer\"\n" + hash,
       "1:1: the user name \"al ice\" must be 1 to 64 letters, digits, '.', '_', '-' or '@'"},
      {"alice = 1\n", "1:9: \"alice\" must be a table"},
  };
  for (const auto& [text, error] : cases) {
    const std::string path = Write(dir, "users.toml", text);
    // A new file takes its mode from the umask, which commonly lets others read it. The loader
    // would then refuse the mode and never come to the fault in the text.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(LoadUsers(path).error, path + ":" + error) << text;
  }
}

}  // namespace
}  // namespace tessaly::web
