/*
 * Moves the setup of one program between the record in memory and its .SET and .GMT files. Loading
 * picks its source by which files exist and which is fresher; saving stores the .SET file and then
 * brings the .GMT file into line, converting entries between the two formats. The private steps
 * share the file members and m_header: a caller opens and positions the files first, the steps
 * read or write from there, and CloseFiles ends the operation.
 */
#include "setup/setup_data.h"

#include <utility>

#include "config/dnc_config.h"
#include "config/error_table.h"
#include "config/questions.h"
#include "platform/local_time.h"
#include "platform/ui/automation.h"
#include "setup/machine_parameters.h"
#include "setup/record_io.h"
#include "setup/units.h"

namespace tessaly {

namespace {

// Pads on the left and never cuts: 7 in width 2 becomes " 7", while a value wider than the field
// keeps all its digits.
std::string RightAligned(int value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// " 3/ 7/1997": month and day space-padded to two places, four-digit year.
std::string DateStamp(const platform::LocalDate& date) {
  return RightAligned(date.month, 2) + '/' + RightAligned(date.day, 2) + '/' +
         RightAligned(date.year, 4);
}

}  // namespace

CSetupData::CSetupData(platform::FileSystem& files, const CDncConfig& config, std::string work_dir)
    : m_files(files), m_config(config), m_strWorkDir(std::move(work_dir)) {
  Reset();
}

void CSetupData::Reset() { m_record = DefaultSetupRecord(); }

void CSetupData::SetProgram(const std::string& program_name) {
  // Nothing is put between directory and name, so the configured directory has to bring its own
  // separator.
  const std::string base = m_config.GetProgramDir() + program_name;
  m_strGmtPath = base + m_config.GetGmtExtension();
  m_strSetPath = base + ".SET";
}

bool CSetupData::LoadForEdit(const std::string& program_name) {
  SetProgram(program_name);
  m_pGmtFile = m_files.Open(m_strGmtPath, "rb");
  m_pSetFile = m_files.Open(m_strSetPath, "rb");
  bool go_on = true;
  if (!m_pGmtFile && !m_pSetFile) {
    // Any answer but No goes on, with the record as it stood before the call.
    go_on = Ask(DNC_QUESTION_MAKE_SETUP, program_name) != ui::IDNO;
  } else if (!m_pSetFile) {
    RecordFromGmtHeader(program_name);
  } else if (!m_pGmtFile) {
    ReadRecord();
  } else if (IsNotOlder(*m_pSetFile, *m_pGmtFile)) {
    // Equal modification times also lead here, so the .SET file wins a tie without a question.
    ReadRecordAndHeader();
  } else {
    const int answer = Ask(DNC_QUESTION_OVERWRITE_SETUP, {});
    // Yes rebuilds the record from the .GMT header, No keeps the .SET record, and any other answer
    // leaves the record untouched and makes the load return false.
    if (answer == ui::IDYES) {
      RecordFromGmtHeader(program_name);
    } else if (answer == ui::IDNO) {
      ReadRecordAndHeader();
    } else {
      go_on = false;
    }
  }
  CloseFiles();
  return go_on;
}

void CSetupData::Save(int kind) {
  if (kind == kFromRecord) {
    // The .GMT file is touched only once the .SET file has been stored, because a new .GMT file
    // takes its entries from there.
    if (SaveSetFile()) UpdateGmtFile(kind);
  } else if (kind == kFromSetupDat) {
    if (ImportSetupDat()) {
      UpdateGmtFile(kind);
      // The .SET file is written last, so that it counts as the fresher.
      RewriteSetRecord();
    }
  }
  CloseFiles();
}

// A file shorter than the record replaces only the bytes it has.
void CSetupData::ReadRecord() {
  // The buffer starts as the current record, so bytes the file does not supply parse back to the
  // values already held.
  SetupRecordBytes bytes = SerializeSetupRecord(m_record);
  m_pSetFile->Read(bytes.data(), bytes.size());
  m_record = ParseSetupRecord(bytes);
}

void CSetupData::ReadHeader() {
  m_pGmtFile->Seek(0);
  m_pGmtFile->Read(m_header.bytes.data(), m_header.bytes.size());
}

void CSetupData::ReadRecordAndHeader() {
  ReadRecord();
  ReadHeader();
}

// Takes over only what the header carries; the remaining fields, such as the clamp type, keep
// their values in the record. The .GMT file must be open.
void CSetupData::RecordFromGmtHeader(const std::string& program_name) {
  ReadHeader();
  const ConstByteSpan header = m_header.bytes;
  m_record.program_name.Set(program_name.substr(0, 8));
  m_record.part_name.Set(GetText(header, GmtHeader::kPartName, 30));
  m_record.programmer_name.Set(
      GetText(header, GmtHeader::kProgrammerName, GmtHeader::kProgrammerNameWidth));
  m_record.material_type.Set(
      GetText(header, GmtHeader::kMaterialType, GmtHeader::kMaterialTypeWidth));
  m_record.comments.Set(GetText(header, GmtHeader::kComment, GmtHeader::kCommentWidth));
  // Any byte other than 'Y' counts as off, and below any tag not starting with 'M' counts as inch.
  m_record.block_delete = header[GmtHeader::kBlockDelete] == 'Y' ? '1' : '0';
  m_record.unit = header[GmtHeader::kUnitTag] == 'M' ? 'M' : 'I';
  m_record.multi_part = static_cast<char>(header[GmtHeader::kMultiPart]);
  m_record.entry_count = GetInt16(header, GmtHeader::kEntryCount);
  m_record.second_count = GetInt16(header, GmtHeader::kSecondCount);
  m_record.parts_per_sheet = GetInt16(header, GmtHeader::kPartsPerSheet);
  for (std::size_t i = 0; i < m_record.clamp_positions.size(); ++i) {
    m_record.clamp_positions[i] = GetInt32(header, GmtHeader::kClampPositions + 4 * i);
  }
  m_record.size_x = GetInt32(header, GmtHeader::kSizeX);
  m_record.size_y = GetInt32(header, GmtHeader::kSizeY);
  m_record.thickness = GetInt32(header, GmtHeader::kThickness);
}

// Patches the record's values into m_header and writes it at the file's current position. Bytes
// not patched go out as they are, so m_header must first be read from the file or blanked, and the
// file must stand at its start.
void CSetupData::WriteGmtHeader() {
  const ByteSpan header = m_header.bytes;
  PutInt32(header, GmtHeader::kSizeX, m_record.size_x);
  PutInt32(header, GmtHeader::kSizeY, m_record.size_y);
  PutInt32(header, GmtHeader::kThickness, m_record.thickness);
  for (std::size_t i = 0; i < m_record.clamp_positions.size(); ++i) {
    PutInt32(header, GmtHeader::kClampPositions + 4 * i, m_record.clamp_positions[i]);
  }
  PutText(header, GmtHeader::kDateStamp, GmtHeader::kDateStampWidth,
          DateStamp(platform::Today()));
  PutText(header, GmtHeader::kComment, GmtHeader::kCommentWidth, m_record.comments.Get());
  PutText(header, GmtHeader::kUnitTag, 4, UnitTag(m_record.unit));
  header[GmtHeader::kMultiPart] = static_cast<unsigned char>(m_record.multi_part);
  PutInt16(header, GmtHeader::kEntryCount, static_cast<std::int16_t>(m_record.entry_count));
  PutInt16(header, GmtHeader::kSecondCount, static_cast<std::int16_t>(m_record.second_count));
  PutText(header, GmtHeader::kProgrammerName, GmtHeader::kProgrammerNameWidth,
          m_record.programmer_name.Get());
  PutText(header, GmtHeader::kMaterialType, GmtHeader::kMaterialTypeWidth,
          m_record.material_type.Get());
  PutField(header, GmtHeader::kPartName, m_record.part_name);
  header[GmtHeader::kBlockDelete] = m_record.block_delete == '1' ? 'Y' : 'N';
  PutInt16(header, GmtHeader::kPartsPerSheet, static_cast<std::int16_t>(m_record.parts_per_sheet));
  WriteWhole(*m_pGmtFile, m_header.bytes);
}

bool CSetupData::SaveSetFile() {
  // An existing .SET file gets only its record replaced. Otherwise a new one is created and its
  // entries are converted from the .GMT file, if there is one.
  if (RewriteSetRecord()) return true;
  m_pSetFile = m_files.Open(m_strSetPath, "wb");
  if (!m_pSetFile) {
    ReportError(Error::kCanNotOpenFile);
    return false;
  }
  WriteWhole(*m_pSetFile, SerializeSetupRecord(m_record));
  m_pGmtFile = m_files.Open(m_strGmtPath, "rb");
  if (m_pGmtFile) {
    m_pGmtFile->Seek(kGmtEntriesOffset);
    CopyGmtEntriesToSet();
  }
  CloseFiles();
  return true;
}

// Writes the record over the first bytes of an existing .SET file; its
// entries stay. False when there is no such file to update.
bool CSetupData::RewriteSetRecord() {
  // "rb+" opens for update without truncating, which keeps the entries, and fails when the file
  // does not exist.
  m_pSetFile = m_files.Open(m_strSetPath, "rb+");
  if (!m_pSetFile) return false;
  WriteWhole(*m_pSetFile, SerializeSetupRecord(m_record));
  // Closing here gets the record into the file before UpdateGmtFile opens the same path for
  // reading.
  m_pSetFile.reset();
  return true;
}

// An existing .GMT file keeps its machine parameters, and its entries change only after a
// reception. A missing one is built whole, in file order: header, machine parameters, entries.
void CSetupData::UpdateGmtFile(int kind) {
  m_pGmtFile = m_files.Open(m_strGmtPath, "rb");
  if (m_pGmtFile) {
    ReadHeader();
    // Opening the file again for update puts the position back to the start, where WriteGmtHeader
    // needs it.
    m_pGmtFile.reset();
    m_pGmtFile = m_files.Open(m_strGmtPath, "rb+");
    if (!m_pGmtFile) {
      ReportError(Error::kCanNotOpenFile);
      return;
    }
    WriteGmtHeader();
    if (kind == kFromSetupDat) {
      m_pSetFile = m_files.Open(m_strSetPath, "rb");
      if (m_pSetFile) {
        // After the header is written the position is not yet at the entries, so the seek jumps
        // over the machine parameters in between.
        m_pGmtFile->Seek(kGmtEntriesOffset);
        m_pSetFile->Seek(kSetEntriesOffset);
        CopySetEntriesToGmt();
      }
    }
    CloseFiles();
    return;
  }
  m_pGmtFile = m_files.Open(m_strGmtPath, "wb");
  if (!m_pGmtFile) {
    ReportError(Error::kCanNotOpenFile);
    return;
  }
  // Starts from a blank header, so that nothing from a file read earlier gets into the new one.
  m_header = GmtHeader{};
  PutText(m_header.bytes, GmtHeader::kMachineName, GmtHeader::kMachineNameWidth,
          MachineName(m_config));
  WriteGmtHeader();
  WriteMachineParameters();
  m_pSetFile = m_files.Open(m_strSetPath, "rb");
  if (m_pSetFile) {
    // Only the source needs a seek: the new .GMT file already stands right behind the machine
    // parameters.
    m_pSetFile->Seek(kSetEntriesOffset);
    CopySetEntriesToGmt();
  }
  CloseFiles();
}

void CSetupData::WriteMachineParameters() {
  WriteWhole(*m_pGmtFile,
             LoadMachineParameters(m_files, m_config, m_record.unit, m_record.clamp_type));
}

// Entry copies stop at the first entry the source no longer holds whole.
void CSetupData::CopyGmtEntriesToSet() {
  GmtEntryBytes bytes{};
  // The count is tested before the read, so a count of 0 copies nothing and no entry past the
  // count is read.
  for (std::int32_t i = 0; i < m_record.entry_count && ReadWhole(*m_pGmtFile, bytes); ++i) {
    WriteWhole(*m_pSetFile, SerializeSetupEntry(ToSetupEntry(ParseGmtEntry(bytes))));
  }
}

void CSetupData::CopySetEntriesToGmt() {
  SetupEntryBytes bytes{};
  for (std::int32_t i = 0; i < m_record.entry_count && ReadWhole(*m_pSetFile, bytes); ++i) {
    WriteWhole(*m_pGmtFile, SerializeGmtEntry(ToGmtEntry(ParseSetupEntry(bytes))));
  }
}

void CSetupData::CloseFiles() {
  // Resetting an empty pointer does nothing, so this can be called whichever of the files are
  // open.
  m_pGmtFile.reset();
  m_pSetFile.reset();
  m_pSetupDat.reset();
}

bool IsNotOlder(const platform::DosFile& first, const platform::DosFile& second) {
  return first.ModifiedTime() >= second.ModifiedTime();
}

std::string SetupDatPath(const std::string& work_dir) { return work_dir + "SETUP.DAT"; }

}  // namespace tessaly
