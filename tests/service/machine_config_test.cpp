// The machine's configuration file: a sound file read whole, and each kind
// of fault refused with its place and its whole text.
#include "service/machine_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace tessaly::service {
namespace {

using test_support::TempDir;

constexpr std::string_view kMachinePart =
    "machine = \"press07\"\n"                                  // 1
    "port = \"rfc2217://devserver-07.plant.example:4001\"\n"   // 2
    "line = [7, 4, 0, 0]\n"                                    // 3
    "work_dir = \"/var/lib/tessaly-dnc/press07\"\n"            // 4
    "program_dir = \"/srv/nc/press07/\"\n"                     // 5
    "job_dir = \"/srv/nc/press07/jobs/\"\n"                    // 6
    "extension = \"NC\"\n"                                     // 7
    "name_format = 0\n"                                        // 8
    "floppy = 1\n"                                             // 9
    "comm_type = 2\n"                                          // 10
    "software_version = 5\n";                                  // 11
// Has to come after the machine part: in TOML a key below a table header belongs to that table, so
// a machine key placed after [mqtt] would be read as one of mqtt's. Together the two parts make
// the 17 lines the fault cases count by.
constexpr std::string_view kServicePart =
    "[mqtt]\n"                                                 // 12
    "url = \"mqtts://broker.plant.example\"\n"                 // 13
    "prefix = \"plant1/dnc\"\n"                                // 14
    "cafile = \"/etc/ssl/plant-ca.pem\"\n"                     // 15
    "[journal]\n"                                              // 16
    "path = \"audit/journal.sqlite\"\n";                       // 17

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // A text that is not found has already failed the test, but EXPECT_NE lets the function go on,
  // and replace at npos would throw std::out_of_range.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// GoogleTest builds a new fixture object for each test, so a test starts with its own TempDir and
// without a file in it. The test of the file that cannot be opened relies on this: it loads path()
// with nothing written there.
class ConfigFile : public ::testing::Test {
 protected:
  // Returns the path it wrote to, so that the call can stand as a loader's argument. A second call
  // in the same test goes to the same name.
  std::string Write(std::string_view text) {
    dir_.Write("press07.toml", text);
    return path();
  }
  // Joined without a separator, so TempDir::path() has to end in a slash for this to name the file
  // that Write made. The expected errors begin with this same string.
  std::string path() const { return dir_.path() + "press07.toml"; }
  // The mode is set after the text is written, as some of the modes tested leave out owner_write.
  // std::filesystem::permissions replaces the whole mode by default, so the process's umask has no
  // say in the result.
  std::string WritePassword(std::string_view text, std::filesystem::perms perms) {
    dir_.Write("press07.secret", text);
    const std::string secret = dir_.path() + "press07.secret";
    std::filesystem::permissions(secret, perms);
    return secret;
  }
  // The service's file with the broker login from the password file `secret`.
  LoadedConfig<ServiceConfig> LoadWithPassword(const std::string& secret) {
    // The places in the password errors come from this layout: eleven machine lines, then [mqtt]
    // on 12, url on 13, prefix on 14, username on 15 and password_file on 16. The value's opening
    // quote is at column 17, after the 13 letters of the key and " = ". A line put in between
    // moves the expected 16:17.
    return LoadServiceConfig(
        Write(std::string(kMachinePart) + "[mqtt]\nurl = \"mqtt://b\"\nprefix = \"p\"\n"
              "username = \"press07\"\npassword_file = \"" + secret + "\"\n"));
  }

