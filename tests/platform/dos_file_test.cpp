/*
 * Checks how DosFile turns bytes on disk into program data and back, in text, binary and update
 * modes. TempDir writes and reads the files raw while the fixture opens the same files through
 * DosFile, so a translation is compared with the real bytes. The text rules stand in two tables,
 * one for reading and one for writing, and each row runs in two modes, both by single characters
 * and by block. The remaining tests cover reading in pieces, refused opens and paths with a drive
 * letter.
 */
#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace tessaly::platform {
namespace {

using test_support::TempDir;

class DosFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return tmp_.path() + name; }

  std::unique_ptr<DosFile> Open(const std::string& path, std::string_view mode) {
    return files_.machine.Open(path, mode);
  }

  // Reports a failed open but still returns the null pointer, as ASSERT_NE cannot be used in a
  // function that returns a value. Callers therefore assert on the result before using it.
  std::unique_ptr<DosFile> OpenOrFail(const std::string& name, std::string_view mode) {
    auto file = Open(PathOf(name), mode);
    EXPECT_NE(file, nullptr) << name << " mode " << mode;
    return file;
  }

  TempDir tmp_;
  test::TestFiles files_;
};

// Everything up to the end, one GetChar at a time.
std::string ReadByChars(DosFile& file) {
  std::string data;
  // The result stays an int until it has been compared with kEof, so that a data byte 0xFF is not
  // taken for the end.
  for (int c = file.GetChar(); c != kEof; c = file.GetChar()) data += static_cast<char>(c);
  return data;
}

// Makes a single Read of at most 64 bytes. The test files are shorter than that, so the call also
// runs into the end of the file.
std::string ReadByBlock(DosFile& file) {
  char buffer[64];
  const std::size_t count = file.Read(buffer, sizeof buffer);
  return std::string(buffer, count);
}

// "\x1A" and "d" are separate literals because d is a hex digit and would otherwise become part of
// the escape. In reading, a CR goes only when an LF directly follows it: "x\r\r\n" keeps its first
// CR and gives "x\r\n".
const struct TextCase {
  const char* name;
  std::string disk;  // bytes on disk
  std::string data;  // what a text-mode reader sees
} kTextReadCases[] = {
    {"crlf, lone cr, ctrl-z", std::string("a\r\nb\rc\x1A" "d"), "a\nb\rc"},
    {"bare lf stays", "a\nb\n", "a\nb\n"},
    {"no final line end", "a\r\nb", "a\nb"},
    {"cr at the very end", "end\r", "end\r"},
    {"cr before crlf", "x\r\r\n", "x\r\n"},
    {"cr before ctrl-z", "x\r\x1A", "x\r"},
    {"ctrl-z first", "\x1Arest", ""},
    {"empty", "", ""},
};

TEST_F(DosFileTest, TextReadingTranslatesAndStopsAtCtrlZ) {
  for (const TextCase& c : kTextReadCases) {
    SCOPED_TRACE(c.name);
    tmp_.Write("IN.TXT", c.disk);
    for (const char* mode : {"r", "ra"}) {
      auto by_chars = OpenOrFail("IN.TXT", mode);
      ASSERT_NE(by_chars, nullptr);
      EXPECT_EQ(ReadByChars(*by_chars), c.data) << mode;
      EXPECT_TRUE(by_chars->AtEnd());
      EXPECT_FALSE(by_chars->HasError());
      EXPECT_EQ(by_chars->GetChar(), kEof);  // the end holds, bytes after a Ctrl-Z included

      // Opened anew, since the first file already stands at its end.
      auto by_block = OpenOrFail("IN.TXT", mode);
      ASSERT_NE(by_block, nullptr);
      EXPECT_EQ(ReadByBlock(*by_block), c.data) << mode;
      EXPECT_TRUE(by_block->AtEnd());
      EXPECT_EQ(ReadByBlock(*by_block), "");
    }
  }
}

TEST_F(DosFileTest, TextReadInPiecesSplitsNoLineEnd) {
  tmp_.Write("IN.TXT", "ab\r\ncd\r\n");
  auto file = OpenOrFail("IN.TXT", "r");
  ASSERT_NE(file, nullptr);
  char piece[3];
  // Read counts characters after translation: the 4 bytes "ab\r\n" fill the 3 places asked for,
  // and the next call starts cleanly at "cd".
  EXPECT_EQ(file->Read(piece, 3), 3u);
  EXPECT_EQ(std::string(piece, 3), "ab\n");
  EXPECT_FALSE(file->AtEnd());
  EXPECT_EQ(file->Read(piece, 3), 3u);
  EXPECT_EQ(std::string(piece, 3), "cd\n");
  EXPECT_EQ(file->Read(piece, 3), 0u);
  EXPECT_TRUE(file->AtEnd());
}

// Writing looks at the LF alone. A CR already in front of it stays, so "(C)\r\n" reaches the disk
// with two CRs, and reading it back gives "(C)\r\n" again. No Ctrl-Z is added at the end.
const struct {
  const char* name;
  std::string data;  // what the program writes
  std::string disk;  // bytes that reach the disk
} kTextWriteCases[] = {
    {"no final line end", "a\nb", "a\r\nb"},
    {"line ends only", "\n\n", "\r\n\r\n"},
    {"cr then lf", "(C)\r\n", "(C)\r\r\n"},
    {"lone cr and ctrl-z unchanged", std::string("a\rb\x1A" "c"), std::string("a\rb\x1A" "c")},
    {"empty", "", ""},
};

