// The wrapper that fails the Nth call of a kind: it fails that call only,
// in whichever file or path it comes, does nothing in it, and answers as
// the system does when it fails.
#include "platform/faulty_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/temp_dir.h"
#include "support/test_files.h"

namespace tessaly::platform {
namespace {

using test_support::TempDir;

// Opens files through the wrapper and looks at the disk directly through TempDir, so a test can
// tell what a failed call left behind. faults_ refers into files_ and so must be declared after
// it.
class FaultyFileSystemTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return tmp_.path() + name; }

  std::unique_ptr<DosFile> OpenOrFail(const std::string& name, std::string_view mode) {
    auto file = faults_.Open(PathOf(name), mode);
    EXPECT_NE(file, nullptr) << name << " mode " << mode;
    return file;
  }

  TempDir tmp_;
  test::TestFiles files_;
  FaultyFileSystem& faults_ = files_.files;
};

TEST_F(FaultyFileSystemTest, ReadFaultHitsTheNthReadInAnyFile) {
  tmp_.Write("ONE.TXT", "abc");
  tmp_.Write("TWO.TXT", "xyz");
  auto one = OpenOrFail("ONE.TXT", "rb");
  auto two = OpenOrFail("TWO.TXT", "r");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);

  // The count is shared by the open files and starts at this call: one's GetChar is read 1, two's
  // Read is read 2, and one's next GetChar is read 3, the one that fails.
  faults_.FailCall(FileCall::kRead, 3);
  EXPECT_EQ(one->GetChar(), 'a');
  char buffer[2];
  EXPECT_EQ(two->Read(buffer, 2), 2u);  // a whole Read is one call
  EXPECT_EQ(one->GetChar(), kEof);
  // GetChar answers kEof both at the end and on an error, so HasError and AtEnd are what tell the
  // two apart.
  EXPECT_TRUE(one->HasError());
  EXPECT_FALSE(one->AtEnd());
  EXPECT_FALSE(two->HasError());
  // The fault fired once; reading goes on.
  EXPECT_EQ(one->GetChar(), 'b');
  // The Read above took "xy", and the fault in the other file did not move this one. Likewise, the
  // failed GetChar consumed nothing, so its file went on with 'b'.
  EXPECT_EQ(two->GetChar(), 'z');

  // Setting a new fault starts a new count: the very next read fails, whatever came before.
  faults_.FailCall(FileCall::kRead, 1);
  EXPECT_EQ(two->Read(buffer, 2), 0u);
  EXPECT_TRUE(two->HasError());
}

TEST_F(FaultyFileSystemTest, WriteFaultWritesNothing) {
  auto out = OpenOrFail("OUT.TXT", "w");
  ASSERT_NE(out, nullptr);
  // PutChar and Write are counted together, so 'a' is call 1 and passes, while "lost\n" is call 2
  // and fails as a whole. The file ends up with 'a' and "b\n", that is "ab\r\n".
  faults_.FailCall(FileCall::kWrite, 2);
  EXPECT_TRUE(out->PutChar('a'));
  EXPECT_FALSE(out->Write("lost\n"));
  EXPECT_TRUE(out->HasError());
  EXPECT_TRUE(out->Write("b\n"));
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(tmp_.Read("OUT.TXT"), "ab\r\n");

  auto other = OpenOrFail("OTHER.DAT", "wb");
  ASSERT_NE(other, nullptr);
  // The same fault on a single character, in a binary file.
  faults_.FailCall(FileCall::kWrite, 1);
  EXPECT_FALSE(other->PutChar('x'));
  EXPECT_TRUE(other->HasError());
}

// A failed close still closes: what was written is there, and a second
// close is no call.
TEST_F(FaultyFileSystemTest, CloseFaultClosesAllTheSame) {
  auto first = OpenOrFail("FIRST.TXT", "w");
  auto second = OpenOrFail("SECOND.TXT", "w");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->Write("kept\n"));
  // The repeated close of the first file is not counted, so the second file's close is call 2 and
  // takes the fault.
  faults_.FailCall(FileCall::kClose, 2);
  EXPECT_TRUE(first->Close());
  EXPECT_TRUE(first->Close());
  EXPECT_FALSE(second->Close());
  // Shows that the fault was really used up by that close and is not still waiting for a later
  // one.
  EXPECT_FALSE(faults_.FaultPending());
  EXPECT_EQ(tmp_.Read("SECOND.TXT"), "kept\r\n");
  // The failed close counts as a call, the repeated one does not.
  EXPECT_EQ(faults_.Calls(FileCall::kClose), 2);
}