  TempDir dir_;
};

TEST_F(ConfigFile, ReadsEveryKeyOfTheServiceAndAddsTheDirectorySlash) {
  const auto loaded = LoadServiceConfig(Write(std::string(kMachinePart) + std::string(kServicePart)));
  ASSERT_TRUE(loaded.config) << loaded.error;
  const ServiceConfig& config = *loaded.config;
  MachineConfig expected;
  expected.machine = "press07";
  expected.port = "rfc2217://devserver-07.plant.example:4001";
  expected.line = {7, 4, 0, 0};
  // The slash is added by the loader; the file has none here. program_dir and job_dir below end in
  // one already and must not gain a second.
  expected.work_dir = "/var/lib/tessaly-dnc/press07/";
  expected.program_dir = "/srv/nc/press07/";
  expected.job_dir = "/srv/nc/press07/jobs/";
  expected.extension = "NC";
  expected.name_format = 0;
  expected.floppy = 1;
  expected.comm_type = 2;
  expected.software_version = 5;
  // Compared as a whole struct, so the expected value starts from a default MachineConfig.
  // create_dirs is not in the file and keeps its default on both sides.
  EXPECT_EQ(config.machine, expected);
  EXPECT_EQ(config.mqtt.url, "mqtts://broker.plant.example");
  // The URL names no port, so 8883 follows from the mqtts scheme, as does the true. A plain mqtt
  // URL gives false and 1883, as the test of the defaults shows.
  EXPECT_EQ(config.mqtt.broker, (BrokerUrl{true, "broker.plant.example", 8883}));
  EXPECT_EQ(config.mqtt.prefix, "plant1/dnc");
  EXPECT_EQ(config.mqtt.cafile, "/etc/ssl/plant-ca.pem");
  EXPECT_TRUE(config.mqtt.username.empty());
  EXPECT_TRUE(config.mqtt.password.Empty());
  // The relative journal path is put behind work_dir once that has its slash; joined to the text
  // as written in the file it would run on as press07audit.
  EXPECT_EQ(config.journal_path, "/var/lib/tessaly-dnc/press07/audit/journal.sqlite");
}

TEST_F(ConfigFile, LeftOutKeysTakeTheTerminalHostsDefaults) {
  // The shortest file taken: four machine keys besides the port, and an [mqtt] table of two. The
  // [journal] table may be left out, whereas a file without [mqtt] is refused.
  const auto loaded = LoadServiceConfig(
      Write("machine = \"m1\"\nport = \"COM2\"\nwork_dir = \"w/\"\nprogram_dir = \"p\"\n"
            "job_dir = \"j\"\n[mqtt]\nurl = \"mqtt://127.0.0.1\"\nprefix = \"dnc\"\n"));
  ASSERT_TRUE(loaded.config) << loaded.error;
  const MachineConfig& machine = loaded.config->machine;
  EXPECT_EQ(machine.line, (LineCodes{7, 4, 0, 0}));
  EXPECT_EQ(machine.extension, "NC");
  EXPECT_FALSE(machine.create_dirs);
  // The default here is 1, not 0 as for the three numbers below, which is why the full file sets
  // name_format to 0.
  EXPECT_EQ(machine.name_format, 1);
  EXPECT_EQ(machine.floppy, 0);
  EXPECT_EQ(machine.comm_type, 0);
  EXPECT_EQ(machine.software_version, 0);
  EXPECT_EQ(loaded.config->mqtt.broker, (BrokerUrl{false, "127.0.0.1", 1883}));
  EXPECT_EQ(loaded.config->journal_path, "w/journal.sqlite");
}

TEST_F(ConfigFile, ThePasswordIsTheFirstLineOfAFileOnlyItsOwnerAndGroupRead) {
  using std::filesystem::perms;
  // The first line ends in CR and LF, and both must go: a CR left on the end would make a
  // different password. Reading by the group is allowed, so this mode passes.
  const std::string secret = WritePassword("s3cret\r\nignored\n", perms::owner_read | perms::group_read);
  const auto loaded = LoadWithPassword(secret);
  ASSERT_TRUE(loaded.config) << loaded.error;
  EXPECT_EQ(loaded.config->mqtt.username, "press07");
  EXPECT_EQ(loaded.config->mqtt.password.Reveal(), "s3cret");
}

TEST_F(ConfigFile, TheServiceMakesMissingDirectoriesWhenTheFileSaysSo) {
  const auto loaded = LoadMachineConfig(Write(Replaced(std::string(kMachinePart), "extension",
                                                       "create_dirs = true\nextension")));
  ASSERT_TRUE(loaded.config) << loaded.error;
  EXPECT_TRUE(loaded.config->create_dirs);
}

// Whoever may write the file chooses the password; whoever may read it
// knows it.
TEST_F(ConfigFile, APasswordFileOthersMayWriteIsRefused) {
  using std::filesystem::perms;
  // Write permission for the group, for others and for both. None of the three modes grants
  // others_read, so the refusal comes from the writing and cannot be mistaken for the one about
  // reading.
  for (const perms mode : {perms::owner_read | perms::group_read | perms::group_write,
                           perms::owner_read | perms::others_write,
                           perms::owner_read | perms::owner_write | perms::group_write | perms::others_write}) {
    const std::string secret = WritePassword("s3cret\n", mode);
    const auto loaded = LoadWithPassword(secret);
    EXPECT_FALSE(loaded.config);
    EXPECT_EQ(loaded.error, path() + ":16:17: \"mqtt.password_file\": \"" + secret +
                                "\" may be written by its group or others; let only its owner "
                                "write it (chmod go-w)")
        << static_cast<int>(mode);
  }
}

TEST_F(ConfigFile, APasswordFileOthersMayReadIsRefusedWithoutShowingThePassword) {
  using std::filesystem::perms;
  // The owner's own read and write are harmless to the check; others_read is the one bit that
  // leads to the refusal.
  const std::string secret =
      WritePassword("s3cret\n", perms::owner_read | perms::owner_write | perms::others_read);
  const auto loaded = LoadWithPassword(secret);
  EXPECT_FALSE(loaded.config);
  EXPECT_EQ(loaded.error, path() + ":16:17: \"mqtt.password_file\": \"" + secret +
                              "\" may be read by others; let only its owner and group read it "
                              "(chmod o-rwx)");
  // The error does quote the password file's path, whose name holds "secret" with an e, so a match
  // for "s3cret" could not come from that name.
  EXPECT_EQ(loaded.error.find("s3cret"), std::string::npos);
}

TEST_F(ConfigFile, CredentialsInTheBrokerUrlAreRefusedWithoutShowingThem) {
  const auto loaded = LoadServiceConfig(Write(
      std::string(kMachinePart) + "[mqtt]\nurl = \"mqtt://press07:s3cret@b\"\nprefix = \"p\"\n"));
  // Other faults of the broker URL quote it in the error. This one must not, since the URL carries
  // the password itself.
  EXPECT_EQ(loaded.error, path() + ":13:7: \"mqtt.url\": the broker URL holds credentials; they "
                                   "belong in username and password_file");
}

TEST_F(ConfigFile, TheTerminalHostsVariantSkipsTheServiceTablesUnread) {
  // Each of these tables would make the service's loader fail: colour is unknown, url and prefix
  // are missing, and the journal path is absolute. That this file loads shows the tables are
  // passed over and not checked.
  const auto loaded = LoadMachineConfig(Write(
      std::string(kMachinePart) + "[mqtt]\ncolour = 3\n[journal]\npath = \"/absolute\"\n"));
  ASSERT_TRUE(loaded.config) << loaded.error;
  EXPECT_EQ(loaded.config->machine, "press07");
  EXPECT_EQ(LoadMachineConfig(Write(kMachinePart)).error, "");
}

// The name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest demands.
struct FaultCase {
  const char* name;
  std::string text;      // the file
  std::string expected;  // the error after "FILE:"
};

// GoogleTest finds this by its argument's type and prints the short name in place of the struct's
// contents.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

// Faults are made by one change to the sound 17-line file, so the error can come from that change
// alone. A replacement that adds or drops a line moves the places after it.
std::string Service(std::string_view from, std::string_view to) {
  return Replaced(std::string(kMachinePart) + std::string(kServicePart), from, to);
}

class ConfigFault : public ConfigFile, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ConfigFault, IsRefusedWithItsPlaceAndReason) {
  const auto loaded = LoadServiceConfig(Write(GetParam().text));
  EXPECT_FALSE(loaded.config);
  // The whole error is compared, place and wording, so a changed message needs its case changed
  // too.
  EXPECT_EQ(loaded.error, path() + ":" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, ConfigFault,
    ::testing::Values(
        FaultCase{"MissingKey", Service("port = \"rfc2217://devserver-07.plant.example:4001\"\n", ""),
                  "1:1: missing key \"port\""},
        FaultCase{"MissingKeyOfATable", Service("prefix = \"plant1/dnc\"\n", ""),
                  "12:1: missing key \"mqtt.prefix\""},
        FaultCase{"MissingTable", std::string(kMachinePart), "1:1: missing table [mqtt]"},
        FaultCase{"UnknownKey", Service("floppy = 1\n", "floppy = 1\nbaud = 9600\n"),
                  "10:1: unknown key \"baud\""},
        FaultCase{"UnknownKeyOfATable", Service("[journal]\n", "[journal]\nsize = 3\n"),
                  "17:1: unknown key \"journal.size\""},
        FaultCase{"UnknownTable", Service("[journal]\n", "[logging]\nlevel = 1\n[journal]\n"),
                  "16:2: unknown key \"logging\""},
        FaultCase{"TextForAnInteger", Service("floppy = 1", "floppy = \"A\""),
                  "9:10: \"floppy\" must be an integer"},
        FaultCase{"IntegerForAText", Service("extension = \"NC\"", "extension = 7"),
                  "7:13: \"extension\" must be a string"},
        FaultCase{"TableAsAValue", Service("[mqtt]\nurl = \"mqtts://broker.plant.example\"\n"
                                           "prefix = \"plant1/dnc\"\ncafile = \"/etc/ssl/plant-ca.pem\"\n",
                                           "mqtt = 5\n"),
                  "12:8: \"mqtt\" must be a table"},
        FaultCase{"OutOfRange", Service("comm_type = 2", "comm_type = 9"),
                  "10:13: \"comm_type\" must be from 0 to 6, not 9"},
        FaultCase{"FloppyOutOfRange", Service("floppy = 1", "floppy = -1"),
                  "9:10: \"floppy\" must be 0 (A:) or 1 (B:), not -1"},
        FaultCase{"LineCodeOutOfRange", Service("[7, 4, 0, 0]", "[7, 4, 0, 12]"),
                  "3:18: \"line\" must be codes from 0 to 8, not 12"},
        FaultCase{"LineOfThreeCodes", Service("[7, 4, 0, 0]", "[7, 4, 0]"),
                  "3:8: \"line\": must be an array of 4 integers: baud, byte size, parity and "
                  "stop bits codes"},
        FaultCase{"PortThatIsNoName", Service("rfc2217://devserver-07.plant.example:4001", "ttyS0"),
                  "2:8: \"port\": \"ttyS0\" is not a port name (COMn, a device path such as "
                  "/dev/ttyS0, socket://HOST:PORT or rfc2217://HOST:PORT)"},
        FaultCase{"PortNumberOutOfRange", Service(":4001", ":65536"),
                  "2:8: \"port\": \"rfc2217://devserver-07.plant.example:65536\": the port "
                  "\"65536\" is not a number from 1 to 65535"},
        FaultCase{"PortOfAnotherScheme", Service("rfc2217://", "telnet://"),
                  "2:8: \"port\": \"telnet://devserver-07.plant.example:4001\": unknown scheme "
                  "\"telnet\" (socket:// or rfc2217://)"},
        FaultCase{"MachineNameWithASlash", Service("\"press07\"", "\"press/07\""),
                  "1:11: \"machine\": the machine name \"press/07\" must be 1 to 64 letters, "
                  "digits, '.', '_' or '-'"},
        FaultCase{"ExtensionWithADot", Service("\"NC\"", "\".NC\""),
                  "7:13: \"extension\": give the extension without a dot, e.g. \"NC\""},
        FaultCase{"EmptyDirectory", Service("\"/srv/nc/press07/jobs/\"", "\"\""),
                  "6:11: \"job_dir\": the directory is empty"},
        FaultCase{"BrokerOfAnotherScheme", Service("mqtts://", "http://"),
                  "13:7: \"mqtt.url\": \"http://broker.plant.example\" is not mqtt://HOST[:PORT] "
                  "or mqtts://HOST[:PORT]"},
        FaultCase{"BrokerPortOutOfRange", Service("example\"", "example:0\""),
                  "13:7: \"mqtt.url\": \"mqtts://broker.plant.example:0\": the port \"0\" is not "
                  "a number from 1 to 65535"},
        FaultCase{"WildcardInThePrefix", Service("plant1/dnc", "plant1/#"),
                  "14:10: \"mqtt.prefix\": the topic prefix \"plant1/#\" must be topic levels "
                  "joined by '/', without '+', '#' or an empty level"},
        FaultCase{"PasswordWithoutUser", Service("cafile", "password_file = \"/x\"\ncafile"),
                  "15:17: \"mqtt.password_file\": a password needs a username"},
        FaultCase{"AbsoluteJournal", Service("\"audit/journal.sqlite\"", "\"/var/j.sqlite\""),
                  "17:8: \"journal.path\": give a file name relative to work_dir"},
        FaultCase{"JournalAbove", Service("\"audit/journal.sqlite\"", "\"../j.sqlite\""),
                  "17:8: \"journal.path\": \"..\" would leave work_dir"},
        FaultCase{"JournalClimbingOut", Service("\"audit/journal.sqlite\"", "\"audit/../../j.sqlite\""),
                  "17:8: \"journal.path\": \"..\" would leave work_dir"},
        FaultCase{"NulInTheJournal", Service("\"audit/journal.sqlite\"", "\"j.sqlite\\u0000.txt\""),
                  "17:8: \"journal.path\" must not hold a NUL character"},
        FaultCase{"NulInTheExtension", Service("\"NC\"", "\"N\\u0000C\""),
                  "7:13: \"extension\" must not hold a NUL character"},
        FaultCase{"ExtensionUpwards", Service("\"NC\"", "\"..\""),
                  "7:13: \"extension\": give the extension without a dot, e.g. \"NC\""},
        FaultCase{"CreateDirsNotAFlag", Service("extension", "create_dirs = 1\nextension"),
                  "7:15: \"create_dirs\" must be true or false"},
        FaultCase{"NotToml", Service("floppy = 1", "floppy = "),
                  "9:10: Error while parsing key-value pair: expected value, saw '\\n'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigFile, AFileThatCannotBeOpenedSaysSo) {
  // Nothing was written, so the file does not exist. The error still has the FILE:LINE:COLUMN
  // form, with 1:1 for a file of which no line was read.
  const auto loaded = LoadServiceConfig(path());
  EXPECT_FALSE(loaded.config);
  EXPECT_EQ(loaded.error, path() + ":1:1: File could not be opened for reading");
}

}  // namespace
}  // namespace tessaly::service