TEST_F(DosFileTest, TextWritingTurnsEveryLfIntoCrLf) {
  for (const auto& c : kTextWriteCases) {
    SCOPED_TRACE(c.name);
    for (const char* mode : {"w", "wa"}) {
      // Longer than each row's result, so an open that did not truncate would leave a tail behind.
      tmp_.Write("WHOLE.TXT", "longer old content that must go");
      auto whole = OpenOrFail("WHOLE.TXT", mode);
      ASSERT_NE(whole, nullptr);
      EXPECT_TRUE(whole->Write(c.data));
      // Closed before the comparison, so that buffered output has reached the disk.
      EXPECT_TRUE(whole->Close());
      EXPECT_EQ(tmp_.Read("WHOLE.TXT"), c.disk) << mode;

      auto by_chars = OpenOrFail("CHARS.TXT", mode);
      ASSERT_NE(by_chars, nullptr);
      for (char ch : c.data) EXPECT_TRUE(by_chars->PutChar(static_cast<unsigned char>(ch)));
      EXPECT_TRUE(by_chars->Close());
      EXPECT_EQ(tmp_.Read("CHARS.TXT"), c.disk) << mode;
    }
  }
}

TEST_F(DosFileTest, BinaryModesKeepEveryByte) {
  // The length is given because the string holds a NUL, where construction from the literal alone
  // would stop.
  const std::string bytes("a\nb\r\n\r\x1A\0\xFFz", 10);
  auto out = OpenOrFail("BIN.DAT", "wb");
  ASSERT_NE(out, nullptr);
  // The first 5 bytes go through Write and the other 5 through PutChar, so both ways have a CR to
  // leave alone, and PutChar also gets Ctrl-Z, NUL and 0xFF.
  EXPECT_TRUE(out->Write(bytes.substr(0, 5)));
  for (char ch : bytes.substr(5)) EXPECT_TRUE(out->PutChar(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(tmp_.Read("BIN.DAT"), bytes);

  auto by_block = OpenOrFail("BIN.DAT", "rb");
  ASSERT_NE(by_block, nullptr);
  EXPECT_EQ(ReadByBlock(*by_block), bytes);
  EXPECT_TRUE(by_block->AtEnd());

  auto by_chars = OpenOrFail("BIN.DAT", "rb");
  ASSERT_NE(by_chars, nullptr);
  EXPECT_EQ(by_chars->GetChar(), 'a');
  EXPECT_EQ(ReadByChars(*by_chars), bytes.substr(1));
  EXPECT_EQ(by_chars->GetChar(), kEof);
}

TEST_F(DosFileTest, UpdateInPlaceKeepsTheRest) {
  tmp_.Write("REC.DAT", "0123456789");
  auto file = OpenOrFail("REC.DAT", "rb+");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadByBlock(*file), "0123456789");
  EXPECT_TRUE(file->AtEnd());
  // A Seek stands between reading and writing, as C requires of update streams, and it also clears
  // the end state. Writing 2 bytes from 3 leaves the position at 5 and replaces only "34".
  ASSERT_TRUE(file->Seek(3));
  EXPECT_FALSE(file->AtEnd());
  EXPECT_TRUE(file->Write("ab"));
  EXPECT_EQ(file->Tell(), 5);
  ASSERT_TRUE(file->Seek(8));
  EXPECT_EQ(file->GetChar(), '8');
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(tmp_.Read("REC.DAT"), "012ab56789");
}

// Refusals come from mode strings that DosFile does not take, even on a file that exists, from
// missing files or directories, and from directories. The last need care on Linux, where fopen
// opens a directory for reading and only the reads fail.
TEST_F(DosFileTest, OpenRefusesWhatItCannotOpen) {
  tmp_.Write("HERE.TXT", "x");
  tmp_.MakeDirectory("DIR");
  const struct {
    const char* name;
    const char* mode;
  } cases[] = {
      {"HERE.TXT", "a"},   {"HERE.TXT", "r+"},     {"HERE.TXT", ""},
      {"HERE.TXT", "rt"},  {"MISSING.TXT", "r"},   {"MISSING.TXT", "rb"},
      {"MISSING.TXT", "rb+"}, {"NO/SUCH.TXT", "w"}, {"DIR", "r"},
      {"DIR", "rb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Open(PathOf(c.name), c.mode), nullptr) << c.name << " mode " << c.mode;
  }
  // A refused open must neither change the existing file nor create the missing one, "rb+"
  // included.
  EXPECT_EQ(tmp_.Read("HERE.TXT"), "x");
  EXPECT_FALSE(tmp_.Exists("MISSING.TXT"));
}

TEST_F(DosFileTest, PathsGoThroughTheDriveMap) {
  // The root is set for 'a' and used as "A:", so the letter's case does not matter; the
  // backslashes become separators of the real path.
  ASSERT_TRUE(files_.drives.SetDriveRoot('a', tmp_.path()));
  tmp_.MakeDirectory("SUB");
  tmp_.Write("SUB/O0001.NCP", "O0001\r\n");

  auto in = Open("A:\\SUB\\O0001.NCP", "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadByChars(*in), "O0001\n");

  auto out = Open("A:\\O0042.NCP", "wa");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("O0042\n"));
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(tmp_.Read("O0042.NCP"), "O0042\r\n");
}

}  // namespace
}  // namespace tessaly::platform