TEST_F(FaultyFileSystemTest, SeekAndOpenFaults) {
  tmp_.Write("REC.DAT", "0123");
  // The open on the next line is call 1 and passes, the one after it fails, and the third works
  // again because a fault fires once.
  faults_.FailCall(FileCall::kOpen, 2);
  auto file = OpenOrFail("REC.DAT", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(faults_.Open(PathOf("REC.DAT"), "rb"), nullptr);
  EXPECT_NE(faults_.Open(PathOf("REC.DAT"), "rb"), nullptr);

  faults_.FailCall(FileCall::kSeek, 1);
  EXPECT_FALSE(file->Seek(2));
  // The failed Seek left the position at 0. Reading '0' moves it to 1, and the Seek that then
  // succeeds goes to 2 counted from the start.
  EXPECT_EQ(file->GetChar(), '0');
  EXPECT_TRUE(file->Seek(2));
  EXPECT_EQ(file->GetChar(), '2');
}

// Each query and change, failed on its first call, then answered by the
// file system beneath on the second.
TEST_F(FaultyFileSystemTest, EveryPathCallFailsAsOnAMissingFile) {
  tmp_.MakeDirectory("DIR");
  // Each run turns its answer into text, so that calls with different result types fit one table.
  // Where a second digit is given, it tells whether A.DAT is on the disk afterwards.
  const struct {
    FileCall call;
    std::function<std::string(FileSystem&)> run;  // what it answered, in words
    const char* failed;
    const char* passed;
  } cases[] = {
      {FileCall::kPathExists,
       [&](FileSystem& f) { return std::to_string(f.PathExists(PathOf("A.DAT"))); }, "0", "1"},
      {FileCall::kIsDirectory,
       [&](FileSystem& f) { return std::to_string(f.IsDirectory(PathOf("DIR"))); }, "0", "1"},
      {FileCall::kFileSize,
       [&](FileSystem& f) { return std::to_string(f.FileSize(PathOf("A.DAT"))); }, "-1", "3"},
      {FileCall::kFileModifiedTime,
       [&](FileSystem& f) { return std::to_string(f.FileModifiedTime(PathOf("A.DAT")) > 0); },
       "0", "1"},
      {FileCall::kListMatching,
       [&](FileSystem& f) { return std::to_string(f.ListMatching(tmp_.path(), "*.DAT").size()); },
       "0", "1"},
      {FileCall::kCurrentDirectory,
       [&](FileSystem& f) { return std::to_string(!f.CurrentDirectory().empty()); }, "0", "1"},
      {FileCall::kCreateUniqueFile,
       [&](FileSystem& f) {
         const std::string made = f.CreateUniqueFileBeside(PathOf("A.DAT"));
         // Removed again, so that the file made here does not stay in the directory for later
         // cases.
         if (!made.empty()) f.RemoveFile(made);
         return std::to_string(!made.empty());
       },
       "0", "1"},
      {FileCall::kRenameFile,
       [&](FileSystem& f) {
         const bool renamed = f.RenameFile(PathOf("A.DAT"), PathOf("B.DAT"));
         // Renamed back, so a successful run reports "11". A failed one reports "01": nothing
         // renamed, and A.DAT still in its place.
         if (renamed) f.RenameFile(PathOf("B.DAT"), PathOf("A.DAT"));
         return std::to_string(renamed) + std::to_string(tmp_.Exists("A.DAT"));
       },
       "01", "11"},
      {FileCall::kRemoveFile,
       [&](FileSystem& f) {
         // "01" is a removal that failed and left the file, "10" one that worked.
         const bool removed = f.RemoveFile(PathOf("A.DAT"));
         return std::to_string(removed) + std::to_string(tmp_.Exists("A.DAT"));
       },
       "01", "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.call)));
    // Written afresh for each case, as a removal may have taken it. Since the file exists, a
    // failed answer can come only from the fault; its 3 bytes are the size expected when the call
    // passes.
    tmp_.Write("A.DAT", "abc");
    faults_.FailCall(c.call, 1);
    EXPECT_EQ(c.run(faults_), c.failed);
    EXPECT_FALSE(faults_.FaultPending());
    // The same call a second time must get the real answer, which shows that the first did no
    // damage.
    EXPECT_EQ(c.run(faults_), c.passed);
  }
}

}  // namespace
}  // namespace tessaly::platform
