#include "programs/program_text_copy.h"

#include "config/error_table.h"
#include "platform/unique_file.h"

namespace tessaly {

namespace {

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

bool ProgramTextCopy::OpenTarget(const std::string& path) {
  // A file there that cannot be written to is not replaced either, as on a
  // DOS disk; opening it for update leaves it as it is.
  if (files_.PathExists(path) && files_.Open(path, "rb+") == nullptr) return false;
  // What a copy killed on its way left there goes before this one begins.
  platform::RemoveAbandonedFilesBeside(files_, path);
  replacement_.emplace(files_, path);
  if (!replacement_->Path().empty()) copy_ = files_.Open(replacement_->Path(), "w");
  if (copy_ == nullptr) replacement_.reset();
  return copy_ != nullptr;
}

bool ProgramTextCopy::OpenSource(const std::string& path) {
  source_ = files_.Open(path, "r");
  return source_ != nullptr;
}

ProgramTextCopy::Outcome ProgramTextCopy::Copy(const std::function<bool()>& before_piece) {
  Outcome outcome = Outcome::kWriteFailed;
  if (source_ != nullptr && copy_ != nullptr) outcome = CopyPieces(before_piece);
  source_.reset();
  // Buffered pieces that the disk refuses show only when the file closes.
  const bool closed = copy_ != nullptr && copy_->Close();
  copy_.reset();
  if (outcome == Outcome::kCompleted && !(closed && replacement_->Commit())) {
    outcome = Outcome::kWriteFailed;
  }
  replacement_.reset();
  return outcome;
}

ProgramTextCopy::Outcome ProgramTextCopy::CopyPieces(const std::function<bool()>& before_piece) {
  while (before_piece()) {
    const std::string piece = ReadPiece(*source_);
    if (source_->HasError()) {
      ReportError(Error::kCanNotReadFile);
      return Outcome::kReadFailed;
    }
    if (piece.empty()) return Outcome::kCompleted;
    if (!copy_->Write(piece)) return Outcome::kWriteFailed;
  }
  return Outcome::kStopped;
}

}  // namespace tessaly
