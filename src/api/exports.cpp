// The 19 exports of the host interface. Each only forwards to the module
// that does the work and keeps exceptions inside the library.
#include <array>
#include <cstring>
#include <string>

#include "config/dnc_config.h"
#include "api/guard.h"
#include "api/results.h"
#include "floppy/from_floppy_dlg.h"
#include "floppy/to_floppy_dlg.h"
#include "link/comm_port.h"
#include "link/line_trace.h"
#include "mail/mail_dlg.h"
#include "platform/dos_file.h"
#include "platform/paths.h"
#include "platform/ui/message_box.h"
#include "schedule/job_schedule_dlg.h"
#include "setup/setup_editor.h"
#include "tessalydnc.h"
#include "transfer/comm_dialog.h"

namespace tessaly {
namespace {

// What GetCurrentWorkingDirectory hands the host: at most 80 characters.
std::array<char, 81> g_szCurrentDir{};

std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// Runs the communication dialog for one operation; its modal result.
int RunTransfer(int operation, int direction, const std::string& host_name = {}) {
  CCommDlg dialog;
  dialog.m_nOperation = operation;
  dialog.m_nDirection = direction;
  dialog.m_szHostName = host_name;
  return dialog.DoModal();
}

// What a transfer export returns when its dialog could not be created.
constexpr int kNoDialog = -1;

// An export that may show messages or dialogs: what it shows replaces what
// the export before it showed, for the host to read afterwards.
template <typename Result, typename Body>
Result Shows(Result on_failure, Body&& body) noexcept {
  return Guarded(on_failure, [&] {
    TheResults().Start();
    return body();
  });
}

template <typename Body>
void Shows(Body&& body) noexcept {
  Guarded([&] {
    TheResults().Start();
    body();
  });
}

}  // namespace
}  // namespace tessaly

using tessaly::Guarded;
using tessaly::Shows;
using tessaly::Text;

extern "C" {

char* GetCurrentWorkingDirectory(void) {
  return Guarded(static_cast<char*>(nullptr), [] {
    const std::string current = tessaly::RecordWorkingDirectory();
    if (current.empty()) return static_cast<char*>(nullptr);
    std::memcpy(tessaly::g_szCurrentDir.data(), current.c_str(), current.size() + 1);
    return tessaly::g_szCurrentDir.data();
  });
}

void SetupConfig(const char* job_dir, const char* program_dir, const char* extension,
                 int name_format, int floppy_drive, int comm_type, int software_version) {
  Guarded([&] {
    tessaly::TheConfig().SetupConfig(Text(job_dir), Text(program_dir), Text(extension),
                                     name_format, floppy_drive, comm_type, software_version);
  });
}

int IsDirectoryExist(const char* path) {
  return Guarded(0, [&] { return tessaly::platform::PathExists(Text(path)) ? 1 : 0; });
}

int fOpenComm(const char* port, int baud_code, int byte_size_code, int parity_code,
              int stop_bits_code) {
  return Shows(0, [&] {
    return tessaly::OpenComm(Text(port), baud_code, byte_size_code, parity_code, stop_bits_code);
  });
}

int fCloseComm(void) {
  return Shows(0, [] { return tessaly::CloseComm(); });
}

int CheckCommPort(const char* port) {
  return Shows(0, [&] { return tessaly::CheckComm(Text(port)); });
}

const char* DncPortError(void) { return tessaly::PortError().c_str(); }

int DncSetTrace(const char* path) {
  return Guarded(0, [&] { return tessaly::SetTrace(Text(path)) ? 1 : 0; });
}

int SendProgramAndSetup(const char* program_name) {
  return Shows(tessaly::kNoDialog, [&] {
    return tessaly::RunTransfer(tessaly::kOpPartProgram, tessaly::kToController, Text(program_name));
  });
}

int ReceiveProgramAndSetup(void) {
  return Shows(tessaly::kNoDialog, [] {
    return tessaly::RunTransfer(tessaly::kOpPartProgram, tessaly::kFromController);
  });
}

// The parent window of the host has no meaning to the headless dialogs.
int ReceiveDirectory(void* /*parent_window*/) {
  return Shows(0, [] { return tessaly::RunTransfer(tessaly::kOpDirectory, tessaly::kFromController); });
}

void DeleteSingleProgramAndSetup(void) {
  Shows([] { tessaly::RunTransfer(tessaly::kOpDeleteOne, tessaly::kToController); });
}

void DeleteMutiProgramsAndSetup(void) {
  Shows([] { tessaly::RunTransfer(tessaly::kOpDeleteSeveral, tessaly::kToController); });
}

void SendJobSchedule(void) {
  Shows([] { tessaly::RunTransfer(tessaly::kOpJobSchedule, tessaly::kToController); });
}

void ReceiveJobSchedule(void) {
  Shows([] { tessaly::RunTransfer(tessaly::kOpJobSchedule, tessaly::kFromController); });
}

// The composer ends with OK once MAIL.DAT is written; it is then sent.
void Mail(void) {
  Shows([] {
    tessaly::CMailDlg composer;
    if (composer.DoModal() == tessaly::ui::IDOK) {
      tessaly::RunTransfer(tessaly::kOpMail, tessaly::kToController);
    }
  });
}

void EditSetup(const char* program_name) {
  Shows([&] { tessaly::RunEditSetup(Text(program_name)); });
}

void EditJobSchedule(void) {
  Shows([] { tessaly::RunEditJobSchedule(); });
}

void RenameToVeldaii(const char* source_path, const char* target_name, int drive_index) {
  Shows([&] {
    tessaly::CToFloppyDlg dialog;
    dialog.m_strSourcePath = Text(source_path);
    dialog.m_strTargetName = Text(target_name);
    dialog.m_nDriveIndex = drive_index;
    dialog.DoModal();
  });
}

void RenameFromVeldaii(void) {
  Shows([] {
    const int configured = tessaly::TheConfig().m_nFloppyDrive;
    tessaly::CFromFloppyDlg dialog;
    dialog.m_nDriveIndex = configured < 0 || configured > 1 ? 0 : configured;
    dialog.DoModal();
  });
}

int VeldaFrom(void) {
  return Shows(0, [] { return tessaly::ui::MessageBox("Require MS-DOS velda.pif file.", 0); });
}

int DncSetDriveRoot(char letter, const char* directory) {
  return Guarded(0, [&] { return tessaly::platform::SetDriveRoot(letter, Text(directory)) ? 1 : 0; });
}

void DncSetTimeScale(double factor) { tessaly::platform::SetTimeScale(factor); }

}  // extern "C"
