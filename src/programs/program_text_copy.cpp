#include "programs/program_text_copy.h"

#include "config/error_table.h"
#include "platform/unique_file.h"

namespace tessaly {

namespace {

constexpr int kErrorCannotReadFile = 38;
constexpr std::size_t kPieceWidth = 79;

// The next piece: up to and including a line feed, at most kPieceWidth
// characters. Empty at the end of the source.
std::string ReadPiece(platform::DosFile& source) {
  std::string piece;
  while (piece.size() < kPieceWidth) {
    const int c = source.GetChar();
    if (c == platform::kEof) break;
    piece += static_cast<char>(c);
    if (c == '\n') break;
  }
  return piece;
}

}  // namespace

ProgramTextCopy::~ProgramTextCopy() { Discard(); }

bool ProgramTextCopy::OpenTarget(const std::string& path) {
  target_path_ = path;
  // A file there that cannot be written to is not replaced either, as on a
  // DOS disk; opening it for update leaves it as it is.
  if (platform::PathExists(path) && platform::DosFile::Open(path, "rb+") == nullptr) return false;
  copy_path_ = platform::CreateUniqueFile(path + "~");
  if (copy_path_.empty()) return false;
  copy_ = platform::DosFile::Open(copy_path_, "w");
  if (copy_ == nullptr) Discard();
  return copy_ != nullptr;
}

bool ProgramTextCopy::OpenSource(const std::string& path) {
  source_ = platform::DosFile::Open(path, "r");
  return source_ != nullptr;
}

ProgramTextCopy::Outcome ProgramTextCopy::Copy(const std::function<bool()>& before_piece) {
  Outcome outcome = Outcome::kWriteFailed;
  if (source_ != nullptr && copy_ != nullptr) outcome = CopyPieces(before_piece);
  source_.reset();
  // Buffered pieces that the disk refuses show only when the file closes.
  const bool closed = copy_ != nullptr && copy_->Close();
  if (outcome == Outcome::kCompleted && !(closed && Replace())) outcome = Outcome::kWriteFailed;
  Discard();
  return outcome;
}

ProgramTextCopy::Outcome ProgramTextCopy::CopyPieces(const std::function<bool()>& before_piece) {
  while (before_piece()) {
    const std::string piece = ReadPiece(*source_);
    if (source_->HasError()) {
      ReportError(kErrorCannotReadFile);
      return Outcome::kReadFailed;
    }
    if (piece.empty()) return Outcome::kCompleted;
    if (!copy_->Write(piece)) return Outcome::kWriteFailed;
  }
  return Outcome::kStopped;
}

bool ProgramTextCopy::Replace() {
  if (!platform::RenameFile(copy_path_, target_path_)) return false;
  copy_path_.clear();
  return true;
}

void ProgramTextCopy::Discard() {
  source_.reset();
  copy_.reset();
  if (!copy_path_.empty()) platform::RemoveFile(copy_path_);
  copy_path_.clear();
}

}  // namespace tessaly
