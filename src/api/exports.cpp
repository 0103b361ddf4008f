// The 19 exports of the host interface and the extras. Each only forwards
// to the module that does the work, inside its export scope.
#include <array>
#include <cstring>
#include <string>

#include "config/dnc_config.h"
#include "api/copy_out.h"
#include "api/export_scope.h"
#include "api/session.h"
#include "floppy/from_floppy_dlg.h"
#include "floppy/to_floppy_dlg.h"
#include "mail/mail_dlg.h"
#include "platform/ui/message_box.h"
#include "schedule/job_schedule_dlg.h"
#include "setup/setup_editor.h"
#include "tessalydnc.h"
#include "transfer/comm_dialog.h"

namespace tessaly {
namespace {

// What GetCurrentWorkingDirectory hands the host: at most 80 characters.
std::array<char, 81> g_szCurrentDir{};

// Building a std::string from a null pointer is undefined, so host strings in this file pass
// through here and null counts as empty. The exports call it inside their guarded body, which
// keeps a failed allocation from reaching the C host.
std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// Runs the communication dialog for one operation; its modal result.
int RunTransfer(int operation, int direction, const std::string& host_name = {}) {
  Session& session = TheSession();
  // The dialog works on the session's shared line, files, clock and settings, so what SetupConfig
  // stored earlier applies here. host_name stays empty except for SendProgramAndSetup.
  CCommDlg dialog(session.Line(), session.Files(), session.Time(), session.TransferCount(),
                  session.Config(), session.WorkDir().Path(), operation, direction, host_name);
  return dialog.DoModal();
}

// What a transfer export returns when its dialog could not be created.
constexpr int kNoDialog = -1;

}  // namespace
}  // namespace tessaly

using tessaly::Guarded;
using tessaly::RunExport;
using tessaly::Text;
using tessaly::Touches;

