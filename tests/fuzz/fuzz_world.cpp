/*
 * Builds one scratch directory tree per process, points the library's working, job and program
 * directories and drive C at it, and installs callbacks that answer its boxes and dialogs.
 * World::Get creates all this on first use, so a target calls it before touching the library.
 * Targets then write input with WriteFile and may call Clear between runs, since the tree outlives
 * each run. Chunks stands apart and only cuts input bytes into pieces.
 */
#include "fuzz_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "api/session.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly::fuzz {

namespace {

// Yes to every question (overwrite, make new setup data), OK otherwise.
int AnswerBox(void*, const char*, unsigned type) {
  // Relies on the button types being ordered: those from yes-no-cancel upwards get yes, lower ones
  // get OK.
  return (type & DNC_MB_TYPEMASK) >= DNC_MB_YESNOCANCEL ? DNC_IDYES : DNC_IDOK;
}

// The number dialog takes 42, a selection its first line; the
// communication dialog runs by itself; anything else is cancelled.
void AnswerDialog(void*, DncWindow* window, int event) {
  const int id = DncWindowTemplate(window);
  if (id == DNC_TEMPLATE_COMM) return;
  // Answers are given only on event 0; any later event cancels, so a dialog that stays up after
  // its answer cannot hold the run.
  if (event != 0) {
    DncClick(window, DNC_IDCANCEL);
    return;
  }
  if (id == DNC_TEMPLATE_PROGRAM_NUMBER) {
    DncSetItemText(window, DNC_ID_PROGRAM_NUMBER, "42");
    DncClick(window, DNC_IDOK);
  } else if (id == DNC_TEMPLATE_DIRECTORY_SELECT) {
    DncSelectLine(window, DNC_ID_PROGRAM_LIST, 0);
    DncClick(window, DNC_IDOK);
  } else if (id == DNC_TEMPLATE_DIRECTORY_VIEW) {
    DncClick(window, DNC_IDOK);
  } else {
    DncClick(window, DNC_IDCANCEL);
  }
}

// Zero reports that no file was chosen.
int NoFile(void*, const char*, const char*, char*, int) { return 0; }

std::string MakeDirectory(const std::string& path) {
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace

const CDncConfig& World::config() const { return TheSession().Config(); }

platform::FileSystem& World::files() const { return TheSession().Files(); }

World& World::Get() {
  static World world;
  return world;
}

World::World() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-fuzz-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the string must be writable and holds the real
  // path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  root_ = pattern + "/";
  work_ = MakeDirectory(root_ + "work/");
  programs_ = MakeDirectory(root_ + "programs/");
  jobs_ = MakeDirectory(root_ + "jobs/");
  drive_c_ = MakeDirectory(root_ + "c/");
  MakeDirectory(drive_c_ + "KLD7F/PERM/");
  DncSetWorkingDirectory(work_.c_str());
  SetupConfig(jobs_.c_str(), programs_.c_str(), "", 1, 0, 0, 0);
  DncSetDriveRoot('C', drive_c_.c_str());
  DncSetAutomation(&AnswerBox, &AnswerDialog, &NoFile, nullptr);
}

World::~World() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void World::WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void World::Clear() const {
  // Only the contents go, not the directories themselves, and drive C is left alone.
  for (const std::string& directory : {work_, programs_, jobs_}) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
}

std::vector<std::vector<std::uint8_t>> Chunks(std::span<const std::uint8_t> data) {
  std::vector<std::vector<std::uint8_t>> chunks;
  std::size_t at = 0;
  while (at < data.size()) {
    // The length is capped by what remains after the length byte. For the bytes 2, 65, 66, 5, 67
    // the chunks are {65, 66} and {67}, as the 5 is cut to 5 - 3 - 1 = 1. A zero length gives an
    // empty chunk.
    const std::size_t length = std::min<std::size_t>(data[at], data.size() - at - 1);
    chunks.emplace_back(data.begin() + static_cast<long>(at + 1),
                        data.begin() + static_cast<long>(at + 1 + length));
    at += 1 + length;
  }
  return chunks;
}

}  // namespace tessaly::fuzz
