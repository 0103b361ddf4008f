/*
 * Moves a job schedule between its record in memory, its .SKD file and the tokens of SCHEDULE.DAT.
 * The .SKD file is the record's bytes as they are, while SCHEDULE.DAT is text in which a key at
 * the start of a token tells the slot. Reading tokens needs a running job number, because job
 * tokens do not name their job; writing goes through the slot tables in order. The path is set by
 * loading in file mode, by SaveAs and by exporting, and Save relies on one of them having run.
 */
#include "schedule/job_schedule.h"

#include <utility>

#include "config/dnc_config.h"
#include "config/error_table.h"
#include "platform/replace_file.h"
#include "schedule/schedule_words.h"
#include "setup/setup_exchange.h"

namespace tessaly {

namespace {

constexpr std::size_t kTokenLimit = 20;
constexpr std::size_t kFileNameLength = 5;

// The header slots by key, then the job slots by key; nullptr for others.
const Slot* FindSlot(std::string_view key, bool& is_job_slot) {
  // The flag is set only on a match, so callers must test the pointer before they look at it.
  for (const Slot& slot : kHeaderSlots) {
    if (slot.key == key) {
      is_job_slot = false;
      return &slot;
    }
  }
  for (const Slot& slot : kJobSlots) {
    if (slot.key == key) {
      is_job_slot = true;
      return &slot;
    }
  }
  return nullptr;
}

// Tells which tokens WriteTokens closes with a percent sign instead of a line feed. It compares
// keys, so it also works for a slot that is a copy of the one in the table.
bool EndsWithPercent(const Slot& slot) {
  return slot.key == kCurrentDateSlot.key || slot.key == JobSlot(JobField::kStatus).key;
}

}  // namespace

CJobSchedule::CJobSchedule(platform::FileSystem& files, const CDncConfig& config,
                           std::string work_dir)
    : m_files(files), m_config(config), m_strWorkDir(std::move(work_dir)) {
  SetDefaults();
}

void CJobSchedule::SetDefaults() {
  // Starts from a fresh record, so nothing of an earlier schedule remains under the slots set
  // below.
  m_record = ScheduleRecord{};
  m_record.Set(kNameSlot, "SN");
  for (int number = 1; number <= kJobCount; ++number) {
    m_record.SetJob(number, DefaultJobBlock(number));
  }
  m_record.Set(kRemainingSheetsSlot, "ST0");
  const std::string today = GetDateString();
  m_record.Set(kEditDateSlot, "ED" + today);
  m_record.Set(kCurrentDateSlot, "CD" + today);
  m_pFile.reset();
}

bool CJobSchedule::Load(const std::string& file_name, int mode) {
  // This way neither resets the record nor sets a path: slots with no token in the file keep what
  // they had, and the schedule needs SaveAs, not Save, to be stored.
  if (mode != kFileMode) return ReadScheduleFile();
  m_strPath = JobFilePath(m_config, file_name);
  // The defaults must come before the read, which lays the file's bytes over them. A missing file
  // leaves them whole, and a short one leaves them in the part it does not reach.
  SetDefaults();
  m_record.Set(kNameSlot, "SN" + file_name);
  bool read = true;
  m_pFile = m_files.Open(m_strPath, "r");
  if (m_pFile != nullptr) read = ReadRecordFrom(*m_pFile);
  m_pFile.reset();
  // Stamped after the read, which would otherwise bring back the date stored in the file. The edit
  // date is left as the file has it.
  m_record.Set(kCurrentDateSlot, "CD" + GetDateString());
  if (!read) ReportError(Error::kCanNotReadFile);
  return read;
}

bool CJobSchedule::ReadRecordFrom(platform::DosFile& file) {
  file.Read(m_record.bytes.data(), m_record.bytes.size());
  return !file.HasError();
}

// A file that cannot be opened gives false without a message; a read error is reported. Tokens
// stored before the error stay in the record.
bool CJobSchedule::ReadScheduleFile() {
  m_pFile = m_files.Open(ScheduleDatPath(m_strWorkDir), "r");
  if (m_pFile == nullptr) return false;
  int current_job = 0;
  std::string token;
  std::string key;
  for (int end = 0; end != platform::kEof;) {
    end = ReadToken(*m_pFile, token, key, kTokenLimit);
    // Runs before the loop tests for the end of the file, so a last token with no separator after
    // it is stored too.
    StoreToken(key, token, current_job);
  }
  // The error state belongs to the stream and has to be fetched before the reset destroys it.
  const bool read = !m_pFile->HasError();
  m_pFile.reset();
  if (!read) ReportError(Error::kCanNotReadFile);
  return read;
}

// Job tokens go into the job of the last JN token; a JN outside 1 to 18
// and job tokens before the first JN have no place and are skipped.
void CJobSchedule::StoreToken(const std::string& key, const std::string& token,
                              int& current_job) {
  bool is_job_slot = false;
  const Slot* slot = FindSlot(key, is_job_slot);
  if (slot == nullptr) return;
  if (!is_job_slot) {
    m_record.Set(*slot, token);
    return;
  }
  if (slot->key == JobSlot(JobField::kNumber).key) {
    const long number = NumberOf(SlotValue(token).substr(0, 2));
    // A number out of range sets 0, so the tokens that follow are skipped rather than put into the
    // previous job. The JN token itself goes on to be stored in the job it has just selected.
    current_job = number >= 1 && number <= kJobCount ? static_cast<int>(number) : 0;
  }
  if (current_job == 0) return;
  JobBlock job = m_record.Job(current_job);
  // The position in kJobSlots is taken as the JobField, so the table and the enumeration must keep
  // the same order. The job is a copy and has to be written back with SetJob.
  job.Set(static_cast<JobField>(slot - kJobSlots.data()), token);
  m_record.SetJob(current_job, job);
}

void CJobSchedule::Save() {
  m_record.Set(kEditDateSlot, "ED" + GetDateString());
  // The path must be set by now. The edit date stamped above stays in the record even when the
  // replacement fails.
  const bool saved = platform::ReplaceFile(m_files, m_strPath, "w", [this](platform::DosFile& f) {
    return f.Write(m_record.bytes.data(), m_record.bytes.size());
  });
  if (!saved) ReportError(Error::kCanNotOpenFile);
}

void CJobSchedule::SaveAs(const std::string& file_name) {
  m_strPath = JobFilePath(m_config, file_name);
  m_record.Set(kNameSlot, "SN" + file_name);
  Save();
}

// Reads the file into this object's own record and path, so edits not yet saved are lost. The
// source is opened first: if it is missing, SCHEDULE.DAT is left untouched.
std::unique_ptr<platform::DosFile> CJobSchedule::ExportScheduleFile(const std::string& file_name) {
  m_strPath = JobFilePath(m_config, file_name);
  auto source = m_files.Open(m_strPath, "r");
  if (source == nullptr) return nullptr;
  m_pFile = m_files.Open(ScheduleDatPath(m_strWorkDir), "w");
  if (m_pFile == nullptr) return nullptr;
  // A schedule cut short by a failing file must not reach the controller.
  bool exported = ReadRecordFrom(*source) && WriteTokens(*m_pFile);
  // Close stands first so that it runs even after a failed write, and its own result counts
  // because buffered data may fail only then.
  exported = m_pFile->Close() && exported;
  m_pFile.reset();
  if (!exported) return nullptr;
  return m_files.Open(ScheduleDatPath(m_strWorkDir), "r");
}

// Gathers the text first and writes it in one call. The header goes first, then the jobs by
// number; for StoreToken to place such tokens again, the number slot has to lead each job.
bool CJobSchedule::WriteTokens(platform::DosFile& file) const {
  std::string text;
  const auto add = [&text](const std::string& token, const Slot& slot) {
    text += token;
    text += EndsWithPercent(slot) ? '%' : '\n';
  };
  for (const Slot& slot : kHeaderSlots) add(m_record.Get(slot), slot);
  for (int number = 1; number <= kJobCount; ++number) {
    const JobBlock job = m_record.Job(number);
    for (std::size_t i = 0; i < kJobSlots.size(); ++i) {
      add(job.Get(static_cast<JobField>(i)), kJobSlots[i]);
    }
  }
  return file.Write(text);
}

// A job with more sheets done than required lowers the total: 10 required and 4 done plus 5
// required and 7 done give 6 - 2 = 4. The result is not kept up to date by itself, so it has to be
// called after jobs change.
void CJobSchedule::UpdateRemainingSheets() {
  long long remaining = 0;
  for (int number = 1; number <= kJobCount; ++number) {
    const JobBlock job = m_record.Job(number);
    remaining += NumberOf(job.Value(JobField::kSheetsRequired)) -
                 NumberOf(job.Value(JobField::kSheetsDone));
  }
  m_record.Set(kRemainingSheetsSlot, "ST" + std::to_string(remaining));
}

std::string CJobSchedule::GetFileName() const {
  return m_record.Value(kNameSlot).substr(0, kFileNameLength);
}

// Adds no separator, so the configured directory has to end with one; the name comes without its
// extension.
std::string JobFilePath(const CDncConfig& config, const std::string& file_name) {
  return config.GetJobDir() + file_name + ".SKD";
}

std::string ScheduleDatPath(const std::string& work_dir) { return work_dir + "SCHEDULE.DAT"; }

}  // namespace tessaly
