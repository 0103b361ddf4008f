// The setup data of one part program: its record in memory, the paths of its
// .SET and .GMT files, and the operations that load, convert and store them.
// One object serves one program at a time; every operation opens the files
// it needs and closes them before it returns, except the SETUP.DAT that
// ExportSetupDat hands to its caller.
#pragma once

#include <memory>
#include <string>

#include "config/dnc_config.h"
#include "platform/file_system.h"
#include "setup/setup_record.h"

namespace tessaly {

class CSetupData {
 public:
  // The kinds of Save.
  static constexpr int kFromSetupDat = 1;  // after a reception: from SETUP.DAT
  static constexpr int kFromRecord = 2;    // from the editor: the record in memory

  // The setup files lie in the part program directory of `config`; SETUP.DAT
  // is exchanged in `work_dir` (with its separator; empty: the current
  // directory). Both are files of `files`, which outlive this.
  CSetupData(platform::FileSystem& files, const CDncConfig& config, std::string work_dir = {});

  // Puts the record to its defaults.
  void Reset();
  // Sets the .SET and .GMT paths of `program_name` (held whole).
  void SetProgram(const std::string& program_name);
  // Fills the record from the program's setup files, asking where they leave
  // a choice. False when the user declined or cancelled.
  bool LoadForEdit(const std::string& program_name);
  // Stores the program's .SET and .GMT files: kind 1 from the working
  // directory's SETUP.DAT (needs a freshly reset record), kind 2 from the
  // record in memory. Failures are reported to the user here.
  void Save(int kind);
  // Writes the program's setup data into the working directory's SETUP.DAT
  // and returns it open for text reading at its start; nullptr when the
  // program has no setup file or SETUP.DAT cannot be created.
  std::unique_ptr<platform::DosFile> ExportSetupDat(const std::string& program_name);

  SetupRecord& Record() { return m_record; }
  const SetupRecord& Record() const { return m_record; }
  const std::string& SetPath() const { return m_strSetPath; }
  const std::string& GmtPath() const { return m_strGmtPath; }

 private:
  // Binary setup files (setup_data.cpp).
  void ReadRecord();
  void ReadHeader();
  void ReadRecordAndHeader();
  void RecordFromGmtHeader(const std::string& program_name);
  void WriteGmtHeader();
  bool SaveSetFile();
  void UpdateGmtFile(int kind);
  void WriteMachineParameters();
  void CopyGmtEntriesToSet();
  void CopySetEntriesToGmt();
  bool RewriteSetRecord();
  void CloseFiles();

  // SETUP.DAT text (setup_exchange.cpp).
  void WriteRecordText(const std::string& program_name);
  void WriteSetEntryLines();
  void WriteGmtEntryLines();
  bool ImportSetupDat();
  void ParseRecord();
  void ParseEntries();

  SetupRecord m_record;
  GmtHeader m_header;
  std::string m_strGmtPath;
  std::string m_strSetPath;
  std::unique_ptr<platform::DosFile> m_pGmtFile;
  std::unique_ptr<platform::DosFile> m_pSetFile;
  std::unique_ptr<platform::DosFile> m_pSetupDat;
  platform::FileSystem& m_files;
  const CDncConfig& m_config;
  std::string m_strWorkDir;
};

// True when the first file's last modification is not earlier than the
// second's (whole seconds).
bool IsNotOlder(const platform::DosFile& first, const platform::DosFile& second);

// The path of the exchange file in the working directory.
std::string SetupDatPath(const std::string& work_dir);

}  // namespace tessaly
