// A whole write into a directory others may have prepared: links planted
// at the target or beside it are never followed, a failure says the
// system's reason and leaves the directory as it was.
#include "files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tessaly::host {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// The names in `dir`, sorted: nothing left behind but what the test expects.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

TEST(WriteWhole, ReplacesTheFileWhole) {
  TempDir dir;
  dir.Write("O0042", "old text that is longer than the new one\n");
  EXPECT_EQ(WriteWhole(dir.path() + "O0042", "O0042\r\nM30\r\n"), std::nullopt);
  EXPECT_EQ(dir.Read("O0042"), "O0042\r\nM30\r\n");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"O0042"});
}

// A link where the program goes, or where a fixed temporary name would be,
// aims at a file the writer's user may write: it stays as it was.
TEST(WriteWhole, NeverWritesThroughAPlantedLink) {
  for (const char* planted : {"O0042", "O0042.part", ".O0042.part"}) {
    TempDir dir;
    dir.MakeDirectory("programs");
    dir.Write("victim", "keep me");
    fs::create_symlink(dir.path() + "victim", dir.path() + "programs/" + planted);
    EXPECT_EQ(WriteWhole(dir.path() + "programs/O0042", "O0042\r\n"), std::nullopt) << planted;
    EXPECT_EQ(dir.Read("victim"), "keep me") << planted;
    EXPECT_EQ(dir.Read("programs/O0042"), "O0042\r\n") << planted;
    EXPECT_FALSE(fs::is_symlink(dir.path() + "programs/O0042")) << planted;
  }
}

TEST(WriteWhole, AFailureSaysTheSystemsReasonAndLeavesNothing) {
  TempDir dir;
  EXPECT_EQ(WriteWhole(dir.path() + "missing/O0042", "text"), "No such file or directory");
  dir.MakeDirectory("O0042");
  EXPECT_EQ(WriteWhole(dir.path() + "O0042", "text"), "Is a directory");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"O0042"});
}

}  // namespace
}  // namespace tessaly::host
