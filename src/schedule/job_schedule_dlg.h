// The job schedule editor: shows the 18 jobs of one schedule, hands the
// selected ones to the entry editor, and stores the schedule as a job
// schedule file. File mode edits a job schedule file; received mode offers
// to store a schedule that came from the controller.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "schedule/job_schedule.h"

namespace tessaly {

class CJobScheduleDlg : public ui::Dialog {
 public:
  static constexpr int kReceivedMode = CJobSchedule::kReceivedMode;
  static constexpr int kFileMode = CJobSchedule::kFileMode;

  // The schedule's files are those of `config` in `files`; received mode
  // reads SCHEDULE.DAT in `work_dir` (with its separator; empty: the current
  // directory).
  CJobScheduleDlg(platform::FileSystem& files, const CDncConfig& config, std::string work_dir = {});

  int m_nMode = kFileMode;
  std::string m_szFileName;
  CJobSchedule m_schedule;
  // The list line that last became current, or the job being edited; -1
  // until the user first changes the list's selection.
  int m_nCurrentJob = -1;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void FillJobList();
  void OnEditJobs();
  // Received mode: a name that passes the name test, the overwrite question,
  // then the file; false when the user gave up on the way.
  bool SaveReceived();

  platform::FileSystem& m_files;
  const CDncConfig& m_config;
};

// One line of the job list: eight tab-separated columns.
std::string JobListLine(const JobBlock& job);

// Asks for a job schedule file, then edits it (the EditJobSchedule export).
void RunEditJobSchedule(platform::FileSystem& files, const CDncConfig& config);

}  // namespace tessaly
