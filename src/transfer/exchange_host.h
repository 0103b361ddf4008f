// What an operation may use of the communication dialog it runs in: the
// configuration, the files and the time scale, the names it shows, its
// working directory and the controller's directory, its three phase loops
// and how the link's last request ended. An operation sees nothing else of the dialog, so that it
// can be run against a fake.
#pragma once

#include <string>

#include "config/dnc_config.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "programs/program_directory.h"
#include "transfer/transfer.h"

namespace tessaly {

// Operation letters.
inline constexpr int kOpPartProgram = 'P';
inline constexpr int kOpSetupData = 'S';
inline constexpr int kOpJobSchedule = 'J';
inline constexpr int kOpDirectory = 'D';
inline constexpr int kOpDeleteOne = '1';
inline constexpr int kOpDeleteSeveral = 'M';
inline constexpr int kOpMail = 'L';

// Directions.
inline constexpr int kToController = 0;
inline constexpr int kFromController = 1;

// Captions of control 1001, by index.
enum Caption {
  kCaptionBlank = 0,
  kCaptionReceivingPartProgram = 1,
  kCaptionReceivingSetupData = 2,
  kCaptionReceivingJobSchedule = 3,
  kCaptionReceivingMail = 4,
  kCaptionReceivingDirectory = 5,
  kCaptionSendingPartProgram = 6,
  kCaptionSendingSetupData = 7,
  kCaptionSendingJobSchedule = 8,
  kCaptionSendingMail = 9,
  kCaptionSendingHostDirectory = 10,
  kCaptionDeletingPartProgram = 11,
  kCaptionDeletingSetupData = 12,
};

// Results of RunReceiveLoop.
inline constexpr int kReceived = 0;
inline constexpr int kReceiveFailed = 1;
inline constexpr int kReceiveCancelled = -1;

class ExchangeHost {
 public:
  virtual ~ExchangeHost() = default;

  // The configuration the export set the dialog up with.
  virtual const CDncConfig& Config() const = 0;
  // The files the operation reads and writes.
  virtual platform::FileSystem& Files() const = 0;
  // What multiplies the operation's pauses.
  virtual const platform::TimeScale& Time() const = 0;
  // The program the host named (sending 'P').
  virtual const std::string& HostName() const = 0;
  // The names shown last.
  virtual const std::string& CncName() const = 0;
  virtual const std::string& FileName() const = 0;
  // Where the exchange files go, with its separator (empty: the current
  // directory).
  virtual const std::string& WorkDir() const = 0;
  // The controller's directory and the user's marks, kept across the
  // exchanges of one operation.
  virtual CProgramDirectory& Directory() = 0;
  // What the opening step asked of the user ('1': the program's cnc_name,
  // 'J': the schedule's file_name).
  virtual Transfer TakeOpened() = 0;

  virtual void ShowCaption(int index) = 0;
  // The names of `transfer`, which become the names shown.
  virtual void ShowNames(const Transfer& transfer) = 0;

  // Each loop takes the operation, the file and the header data of
  // `transfer`, and closes the file. Sends one header block, then the prefix
  // and the file.
  virtual void RunSendLoop(Transfer& transfer) = 0;
  // Sends a request and receives the answer into the file: kReceived,
  // kReceiveFailed or kReceiveCancelled.
  virtual int RunReceiveLoop(Transfer& transfer) = 0;
  // Orders the deletion of the program named in the transfer's cnc_name.
  virtual void RunDeleteLoop(Transfer& transfer) = 0;
  // How the link's last request ended (done, failed or cancelled).
  virtual LinkStatus ExchangeStatus() const = 0;

  // The programs left in a loop over several of them; Cancel ends it.
  virtual void BeginRepeat(int count) = 0;
  virtual bool Repeating() const = 0;
  virtual void RepeatDone() = 0;
};

}  // namespace tessaly
