// Reading CNCDIR.DAT, the controller's program directory as received: four
// header lines, a "%", then entries such as O0042(BRACKET)1234 one per line,
// and a closing "%".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>

#include "config/error_table.h"
#include "platform/file_system.h"
#include "programs/program_directory.h"
#include "programs/program_paths.h"

namespace tessaly {

namespace {

constexpr std::size_t kTokenWidth = 99;
constexpr std::size_t kCountWidth = 4;
constexpr std::size_t kLongHeaderWidth = 8;
constexpr long kCharactersPerFoot = 120;
// The controller counts its memory in an unsigned 16-bit quantity.
constexpr long kMemoryWrap = 65536;

enum class Delimiter { kOpenParen, kCloseParen, kLineFeed, kPercent, kEndOfFile, kTooLong };

struct Token {
  std::string text;
  Delimiter end = Delimiter::kEndOfFile;
};

bool IsDelimiter(int c, Delimiter& delimiter) {
  switch (c) {
    case '(': delimiter = Delimiter::kOpenParen; return true;
    case ')': delimiter = Delimiter::kCloseParen; return true;
    case '\n': delimiter = Delimiter::kLineFeed; return true;
    case '%': delimiter = Delimiter::kPercent; return true;
    case platform::kEof: delimiter = Delimiter::kEndOfFile; return true;
    default: return false;
  }
}

// Skips spaces, then takes characters up to a delimiter, which is consumed.
// A token that would grow past kTokenWidth ends as kTooLong.
Token ReadToken(platform::DosFile& file) {
  int c = file.GetChar();
  while (c == ' ') c = file.GetChar();
  Token token;
  for (; !IsDelimiter(c, token.end); c = file.GetChar()) {
    if (token.text.size() == kTokenWidth) {
      token.end = Delimiter::kTooLong;
      break;
    }
    token.text += static_cast<char>(c);
  }
  return token;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text read as the C library's atol reads it (white space, an optional
// sign, digits up to the first other character; none gives 0), held within
// 32 bits.
std::int32_t ReadSignedDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max() + 1LL;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
  }
  const std::int64_t value = negative ? -magnitude : std::min(magnitude, kLimit - 1);
  return static_cast<std::int32_t>(value);
}

std::string Cut(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

// The first `width` characters, their leading zeros turned into spaces.
std::string StoredHeaderText(std::string_view text, std::size_t width) {
  std::string stored = Cut(text, width);
  const std::size_t zeros = std::min(stored.find_first_not_of('0'), stored.size());
  std::fill_n(stored.begin(), zeros, ' ');
  return stored;
}

// A negative memory count is the controller's unsigned count seen signed.
std::string UnsignedMemoryText(const std::string& text) {
  const long value = ReadSignedDecimal(text);
  if (value >= 0) return text;
  char unsigned_text[24];
  std::snprintf(unsigned_text, sizeof unsigned_text, "%8ld", value + kMemoryWrap);
  return unsigned_text;
}

bool ReadLine(platform::DosFile& file, std::string& text) {
  Token token = ReadToken(file);
  text = std::move(token.text);
  return token.end == Delimiter::kLineFeed;
}

}  // namespace

bool CProgramDirectory::ReadHeader(platform::DosFile& file) {
  std::string value;
  if (!ReadLine(file, value)) return false;
  m_strProgramCount = StoredHeaderText(value, kCountWidth);
  if (!ReadLine(file, value)) return false;
  m_strProgramsRemaining = StoredHeaderText(value, kCountWidth);
  if (!ReadLine(file, value)) return false;
  m_strThirdHeader = StoredHeaderText(value, kLongHeaderWidth);
  if (!ReadLine(file, value)) return false;
  m_strMemoryRemaining = StoredHeaderText(UnsignedMemoryText(value), kLongHeaderWidth);
  return ReadToken(file).end == Delimiter::kPercent;
}

bool CProgramDirectory::ReadEntries(platform::DosFile& file) {
  ProgramEntry entry;
  for (;;) {
    Token token = ReadToken(file);
    switch (token.end) {
      case Delimiter::kOpenParen:
        entry.name = Cut(token.text, kNameWidth);
        entry.number = Cut(token.text, kNumberWidth);
        break;
      case Delimiter::kCloseParen:
        entry.comment = Cut(token.text, kCommentWidth);
        break;
      case Delimiter::kLineFeed:
        entry.size = ReadSignedDecimal(token.text);
        InsertEntry(ProgramList::kCnc, std::move(entry));
        entry = ProgramEntry{};
        break;
      case Delimiter::kPercent:
        return true;
      case Delimiter::kEndOfFile:
      case Delimiter::kTooLong:
        return false;
    }
  }
}

bool CProgramDirectory::ReadCncDirectory(platform::FileSystem& files, const std::string& work_dir) {
  FreeList(ProgramList::kCnc);
  const std::unique_ptr<platform::DosFile> file = files.Open(CncDirectoryPath(work_dir), "r");
  if (file == nullptr) {
    ReportError(Error::kCanNotOpenFile);
    return false;
  }
  if (!ReadHeader(*file) || !ReadEntries(*file)) {
    ReportError(Error::kNoFilesInDirectory);
    return false;
  }
  return true;
}

int CProgramDirectory::GetProgramCount() const { return ReadSignedDecimal(m_strProgramCount); }

int CProgramDirectory::GetProgramsRemaining() const {
  return ReadSignedDecimal(m_strProgramsRemaining);
}

int CProgramDirectory::GetMemoryRemainingFeet() const {
  return ReadSignedDecimal(m_strMemoryRemaining) / kCharactersPerFoot;
}

}  // namespace tessaly
