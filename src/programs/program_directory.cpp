/*
 * Keeps two lists of program entries, each sorted by name, and one count of marked entries that
 * covers both. ScanDrive fills the local list from file names; a caller marks entries with
 * ToggleMark and takes them one at a time with TakeNextSelected, which unmarks what it hands out.
 * Lines must be formatted before marking, because FormatEntryLine clears the entry's mark. A
 * change to a listed entry's mark must keep the count in step.
 */
#include "programs/program_directory.h"

#include <algorithm>
#include <cstdio>

#include "platform/file_system.h"
#include "programs/program_names.h"
#include "programs/program_paths.h"

namespace tessaly {

namespace {

bool IsMarked(const ProgramEntry& entry) { return entry.mark == kMarked; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// As a DOS disk compares names: without regard to the case of letters.
bool HasFloppyExtension(std::string_view file_name) {
  if (file_name.size() < kFloppyExtension.size()) return false;
  const std::string_view extension = file_name.substr(file_name.size() - kFloppyExtension.size());
  // Only the file name's letters are raised to capitals, so kFloppyExtension must itself be in
  // capitals to match.
  return std::equal(extension.begin(), extension.end(), kFloppyExtension.begin(),
                    [](char a, char b) { return AsciiUpper(a) == b; });
}

}  // namespace

std::optional<ProgramEntry> FloppyEntryOf(const std::string& file_name) {
  if (!HasFloppyExtension(file_name)) return std::nullopt;
  ProgramEntry entry;
  entry.name = file_name.substr(0, file_name.size() - kFloppyExtension.size());
  // A name longer than kNameWidth gives no entry instead of a shortened one, and ScanDrive passes
  // over the file.
  if (entry.name.size() > kNameWidth || !StaysInItsDirectory(entry.name)) return std::nullopt;
  entry.file_name = file_name;
  return entry;
}

CProgramDirectory::Entries& CProgramDirectory::EntriesOf(ProgramList list) {
  return list == ProgramList::kLocal ? m_localList : m_cncList;
}

const CProgramDirectory::Entries& CProgramDirectory::EntriesOf(ProgramList list) const {
  return list == ProgramList::kLocal ? m_localList : m_cncList;
}

ProgramEntry* CProgramDirectory::EntryAt(ProgramList list, int index) {
  Entries& entries = EntriesOf(list);
  if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
  return &*std::next(entries.begin(), index);
}

void CProgramDirectory::Unmark(ProgramEntry& entry) {
  // Only a marked entry lowers the count, so a second call on the same entry changes nothing.
  if (IsMarked(entry)) --m_nSelectedCount;
  entry.mark = kUnmarked;
}

void CProgramDirectory::ScanDrive(platform::FileSystem& files, int drive_index) {
  FreeList(ProgramList::kLocal);
  const std::string pattern = std::string("*").append(kFloppyExtension);
  for (const std::string& file_name : files.ListMatching(FloppyRoot(drive_index), pattern)) {
    if (auto entry = FloppyEntryOf(file_name)) InsertEntry(ProgramList::kLocal, std::move(*entry));
  }
}

void CProgramDirectory::InsertEntry(ProgramList list, ProgramEntry entry) {
  entry.mark = kUnmarked;
  Entries& entries = EntriesOf(list);
  // std::string compares its bytes as unsigned char, the order the lists
  // keep. The first entry not smaller than the new one is where it goes.
  const auto position = std::find_if(entries.begin(), entries.end(), [&](const ProgramEntry& e) {
    // With O0001 and O0042 listed, a new O0042 gets index 1, ahead of the older one; the local
    // list drops it instead and keeps the first.
    return entry.name <= e.name;
  });
  const bool duplicate = position != entries.end() && position->name == entry.name;
  if (duplicate && list == ProgramList::kLocal) return;
  entries.insert(position, std::move(entry));
}

int CProgramDirectory::GetEntryCount(ProgramList list) const {
  return static_cast<int>(EntriesOf(list).size());
}

std::string CProgramDirectory::FormatEntryLine(ProgramList list, int index, bool name_only) {
  ProgramEntry* entry = EntryAt(list, index);
  if (entry == nullptr) return {};
  Unmark(*entry);
  if (name_only) return entry->name;
  char size[16];
  std::snprintf(size, sizeof size, "%7u", static_cast<unsigned>(entry->size));
  return entry->name + '\t' + entry->number + '\t' + entry->comment + '\t' + size;
}

char CProgramDirectory::ToggleMark(ProgramList list, int index) {
  ProgramEntry* entry = EntryAt(list, index);
  if (entry == nullptr) return kUnmarked;
  const char previous = entry->mark;
  if (IsMarked(*entry)) {
    Unmark(*entry);
  } else {
    entry->mark = kMarked;
    ++m_nSelectedCount;
  }
  return previous;
}

std::string CProgramDirectory::TakeNextSelected(ProgramList list) {
  const ProgramEntry* taken = TakeNextSelectedEntry(list);
  return taken == nullptr ? std::string() : taken->name;
}

const ProgramEntry* CProgramDirectory::TakeNextSelectedEntry(ProgramList list) {
  Entries& entries = EntriesOf(list);
  const auto marked = std::find_if(entries.begin(), entries.end(), IsMarked);
  if (marked == entries.end()) return nullptr;
  Unmark(*marked);
  // Points at the entry inside the list, so the caller must be done with it before FreeList, which
  // ScanDrive also calls, clears that list.
  return &*marked;
}

void CProgramDirectory::FreeList(ProgramList list) {
  Entries& entries = EntriesOf(list);
  // Only this list's marks come off the shared count: with 3 marked, 2 of them here, 1 is left.
  // They must be counted before the entries are cleared.
  m_nSelectedCount -= static_cast<int>(std::count_if(entries.begin(), entries.end(), IsMarked));
  entries.clear();
}

}  // namespace tessaly
