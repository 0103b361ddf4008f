// What the exports share between calls: the configuration, the open line and
// why the last open failed, the line's trace, the working directory and its
// lock while the port is open, the bytes the last transfer moved, the files
// and the drive map that places their drive letters, and the time scale.
// The exports forward to the one session; nothing below src/api/ reaches it
// except through what it is handed.
#pragma once

#include <memory>
#include <string>

#include "api/results.h"
#include "config/dnc_config.h"
#include "config/error_reports.h"
#include "config/working_directory.h"
#include "link/comm_port.h"
#include "link/line_trace.h"
#include "platform/clock.h"
#include "platform/directory_lock.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "transfer/transfer_bytes.h"

namespace tessaly {

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  CDncConfig& Config() { return config_; }
  LineTrace& Trace() { return trace_; }
  ExportResults& Results() { return results_; }
  CommPort& Port() { return port_; }
  SerialLine& Line() { return port_.Line(); }
  WorkingDirectory& WorkDir() { return work_dir_; }
  TransferBytes& TransferCount() { return transfer_bytes_; }
  platform::DriveMap& Drives() { return drives_; }
  platform::TimeScale& Time() { return time_scale_; }

  // The files every export reads and writes: this machine's, unless a test
  // put others in their place.
  platform::FileSystem& Files() { return *files_; }
  platform::FileSystem& MachineFiles() { return machine_files_; }
  // Puts `files` in the place of the machine's files (a test's fault
  // injection); nullptr puts the machine's back. The caller keeps `files`
  // alive while they are in place.
  void UseFiles(platform::FileSystem* files) {
    files_ = files != nullptr ? files : &machine_files_;
  }

  // The lock on `directory`: the one held with the port when it guards that
  // directory (flock refuses a second open of the lock even within its own
  // process), else a new one, which the port then holds in place of a lock
  // whose file was removed or replaced; nullptr when another process holds
  // it or its lock file cannot be opened, and `refusal` says who or why.
  std::shared_ptr<platform::DirectoryLock> LockWorkingDirectory(
      const std::string& directory, platform::DirectoryLock::Refusal& refusal);
  // Keeps `lock` while the port that fOpenComm opened stays open.
  void HoldWithPort(std::shared_ptr<platform::DirectoryLock> lock) {
    port_hold_ = std::move(lock);
  }
  // Lets the working directory go with the port (fCloseComm).
  void ReleaseWithPort() { port_hold_.reset(); }

  // The pid of the process whose hold on the working directory refused the
  // last export that needed it: -1 when its lock file names none, 0 when
  // that export was not refused.
  long RefusingHolder() const { return refusing_holder_; }
  void SetRefusingHolder(long holder) { refusing_holder_ = holder; }

 private:
  platform::DriveMap drives_;
  platform::RealFileSystem machine_files_{drives_};
  platform::FileSystem* files_ = &machine_files_;
  platform::TimeScale time_scale_;
  // Declared before the port so that it outlives the port that writes into it.
  LineTrace trace_;
  ExportResults results_;
  CDncConfig config_;
  // How the port and its line tell the user of their failures.
  ShownErrorReports line_reports_;
  CommPort port_{trace_, line_reports_};
  WorkingDirectory work_dir_;
  TransferBytes transfer_bytes_;
  std::shared_ptr<platform::DirectoryLock> port_hold_;
  long refusing_holder_ = 0;
};

// The session of this process.
Session& TheSession();

}  // namespace tessaly