extern "C" {

// Returns a static buffer that the host must not free and that the next successful call
// overwrites. Null means that no directory was recorded or that an exception ended the call.
char* GetCurrentWorkingDirectory(void) {
  return RunExport("GetCurrentWorkingDirectory", Touches::kNothingShared,
                   static_cast<char*>(nullptr), [] {
    tessaly::Session& session = tessaly::TheSession();
    const std::string current = session.WorkDir().Record(session.Files());
    if (current.empty()) return static_cast<char*>(nullptr);
    // The copy includes the terminator and depends on Record giving at most 80 characters: 80 plus
    // the zero fill the 81 bytes exactly.
    std::memcpy(tessaly::g_szCurrentDir.data(), current.c_str(), current.size() + 1);
    return tessaly::g_szCurrentDir.data();
  });
}

void SetupConfig(const char* job_dir, const char* program_dir, const char* extension,
                 int name_format, int floppy_drive, int comm_type, int software_version) {
  RunExport("SetupConfig", Touches::kNothingShared, [&] {
    tessaly::TheSession().Config().SetupConfig(Text(job_dir), Text(program_dir), Text(extension),
                                               name_format, floppy_drive, comm_type,
                                               software_version);
  });
}

int IsDirectoryExist(const char* path) {
  return RunExport("IsDirectoryExist", Touches::kNothingShared, 0,
                   [&] { return tessaly::TheSession().Files().PathExists(Text(path)) ? 1 : 0; });
}

// The working directory stays locked while the port is open.
int fOpenComm(const char* port, int baud_code, int byte_size_code, int parity_code,
              int stop_bits_code) {
  // Uses kWorkDir and not kLine, because kLine would record "no port is open" before there could
  // be one. When another process holds the directory the body doesn't run, so the result is 0 and
  // a port already open stays as it is.
  return RunExport("fOpenComm", Touches::kWorkDir, 0, [&](tessaly::ExportScope& scope) {
    tessaly::Session& session = tessaly::TheSession();
    const int opened =
        session.Port().OpenComm(Text(port), baud_code, byte_size_code, parity_code, stop_bits_code);
    if (opened == 1) {
      // Without this the lock would go when the scope ends, and another process could take the
      // directory while this port is open.
      scope.HoldWithPort();
    } else {
      session.ReleaseWithPort();  // the port held before is closed
    }
    return opened;
  });
}

int fCloseComm(void) {
  // Closing takes no directory lock and needs no open port, so kDialogs is enough.
  return RunExport("fCloseComm", Touches::kDialogs, 0, [] {
    tessaly::Session& session = tessaly::TheSession();
    const int closed = session.Port().CloseComm();
    // Released only after the port is closed, so the directory stays held for as long as the line
    // is in use.
    session.ReleaseWithPort();
    return closed;
  });
}

// Runs as kDialogs, so a port can be checked without holding the working directory and without a
// port being open.
int CheckCommPort(const char* port) {
  return RunExport("CheckCommPort", Touches::kDialogs, 0,
                   [&] { return tessaly::TheSession().Port().CheckComm(Text(port)); });
}

// The text belongs to the library. A host that wants to keep it should copy it before its next
// call, which may set another error.
const char* DncPortError(void) { return tessaly::TheSession().Port().PortError().c_str(); }

int DncPortDescriptor(void) {
  // Guarded alone, without an export scope: asking neither starts a new record nor names an
  // operation in the trace, so the last export's outcome can still be read afterwards.
  return Guarded(-1, [] { return tessaly::TheSession().Port().HangUpDescriptor(); });
}

int DncCheckOpenPort(void) {
  return Guarded(0, [] { return tessaly::TheSession().Port().CheckOpenPort() ? 1 : 0; });
}

int DncSetTrace(const char* path) {
  return Guarded(0, [&] { return tessaly::TheSession().Trace().SetTrace(Text(path)) ? 1 : 0; });
}

// -1 also covers a refused working directory and an exception. With no port open the dialog still
// runs, and the record says refused, so the outcome is better read from DncResultOutcome than from
// this number.
int SendProgramAndSetup(const char* program_name) {
  return RunExport("SendProgramAndSetup", Touches::kLine, tessaly::kNoDialog, [&] {
    return tessaly::RunTransfer(tessaly::kOpPartProgram, tessaly::kToController, Text(program_name));
  });
}

int ReceiveProgramAndSetup(void) {
  return RunExport("ReceiveProgramAndSetup", Touches::kLine, tessaly::kNoDialog, [] {
    return tessaly::RunTransfer(tessaly::kOpPartProgram, tessaly::kFromController);
  });
}

// The parent window of the host has no meaning to the headless dialogs.
int ReceiveDirectory(void* /*parent_window*/) {
  // A refusal or an exception gives 0 here, unlike the -1 of the two program transfers.
  return RunExport("ReceiveDirectory", Touches::kLine, 0, [] {
    return tessaly::RunTransfer(tessaly::kOpDirectory, tessaly::kFromController);
  });
}

// The dialog's result is dropped, as in the other void transfers; the host learns the outcome from
// the export's record.
void DeleteSingleProgramAndSetup(void) {
  RunExport("DeleteSingleProgramAndSetup", Touches::kLine, [] { tessaly::RunTransfer(tessaly::kOpDeleteOne, tessaly::kToController); });
}

void DeleteMutiProgramsAndSetup(void) {
  RunExport("DeleteMutiProgramsAndSetup", Touches::kLine, [] { tessaly::RunTransfer(tessaly::kOpDeleteSeveral, tessaly::kToController); });
}

void SendJobSchedule(void) {
  // Sending and receiving the schedule share one operation code; only the direction differs.
  RunExport("SendJobSchedule", Touches::kLine, [] { tessaly::RunTransfer(tessaly::kOpJobSchedule, tessaly::kToController); });
}

void ReceiveJobSchedule(void) {
  RunExport("ReceiveJobSchedule", Touches::kLine, [] { tessaly::RunTransfer(tessaly::kOpJobSchedule, tessaly::kFromController); });
}

// The composer ends with OK once MAIL.DAT is written; it is then sent.
void Mail(void) {
  // One scope spans both dialogs, so the working directory stays locked between writing MAIL.DAT
  // and sending it, and both count as one export in the record. Leaving the composer any other way
  // than with OK sends nothing.
  RunExport("Mail", Touches::kLine, [] {
    tessaly::Session& session = tessaly::TheSession();
    tessaly::CMailDlg composer(session.Files(), session.WorkDir().Path());
    if (composer.DoModal() == tessaly::ui::IDOK) {
      tessaly::RunTransfer(tessaly::kOpMail, tessaly::kToController);
    }
  });
}

void EditSetup(const char* program_name) {
  // Editing uses neither the line nor the working directory's lock, so it also runs while another
  // process holds that directory.
  RunExport("EditSetup", Touches::kDialogs,
            [&] {
              tessaly::Session& session = tessaly::TheSession();
              tessaly::RunEditSetup(session.Files(), session.Config(), Text(program_name));
            });
}

void EditJobSchedule(void) {
  RunExport("EditJobSchedule", Touches::kDialogs,
            [] {
              tessaly::Session& session = tessaly::TheSession();
              tessaly::RunEditJobSchedule(session.Files(), session.Config());
            });
}

void RenameToVeldaii(const char* source_path, const char* target_name, int drive_index) {
  RunExport("RenameToVeldaii", Touches::kDialogs, [&] {
    tessaly::Session& session = tessaly::TheSession();
    tessaly::CToFloppyDlg dialog(session.Files(), session.Time());
    // The fields are the dialog's input and must be set before DoModal, which returns only once
    // the dialog has ended.
    dialog.m_strSourcePath = Text(source_path);
    dialog.m_strTargetName = Text(target_name);
    dialog.m_nDriveIndex = drive_index;
    dialog.DoModal();
  });
}

void RenameFromVeldaii(void) {
  RunExport("RenameFromVeldaii", Touches::kDialogs, [] {
    tessaly::Session& session = tessaly::TheSession();
    const tessaly::CDncConfig& config = session.Config();
    const int configured = config.m_nFloppyDrive;
    tessaly::CFromFloppyDlg dialog(session.Files(), config);
    // Only 0 and 1 are kept as drive indexes; any other setting, such as -1 or 2, starts the
    // dialog at 0.
    dialog.m_nDriveIndex = configured < 0 || configured > 1 ? 0 : configured;
    dialog.DoModal();
  });
}

// Starts no program: it shows the message and returns the box's answer, or 0 after an exception.
int VeldaFrom(void) {
  return RunExport("VeldaFrom", Touches::kDialogs, 0,
                   [] { return tessaly::ui::MessageBox("Require MS-DOS velda.pif file.", 0); });
}

int DncSetDriveRoot(char letter, const char* directory) {
  return Guarded(0, [&] {
    return tessaly::TheSession().Drives().SetDriveRoot(letter, Text(directory)) ? 1 : 0;
  });
}

// With a null buffer or no size it returns the length needed without the terminator: for 20,
// allocate 21 and call again. With a buffer it returns the length written, so size - 1 may mean
// the path was cut.
int DncNativePath(const char* path, char* buf, int size) {
  return Guarded(0, [&] {
    return tessaly::TextOut(tessaly::TheSession().Drives().ToNativePath(Text(path)), buf, size);
  });
}

// Sets the session's shared clock, the one handed to the transfer dialogs and to RenameToVeldaii's
// dialog.
void DncSetTimeScale(double factor) { tessaly::TheSession().Time().Set(factor); }

int DncSetWorkingDirectory(const char* directory) {
  return Guarded(0, [&] {
    tessaly::Session& session = tessaly::TheSession();
    return session.WorkDir().Set(session.Files(), Text(directory)) ? 1 : 0;
  });
}

// Tells how the last attempt to lock the working directory ended: 0 when it was obtained, the
// holder's process number when known, otherwise -1. Exports that take no lock leave it unchanged.
long DncWorkingDirectoryHolder(void) { return tessaly::TheSession().RefusingHolder(); }

long long DncTransferBytes(void) { return tessaly::TheSession().TransferCount().Bytes(); }

}  // extern "C"
