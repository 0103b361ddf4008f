#include "setup/program_comment.h"

#include "config/error_table.h"
#include "platform/replace_file.h"

namespace tessaly {

namespace {


// The next line with its line feed, if it has one; false on a read error.
bool ReadLine(platform::DosFile& file, std::string& line) {
  line.clear();
  for (int c = file.GetChar(); c != platform::kEof; c = file.GetChar()) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !file.HasError();
}

bool StartsWithProgramNumber(const std::string& line) {
  return !line.empty() && (line[0] == 'O' || line[0] == 'o');
}

// A part program is commands for the machine: a parenthesis or a line break
// in the comment would let the rest of it out of the comment and run it.
std::string HarmlessInComment(std::string comment) {
  for (char& c : comment) {
    if (c == '(' || c == ')' || c == '\r' || c == '\n') c = ' ';
  }
  return comment;
}

// Both files are text files, so the CR written here is followed by the CR LF
// that its line feed becomes.
bool WriteCommentedCopy(platform::DosFile& source, platform::DosFile& target,
                        const std::string& comment) {
  const std::string comment_line = std::string("(").append(HarmlessInComment(comment)) + ")\r\n";
  std::string line;
  if (!ReadLine(source, line)) return false;
  if (StartsWithProgramNumber(line)) {
    target.Write(line);
    target.Write(comment_line);
  } else {
    target.Write(comment_line);
    target.Write(line);
  }
  while (!source.AtEnd()) {
    if (!ReadLine(source, line)) return false;
    target.Write(line);
  }
  return !target.HasError();
}

}  // namespace

void InsertCommentLine(platform::FileSystem& files, const std::string& program_path,
                       const std::string& comment) {
  auto source = files.Open(program_path, "r");
  if (!source) return;
  platform::ReplaceFile(files, program_path, "w", [&](platform::DosFile& target) {
    const bool written = WriteCommentedCopy(*source, target, comment);
    if (!written && source->HasError()) ReportError(Error::kCanNotReadFile);
    return written;
  });
}

}  // namespace tessaly
