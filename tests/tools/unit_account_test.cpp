// The account a service runs as, read from unit files in a fake tree as
// systemd reads them: an instance's own file before its template's, the
// first directory of the search path first, drop-ins in name order.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "unit_account.h"

namespace tessaly::host {
namespace {

namespace fs = std::filesystem;

// An instance of a template: press07 is the part between the @ and the suffix. Both the instance's
// name and the template's name therefore have unit files and drop-in directories to search.
constexpr const char* kUnit = "tessaly-dncd@press07.service";
constexpr const char* kTemplate = "/lib/systemd/system/tessaly-dncd@.service";
// Sets a user, a group and one supplementary group, so that a case which overrides one of them
// also shows that the others survive.
constexpr const char* kPackaged =
    "[Unit]\nDescription=TESSALYDNC service for machine %i\n"
    "[Service]\nType=notify\nUser=tessaly\nGroup=tessaly\n"
    "# Serial ports belong to the group dialout.\nSupplementaryGroups=dialout\n"
    "[Install]\nWantedBy=multi-user.target\n";

// What a case expects of the account. Without a User= line `user` is "root" and `user_from` is
// empty; without a Group= line `group` is empty. `unit_file` stays the main unit file even when a
// drop-in sets the user, and `user_from` then names the drop-in. Paths are given as the unit sees
// them, without the fake tree's root.
struct Expected {
  std::string user;
  std::string group;
  std::vector<std::string> supplementary_groups;
  std::string unit_file;
  std::string user_from;
};

TEST(UnitAccountTest, TheUnitsFilesGiveItsAccountAsSystemdReadsThem) {
  const std::string drop_in = "/etc/systemd/system/tessaly-dncd@press07.service.d/";
  const std::string template_drop_in = "/etc/systemd/system/tessaly-dncd@.service.d/";
  // In the case of groups added and reset, the list grows from dialout to dialout and plugdev, the
  // empty assignment in 20-groups.conf clears it, and "a b" then adds two groups. The .txt file is
  // passed over. Where the template's and the instance's drop-ins mix, 10-early.conf is read
  // before 20-late.conf, and the later User= wins.
  const struct {
    const char* name;
    std::map<std::string, std::string> files;
    std::optional<Expected> account;
  } cases[] = {
      {"the packaged template",
       {{kTemplate, kPackaged}},
       Expected{"tessaly", "tessaly", {"dialout"}, kTemplate, kTemplate}},
      {"no unit file", {{"/lib/systemd/system/other.service", kPackaged}}, std::nullopt},
      {"no User=: root",
       {{kTemplate, "[Service]\nExecStart=/usr/bin/tessaly-dncd\n"}},
       Expected{"root", "", {}, kTemplate, ""}},
      {"User= outside [Service] counts for nothing",
       {{kTemplate, "[Unit]\nUser=nobody\n[Install]\nUser=nobody\n"}},
       Expected{"root", "", {}, kTemplate, ""}},
      {"the instance's own file before the template's, wherever it lies",
       {{kTemplate, kPackaged},
        {"/usr/local/lib/systemd/system/tessaly-dncd@.service", "[Service]\nUser=bin\n"},
        {"/usr/lib/systemd/system/tessaly-dncd@press07.service", "[Service]\nUser=press\n"}},
       Expected{"press", "", {}, "/usr/lib/systemd/system/tessaly-dncd@press07.service",
                "/usr/lib/systemd/system/tessaly-dncd@press07.service"}},
      {"/etc before /lib",
       {{kTemplate, kPackaged}, {"/etc/systemd/system/tessaly-dncd@.service", "[Service]\n"}},
       Expected{"root", "", {}, "/etc/systemd/system/tessaly-dncd@.service", ""}},
      {"a drop-in's User=, groups added and reset",
       {{kTemplate, kPackaged},
        {drop_in + "10-user.conf", "[Service]\n  User = press07 \nSupplementaryGroups=plugdev\n"},
        {drop_in + "20-groups.conf", "[Service]\nSupplementaryGroups=\nSupplementaryGroups=a b\n"},
        {drop_in + "30-not-a-drop-in.txt", "[Service]\nUser=nobody\n"}},
       Expected{"press07", "tessaly", {"a", "b"}, kTemplate, drop_in + "10-user.conf"}},
      {"drop-ins in name order across the template's and the instance's",
       {{kTemplate, kPackaged},
        {template_drop_in + "20-late.conf", "[Service]\nUser=late\n"},
        {drop_in + "10-early.conf", "[Service]\nUser=early\n;User=nobody\n#User=nobody\n"}},
       Expected{"late", "tessaly", {"dialout"}, kTemplate, template_drop_in + "20-late.conf"}},
      {"of two drop-ins of one name, the one found first",
       {{kTemplate, kPackaged},
        {"/lib/systemd/system/tessaly-dncd@press07.service.d/override.conf",
         "[Service]\nUser=packaged\n"},
        {drop_in + "override.conf", "[Service]\nUser=local\n"}},
       Expected{"local", "tessaly", {"dialout"}, kTemplate, drop_in + "override.conf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree for each case, so that no unit file of one case can answer for the next.
    test_support::TempDir root;
    for (const auto& [path, text] : c.files) {
      // The root's path ends in a separator, so the leading slash of `path` is cut off: /etc/x
      // becomes etc/x below the root. The directories must exist before the file is written.
      fs::create_directories(fs::path(root.path() + path.substr(1)).parent_path());
      root.Write(path.substr(1), text);
    }
    const std::optional<UnitAccount> account = AccountOfUnit(root.path(), kUnit);
    // An ASSERT, because the comparisons below dereference both sides. Past it, either both hold
    // an account or neither does.
    ASSERT_EQ(account.has_value(), c.account.has_value());
    if (!account) continue;
    EXPECT_EQ(account->user, c.account->user);
    EXPECT_EQ(account->group, c.account->group);
    EXPECT_EQ(account->supplementary_groups, c.account->supplementary_groups);
    EXPECT_EQ(account->unit_file, c.account->unit_file);
    EXPECT_EQ(account->user_from, c.account->user_from);
  }
}

}  // namespace
}  // namespace tessaly::host
