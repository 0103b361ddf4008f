// The operations the communication dialog runs, one per letter and
// direction, and their opening steps. Each is handed what it may use of the
// dialog, as an ExchangeHost.
#pragma once

namespace tessaly {

class CDncConfig;
class ExchangeHost;
struct Transfer;

// 'P' towards the controller: the part program, then its setup data.
void SendProgramAndSetupData(ExchangeHost& host);

// 'D' from the controller: receive the directory and show it.
void ReceiveAndShowDirectory(ExchangeHost& host);
// 'P' from the controller: pick programs from the directory and receive
// each with its setup data.
void ReceiveProgramsAndSetupData(ExchangeHost& host);

// '1' on opening: ask which program (kept as the cnc_name of `opened`) and
// whether to delete it; false when the user declined.
bool ConfirmSingleDeletion(const CDncConfig& config, Transfer& opened);
// '1': delete the program named on opening.
void DeleteSingleProgram(ExchangeHost& host);
// 'M': pick programs from the directory and delete each.
void DeleteSeveralPrograms(ExchangeHost& host);

// 'L': send MAIL.DAT.
void SendMailFile(ExchangeHost& host);
// 'J' towards the controller, on opening: ask for a job schedule file of
// `config` (kept as the file_name of `opened`); false when the user
// cancelled.
bool ChooseJobScheduleFile(const CDncConfig& config, Transfer& opened);
// 'J' towards the controller: the schedule chosen on opening as SCHEDULE.DAT.
void SendJobScheduleData(ExchangeHost& host);
// 'J' from the controller: its SCHEDULE.DAT, then the editor on it.
void ReceiveJobScheduleData(ExchangeHost& host);

// Receives the directory into CNCDIR.DAT, opened in `transfer`, and lets the
// user mark programs in `mode` ('R' receive, 'D' delete); false when there
// is nothing to go on with.
bool ReceiveDirectoryAndPick(ExchangeHost& host, Transfer& transfer, char mode);
// Opens the host's CNCDIR.DAT in `transfer` for the directory to come;
// false after error 30.
bool OpenDirectoryFile(const ExchangeHost& host, Transfer& transfer);

}  // namespace tessaly
