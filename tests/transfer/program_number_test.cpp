// Finding the number a part program is sent under.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "support/test_files.h"
#include "transfer/send_program.h"

namespace tessaly {
namespace {

TEST(FindProgramNumber, ReopensTheFileInBinaryModeFromItsStart) {
  test_support::TempDir dir;
  test::TestFiles files;
  dir.Write("P", "O12 (X)\r\nG01\r\n");
  // Opened in text mode on purpose: the search takes the pointer by reference and has to replace
  // it with a binary one.
  auto file = files.files.Open(dir.path() + "P", "r");
  std::string number;
  ASSERT_EQ(FindProgramNumber(files.files, file, dir.path() + "P", number), NumberSearch::kFound);
  EXPECT_EQ(number, "O12");
  ASSERT_NE(file, nullptr);
  std::string bytes;
  for (int c = file->GetChar(); c != platform::kEof; c = file->GetChar()) bytes += static_cast<char>(c);
  // Reading from the very first byte shows that the search left no characters consumed.
  EXPECT_EQ(bytes, "O12 (X)\r\nG01\r\n");
}

TEST(FindProgramNumber, LeavesNoFileWhenTheReopenFails) {
  test_support::TempDir dir;
  test::TestFiles files;
  dir.Write("P", "O12\r\n");
  auto file = files.files.Open(dir.path() + "P", "r");
  // On a POSIX system the open file stays readable after its name is removed, so the search can
  // still run while reopening by path fails.
  ASSERT_TRUE(files.files.RemoveFile(dir.path() + "P"));
  std::string number;
  FindProgramNumber(files.files, file, dir.path() + "P", number);
  EXPECT_EQ(file, nullptr);
}

}  // namespace
}  // namespace tessaly
