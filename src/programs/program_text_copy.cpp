#include "programs/program_text_copy.h"

#include "config/error_table.h"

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

ProgramTextCopy::~ProgramTextCopy() {
  Close();
  if (target_created_ && !copy_started_) platform::RemoveFile(target_path_);
}

bool ProgramTextCopy::OpenTarget(const std::string& path) {
  target_path_ = path;
  if (platform::PathExists(path)) {
    // Opening for update proves the file writable without emptying it.
    return platform::DosFile::Open(path, "rb+") != nullptr;
  }
  target_ = platform::DosFile::Open(path, "w");
  target_created_ = target_ != nullptr;
  return target_created_;
}

bool ProgramTextCopy::OpenSource(const std::string& path) {
  source_ = platform::DosFile::Open(path, "r");
  return source_ != nullptr;
}

ProgramTextCopy::Outcome ProgramTextCopy::Copy(const std::function<bool()>& before_piece) {
  // Without a source the target keeps what it holds (a new one goes again).
  if (source_ == nullptr) {
    Close();
    return Outcome::kWriteFailed;
  }
  copy_started_ = true;
  if (target_ == nullptr) target_ = platform::DosFile::Open(target_path_, "w");
  Outcome outcome = Outcome::kWriteFailed;
  if (target_ != nullptr) outcome = CopyPieces(before_piece);
  // Buffered pieces that the disk refuses show only when the file closes.
  const bool target_closed = target_ == nullptr || target_->Close();
  if (!target_closed && outcome == Outcome::kCompleted) outcome = Outcome::kWriteFailed;
  Close();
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
    if (!target_->Write(piece)) return Outcome::kWriteFailed;
  }
  return Outcome::kStopped;
}

void ProgramTextCopy::Close() {
  source_.reset();
  target_.reset();
}

}  // namespace tessaly
