#include "programs/program_directory.h"

#include <algorithm>
#include <cstdio>

#include "platform/dos_file.h"
#include "programs/program_names.h"
#include "programs/program_paths.h"

namespace tessaly {

namespace {

bool IsMarked(const ProgramEntry& entry) { return entry.mark == kMarked; }

// The name part of a listed floppy file: the listing matched "*.NCP", so the
// last four characters are the extension, in whatever case the disk has it.
std::string NameWithoutExtension(const std::string& file_name) {
  return file_name.substr(0, file_name.size() - kFloppyExtension.size());
}

}  // namespace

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
  if (IsMarked(entry)) --m_nSelectedCount;
  entry.mark = kUnmarked;
}

void CProgramDirectory::ScanDrive(int drive_index) {
  FreeList(ProgramList::kLocal);
  const std::string pattern = std::string("*").append(kFloppyExtension);
  for (const std::string& file_name : platform::ListMatching(FloppyRoot(drive_index), pattern)) {
    ProgramEntry entry;
    entry.name = NameWithoutExtension(file_name);
    if (entry.name.size() > kNameWidth || !StaysInItsDirectory(entry.name)) continue;
    InsertEntry(ProgramList::kLocal, std::move(entry));
  }
}

void CProgramDirectory::InsertEntry(ProgramList list, ProgramEntry entry) {
  entry.mark = kUnmarked;
  Entries& entries = EntriesOf(list);
  // std::string compares its bytes as unsigned char, the order the lists
  // keep. The first entry not smaller than the new one is where it goes.
  const auto position = std::find_if(entries.begin(), entries.end(), [&](const ProgramEntry& e) {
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
  Entries& entries = EntriesOf(list);
  const auto marked = std::find_if(entries.begin(), entries.end(), IsMarked);
  if (marked == entries.end()) return {};
  Unmark(*marked);
  return marked->name;
}

void CProgramDirectory::FreeList(ProgramList list) {
  Entries& entries = EntriesOf(list);
  m_nSelectedCount -= static_cast<int>(std::count_if(entries.begin(), entries.end(), IsMarked));
  entries.clear();
}

}  // namespace tessaly
