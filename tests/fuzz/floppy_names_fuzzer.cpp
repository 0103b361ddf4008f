// The file names found on a floppy: one name a line, each made a file in the
// floppy's root (those a directory can hold), then listed by ScanDrive and
// copied by name as a transfer would take them, and the directory cleared
// of temporary files as a copy onto it does. Every listed file can be
// opened by the name the list keeps, and no file but an abandoned temporary
// one of ours is ever removed.
#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_world.h"
#include "platform/file_system.h"
#include "platform/unique_file.h"
#include "programs/program_directory.h"
#include "programs/program_paths.h"
#include "tessalydnc.h"

namespace {

using namespace tessaly;

constexpr std::size_t kMaxNames = 64;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size && lines.size() <= kMaxNames; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  return lines;
}

bool CanBeAFile(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= NAME_MAX &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// What the two readers of a name make of it, whether or not a disk holds it.
void CheckReadings(const std::string& name) {
  const std::optional<ProgramEntry> entry = FloppyEntryOf(name);
  if (entry) {
    Check(entry->file_name == name);
    Check(!entry->name.empty() && entry->name.size() <= kNameWidth);
    Check(name.size() == entry->name.size() + kFloppyExtension.size());
    Check(name.compare(0, entry->name.size(), entry->name) == 0);
  }
  if (const std::optional<long> owner = platform::UniqueFileOwner(name)) {
    Check(*owner >= 1 && *owner <= INT_MAX);
    Check(!entry);  // a copy under way is never listed as a program
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::World& world = fuzz::World::Get();
  world.Clear();
  const std::string root = world.work() + "A/";
  std::filesystem::create_directories(root);
  DncSetDriveRoot('A', root.c_str());

  std::set<std::string> files;
  std::set<std::string> listed_names;
  for (const std::string& name : Lines(data, size)) {
    CheckReadings(name);
    if (!CanBeAFile(name) || world.files().PathExists(root + name)) continue;
    fuzz::World::WriteFile(root + name, {});
    if (!world.files().PathExists(root + name)) continue;
    files.insert(name);
    if (auto entry = FloppyEntryOf(name)) listed_names.insert(entry->name);
  }

  CProgramDirectory directory;
  directory.ScanDrive(world.files(), 0);
  const int count = directory.GetEntryCount(ProgramList::kLocal);
  Check(count == static_cast<int>(listed_names.size()));
  for (int i = 0; i < count; ++i) {
    Check(directory.FormatEntryLine(ProgramList::kLocal, i, true) ==
          *std::next(listed_names.begin(), i));
    directory.ToggleMark(ProgramList::kLocal, i);
  }
  while (const ProgramEntry* taken = directory.TakeNextSelectedEntry(ProgramList::kLocal)) {
    Check(files.count(taken->file_name) == 1);
    Check(world.files().Open(FloppyRoot(0) + taken->file_name, "r") != nullptr);
  }
  Check(directory.GetSelectedCount() == 0);

  platform::RemoveAbandonedFilesBeside(world.files(), FloppyProgramPath(0, "O0001"));
  for (const std::string& name : files) {
    Check(platform::UniqueFileOwner(name).has_value() || world.files().PathExists(root + name));
  }
  return 0;
}
