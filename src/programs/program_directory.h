// The in-memory program directory: the part program files found on a floppy
// (the local list) and the programs the controller lists (the CNC list),
// each kept in name order, with selection marks and one selection count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

namespace tessaly::platform {
class DosFile;
class FileSystem;
}  // namespace tessaly::platform

namespace tessaly {

// Widths of a list entry's texts; a list box line and the directory file's
// cuts are shaped by them.
inline constexpr std::size_t kNameWidth = 8;
inline constexpr std::size_t kNumberWidth = 6;
inline constexpr std::size_t kCommentWidth = 48;

inline constexpr char kUnmarked = ' ';
inline constexpr char kMarked = '+';

enum class ProgramList { kLocal, kCnc };

struct ProgramEntry {
  std::string name;     // at most kNameWidth characters; the sort key
  std::string number;   // at most kNumberWidth characters (CNC list only)
  std::string comment;  // at most kCommentWidth characters (CNC list only)
  std::int32_t size = 0;  // in characters (CNC list only)
  char mark = kUnmarked;
  // The file's name on the disk, extension included (local list only): the
  // extension may be in any case, so the name alone does not address it.
  std::string file_name;
};

// The local list's entry for a file of that name in a floppy's root: none
// unless the name ends in ".NCP" (in any case) and its name part fits
// kNameWidth and holds no separator. No DOS disk holds a longer name, a cut
// name would address a different file, and a separator would lead out of
// the floppy's root.
std::optional<ProgramEntry> FloppyEntryOf(const std::string& file_name);

class CProgramDirectory {
 public:
  // Rebuilds the local list from the ".NCP" files of `files` in the root of
  // the drive ("A:\" for index 0, "B:\" otherwise), as FloppyEntryOf takes
  // them. An unreadable drive gives an empty list; nothing is reported.
  void ScanDrive(platform::FileSystem& files, int drive_index);

  // Inserts in ascending name order (bytes compared unsigned, a prefix
  // first). The CNC list keeps equal names, the later one first; the local
  // list keeps the entry already there. The entry enters unmarked: marks
  // are set only by ToggleMark.
  void InsertEntry(ProgramList list, ProgramEntry entry);
  int GetEntryCount(ProgramList list) const;

  // The list box line of the entry at `index` (0-based, from the head): the
  // name alone, or name, number, comment and the size right-aligned in 7
  // columns, separated by tabs. Clears the entry's mark. Empty when there
  // is no entry at `index`.
  std::string FormatEntryLine(ProgramList list, int index, bool name_only);
  // Flips the entry's mark and moves the selection count with it; the mark
  // it had. Without an entry at `index` nothing changes and the result is
  // kUnmarked.
  char ToggleMark(ProgramList list, int index);
  int GetSelectedCount() const { return m_nSelectedCount; }
  bool HasSelection() const { return m_nSelectedCount > 0; }
  // The name of the first marked entry in list order, which is unmarked;
  // empty when none of the list is marked.
  std::string TakeNextSelected(ProgramList list);
  // The same for a caller that needs the whole entry (a floppy file's name
  // on the disk); nullptr when none of the list is marked.
  const ProgramEntry* TakeNextSelectedEntry(ProgramList list);
  // Releases every entry of the list; the marks among them leave the
  // selection count.
  void FreeList(ProgramList list);

  // Fills the CNC list and the header values from the working directory's
  // CNCDIR.DAT in `files`. False, after reporting error 30 (cannot open) or
  // 31 (bad syntax), when that fails; entries read before a syntax error
  // stay.
  bool ReadCncDirectory(platform::FileSystem& files, const std::string& work_dir);
  // The header values as the dialogs show them.
  int GetProgramCount() const;
  int GetProgramsRemaining() const;
  const std::string& GetMemoryRemainingText() const { return m_strMemoryRemaining; }
  int GetMemoryRemainingFeet() const;
  // Stored as read; the controller's meaning of it is not known.
  const std::string& GetThirdHeaderText() const { return m_strThirdHeader; }

 private:
  using Entries = std::list<ProgramEntry>;

  Entries& EntriesOf(ProgramList list);
  const Entries& EntriesOf(ProgramList list) const;
  ProgramEntry* EntryAt(ProgramList list, int index);
  void Unmark(ProgramEntry& entry);
  bool ReadHeader(platform::DosFile& file);
  bool ReadEntries(platform::DosFile& file);

  Entries m_localList;
  Entries m_cncList;
  std::string m_strProgramCount;      // at most 4 characters
  std::string m_strProgramsRemaining;  // at most 4 characters
  std::string m_strThirdHeader;        // at most 8 characters
  std::string m_strMemoryRemaining;    // at most 8 characters
  int m_nSelectedCount = 0;
};

}  // namespace tessaly
