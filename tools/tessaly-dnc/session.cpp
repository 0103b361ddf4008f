/*
 * Sets up the DNC library from the host's options and holds its line open. ConfigureLibrary passes
 * on the settings and the working directory; OpenLine::Open then opens the real port or a
 * simulator's, and the object it returns closes the line when destroyed. Problems are told to the
 * user here, so callers only test the result.
 */
#include "session.h"

#include "console_text.h"
#include "held_directory.h"
#include "port_checks.h"
#include "tessalydnc.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

// The library puts a directory in front of a name as it is, so "recv"
// makes "recvO0042.NC" in the current directory.
void WarnWithoutSlash(std::string_view option, const std::string& directory) {
  // This only warns; the directory still goes to SetupConfig unchanged.
  if (directory.empty() || directory.back() == '/') return;
  SayError("tessaly-dnc: warning: " + std::string(option) + " " + Printable(directory) +
           " does not end with /: the library puts it in front of file names as it is (" +
           Printable(directory) + "O0042...); give " + Printable(directory) + "/ for a directory");
}

}  // namespace

// Only a --work-dir that cannot be set ends in false. A trace that cannot be created or a too long
// current directory gives a warning and the setup goes on.
bool ConfigureLibrary(const HostOptions& options) {
  WarnWithoutSlash("--program-dir", options.program_dir);
  WarnWithoutSlash("--job-dir", options.job_dir);
  DncSetTimeScale(options.time_scale.value_or(1.0));
  if (!options.trace.empty() && DncSetTrace(options.trace.c_str()) != 1) {
    Say("warning: the trace " + Printable(options.trace) + " cannot be created; no trace");
  }
  for (const DriveRoot& drive : options.drives) {
    DncSetDriveRoot(drive.letter, drive.directory.c_str());
  }
  if (!options.work_dir.empty()) {
    if (DncSetWorkingDirectory(options.work_dir.c_str()) != 1) {
      SayError("tessaly-dnc: --work-dir " + Printable(options.work_dir) +
               ": no such directory (create it first)");
      return false;
    }
  } else if (GetCurrentWorkingDirectory() == nullptr) {
    Say("warning: the current directory is longer than 80 characters; the library's "
        "exchange files still go there");
  }
  // Comes last, once the working directory is settled, and is not reached when --work-dir fails.
  SetupConfig(options.job_dir.c_str(), options.program_dir.c_str(), options.extension.c_str(),
              options.name_format, options.floppy, options.comm_type, options.software_version);
  return true;
}

std::unique_ptr<OpenLine> OpenLine::Open(const HostOptions& options) {
  std::unique_ptr<SimulatedLine> simulator;
  std::string port = options.port;
  if (options.simulate) {
    simulator = SimulatedLine::Start(options.store, options.sim, options.reaction_ms);
    if (simulator == nullptr) {
      SayError("tessaly-dnc: cannot create a pseudo-terminal pair for the simulator");
      return nullptr;
    }
    // The simulator's path takes the place of options.port.
    port = simulator->PortPath();
    Say("simulated controller on " + port + ", its memory in " + Printable(options.store));
  }
  const LineCodes& codes = options.line;
  const int opened =
      fOpenComm(port.c_str(), codes.baud, codes.byte_size, codes.parity, codes.stop_bits);
  Say("fOpenComm(" + Printable(port) + ", " + std::to_string(codes.baud) + ", " +
      std::to_string(codes.byte_size) + ", " + std::to_string(codes.parity) + ", " +
      std::to_string(codes.stop_bits) + ") = " + std::to_string(opened));
  if (opened != 1) {
    // The library's reason first, then what the host's own checks found,
    // each with what to do about it.
    const std::string reason = DncPortError();
    SayError("tessaly-dnc: cannot open the port: " + Printable(reason.empty() ? port : reason));
    // A holder of the working directory explains the failure by itself, so the port checks are
    // skipped.
    if (const long holder = DncWorkingDirectoryHolder(); holder != 0) {
      SayError("tessaly-dnc: " + HeldDirectoryText(options, holder));
      return nullptr;
    }
    for (const std::string& problem : PortProblems(port)) {
      SayError("tessaly-dnc: " + Printable(problem));
    }
    return nullptr;
  }
  // Made only after fOpenComm gave 1, so the destructor's fCloseComm has an open line to close. On
  // the failed paths the local `simulator` is destroyed, which stops its thread. The constructor
  // is private, hence no make_unique.
  return std::unique_ptr<OpenLine>(new OpenLine(std::move(simulator)));
}

OpenLine::OpenLine(std::unique_ptr<SimulatedLine> simulator) : simulator_(std::move(simulator)) {}

// The body runs before simulator_ is destroyed, so the line is closed while the simulator still
// serves the other end.
OpenLine::~OpenLine() { Say("fCloseComm() = " + std::to_string(fCloseComm())); }


}  // namespace tessaly::host
