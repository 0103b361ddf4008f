// One job schedule in memory with its file operations: the .SKD record file
// in the job schedule directory, and SCHEDULE.DAT, the text form exchanged
// with the controller, in the working directory. Every operation opens what
// it needs and closes it before it returns, except the SCHEDULE.DAT stream
// that ExportScheduleFile hands to its caller.
#pragma once

#include <memory>
#include <string>

#include "config/dnc_config.h"
#include "platform/file_system.h"
#include "schedule/schedule_record.h"

namespace tessaly {

class CJobSchedule {
 public:
  // Modes of Load.
  static constexpr int kReceivedMode = 1;
  static constexpr int kFileMode = 2;

  // The job schedule files lie in the job schedule directory of `config`;
  // SCHEDULE.DAT is exchanged in `work_dir` (with its separator; empty: the
  // current directory). Both are files of `files`, which outlive this.
  CJobSchedule(platform::FileSystem& files, const CDncConfig& config, std::string work_dir = {});

  // Every slot to its default, both dates today.
  void SetDefaults();
  // File mode: reads the job schedule file of `file_name` over the defaults
  // (a missing file is a new schedule) and stamps today as the current date.
  // Any other mode: parses SCHEDULE.DAT into the record. False, after the
  // error was shown, when a file broke off in a read error.
  bool Load(const std::string& file_name, int mode);
  // Stores SCHEDULE.DAT's tokens by key; false when it cannot be opened or
  // breaks off in a read error (error 38 shown).
  bool ReadScheduleFile();
  // Stamps the edit date and replaces the job schedule file with the record;
  // error 30 when that fails, and the former file stays.
  void Save();
  // Makes the file the one of `file_name` (and SN its name), then saves.
  void SaveAs(const std::string& file_name);
  // Turns the job schedule file of `file_name` into SCHEDULE.DAT and returns
  // it open for text reading; nullptr when a file could not be opened, read
  // or written.
  std::unique_ptr<platform::DosFile> ExportScheduleFile(const std::string& file_name);
  // ST becomes the sum over the jobs of sheets required minus sheets done.
  void UpdateRemainingSheets();
  // The five characters after SN (fewer when the value is shorter).
  std::string GetFileName() const;

  ScheduleRecord& Record() { return m_record; }
  const ScheduleRecord& Record() const { return m_record; }
  const std::string& Path() const { return m_strPath; }

 private:
  // Reads up to a record's bytes of `file` over the start of the record;
  // false on a read error.
  bool ReadRecordFrom(platform::DosFile& file);
  void StoreToken(const std::string& key, const std::string& token, int& current_job);
  bool WriteTokens(platform::DosFile& file) const;

  ScheduleRecord m_record;
  std::unique_ptr<platform::DosFile> m_pFile;
  platform::FileSystem& m_files;
  const CDncConfig& m_config;
  std::string m_strWorkDir;
  std::string m_strPath;
};

// The job schedule file of `file_name`: the job schedule directory of
// `config`, the name, .SKD.
std::string JobFilePath(const CDncConfig& config, const std::string& file_name);
// SCHEDULE.DAT in the working directory.
std::string ScheduleDatPath(const std::string& work_dir);

}  // namespace tessaly
