/*
 * Finds the file being written by comparing a directory's files with the write times noted at
 * construction. Written() measures the file found earlier and falls back to a new listing once its
 * size can no longer be read. File system errors are not reported: a directory that cannot be
 * listed counts as one with no files.
 */
#include "directory_growth.h"

#include <algorithm>
#include <functional>

namespace tessaly::host {

namespace {

namespace fs = std::filesystem;

// Hands `look` each regular file of `directory` with its time of writing.
void EachFile(const fs::path& directory,
              const std::function<void(const fs::directory_entry&, fs::file_time_type)>& look) {
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    // Kept apart from `error`, which ends the loop: a file that vanishes during the listing is
    // skipped and the rest are still seen.
    std::error_code file_error;
    if (!entry->is_regular_file(file_error)) continue;
    const fs::file_time_type written = entry->last_write_time(file_error);
    if (!file_error) look(*entry, written);
  }
}

}  // namespace

DirectoryGrowth::DirectoryGrowth(fs::path directory) : directory_(std::move(directory)) {
  EachFile(directory_, [this](const fs::directory_entry& entry, fs::file_time_type written) {
    before_.emplace(entry.path(), written);
  });
}

std::size_t DirectoryGrowth::Written() {
  if (!followed_.empty()) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(followed_, error);
    if (!error) return static_cast<std::size_t>(size);
    followed_.clear();
  }
  return FindWritten();
}

// A file is followed once it holds bytes: an empty one may be a stranger's.
std::size_t DirectoryGrowth::FindWritten() {
  std::size_t largest = 0;
  EachFile(directory_, [this, &largest](const fs::directory_entry& entry,
                                        fs::file_time_type written) {
    const auto before = before_.find(entry.path());
    if (before != before_.end() && before->second == written) return;
    std::error_code error;
    const std::uintmax_t size = entry.file_size(error);
    // With changed files of 0, 300 and 900 bytes, `followed_` ends on the 900; when none qualifies
    // it stays empty, so the next call lists again.
    if (error || size <= largest) return;
    largest = static_cast<std::size_t>(size);
    followed_ = entry.path();
  });
  return largest;
}

}  // namespace tessaly::host
