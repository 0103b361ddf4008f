/*
 * Keeps received items as files under one root and reads them back on request, each file handled
 * whole. The operation letter picks the subdirectory, and a caller's item name must pass
 * IsSafeName before it becomes part of a path. No contents are held in memory between calls, so a
 * file changed on disk shows up in the next answer.
 */
#include "sim/store.h"

#include <algorithm>
#include <cstdio>


namespace tessaly::sim {

namespace {

constexpr const char* kPrograms = "programs/";
constexpr const char* kSetup = "setup/";
constexpr const char* kSchedules = "schedules/";
constexpr const char* kMail = "mail/";
constexpr const char* kScheduleFile = "schedule.dat";

// An empty file gives an empty string; nothing means that the file could not be opened.
std::optional<std::string> ReadWhole(platform::FileSystem& files, const std::string& path) {
  auto file = files.Open(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  while (const std::size_t got = file->Read(chunk, sizeof chunk)) bytes.append(chunk, got);
  return bytes;
}

bool WriteWhole(platform::FileSystem& files, const std::string& path, const std::string& bytes) {
  auto file = files.Open(path, "wb");
  if (file == nullptr) return false;
  const bool written = file->Write(bytes);
  // Close stands first so that it runs even after a failed write; its own failure counts too.
  return file->Close() && written;
}

// The subdirectory that keeps received items of `operation`; null for none.
const char* FolderFor(char operation) {
  switch (operation) {
    case 'P':
      return kPrograms;
    case 'S':
      return kSetup;
    case 'J':
      return kSchedules;
    default:
      return nullptr;
  }
}

}  // namespace

bool IsSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, a byte such as 0xE9 would be negative and fall below 0x20; the cast
    // lets it pass.
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
  });
}

Store::Store(std::string root) : root_(std::move(root)) {
  if (root_.empty() || root_.back() != '/') root_ += '/';
  for (const char* folder : {"", kPrograms, kSetup, kSchedules, kMail}) {
    files_.MakeDirectories(root_ + folder);
  }
}

bool Store::Save(char operation, const std::string& name, const std::string& data) {
  // Mail is numbered by NextMailPath, so its name is neither used nor checked.
  if (operation == 'L') return WriteWhole(files_, NextMailPath(), data);
  const char* folder = FolderFor(operation);
  if (folder == nullptr || !IsSafeName(name)) return false;
  if (!WriteWhole(files_, root_ + folder + name, data)) return false;
  // If this second write fails the result is false, though the copy under schedules/ stays.
  return operation != 'J' || WriteWhole(files_, root_ + kScheduleFile, data);
}

bool Store::ImportSchedule(const std::string& path) {
  const std::optional<std::string> text = ReadWhole(files_, path);
  return text && WriteWhole(files_, root_ + kScheduleFile, *text);
}

void Store::DeleteProgram(const std::string& name) {
  if (!IsSafeName(name)) return;
  files_.RemoveFile(root_ + kPrograms + name);
  // O0042 takes setup/S0042 with it. substr(1) needs a name that is not empty, which the check
  // above ensures.
  files_.RemoveFile(root_ + kSetup + 'S' + name.substr(1));
}

std::optional<std::string> Store::Item(char operation, const std::string& name) const {
  if (operation == 'J') return ReadWhole(files_, root_ + kScheduleFile);
  const char* folder = FolderFor(operation);
  if (folder == nullptr || !IsSafeName(name)) return std::nullopt;
  return ReadWhole(files_, root_ + folder + name);
}

std::vector<ProgramInfo> Store::Programs() const {
  std::vector<std::string> names = files_.ListMatching(root_ + kPrograms, "*");
  std::sort(names.begin(), names.end());
  std::vector<ProgramInfo> programs;
  for (const std::string& name : names) {
    const std::optional<std::string> bytes = ReadWhole(files_, root_ + kPrograms + name);
    if (!bytes) continue;  // gone or unreadable since the listing
    programs.push_back(ProgramInfo{name, FirstLineComment(*bytes), bytes->size()});
  }
  return programs;
}

std::string Store::NextMailPath() const {
  // The lowest free number wins: with 0001.txt and 0003.txt present the result is 0002.txt. Four
  // digits are a minimum, so 9999 is followed by 10000.txt.
  for (int number = 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.txt", number);
    const std::string path = root_ + kMail + name;
    if (!files_.PathExists(path)) return path;
  }
}

}  // namespace tessaly::sim
