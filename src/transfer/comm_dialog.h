// The communication dialog: every exchange with the controller runs inside
// it. A 10 ms window timer starts the operation, which then drives the link
// from one of three phase loops while the dialog's messages (Cancel, the
// link's time-outs) keep being served.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/ui/dialog.h"
#include "programs/program_directory.h"
#include "transfer/exchange_host.h"
#include "transfer/transfer.h"
#include "transfer/transfer_bytes.h"

namespace tessaly {

// The link status texts of control 1002, by their indices.
enum class StatusText { kNoResponse = 0, kLinkActive = 1, kCompleted = 2, kIncompleted = 3 };

// The phases of RunSendLoop, by their numbers. Each phase from kHeader to
// kEnded waits for the link's last request to be done before its step.
enum class SendPhase {
  kBegin = 0,      // a clean line, then the bid
  kHeader = 1,     // the header block
  kData = 2,       // the next data block
  kBlockSent = 3,  // the block counted; then more data or the end
  kEnded = 4,      // EOT is out: completed
  kFinal = 5,      // the file closed, the loop left (where Cancel puts it)
};

// The phases of RunReceiveLoop, by their numbers. Each phase from kRequest
// to kRequestEnded waits for the link's last request to be done before its
// step.
enum class ReceivePhase {
  kBegin = 0,         // a clean line, then the bid
  kRequest = 1,       // the header block of the request
  kEndRequest = 2,    // EOT after it
  kRequestEnded = 3,  // the wait for the controller's answer starts
  kAwaitAnswer = 4,   // until the controller bids, the wait runs out or the link fails
  kData = 5,          // the blocks as they come, then whether they made an answer
  kFailed = 6,
  kCancelled = 7,     // where Cancel puts it
  // After the controller's EOT: waiting for it to close the line, then
  // received (the answer had data) or failed (it had none).
  kClosing = 8,
  kEmptyClosing = 9,
};

// The phases of RunDeleteLoop, by their numbers. Each phase from kHeader to
// kEnded waits for the link's last request to be done before its step.
enum class DeletePhase {
  kBegin = 0,   // a clean line, then the bid
  kHeader = 1,  // the header block
  kName = 2,    // the data block with the program's name
  kEnd = 3,     // EOT
  kEnded = 4,   // EOT is out: completed
  kFinal = 5,   // the loop left (where Cancel puts it)
};

class CCommDlg : public ui::Dialog, public ExchangeHost, private LinkHost {
 public:
  // The dialog of `operation` in `direction` over `line`, set up by
  // `config`, with the exchange files in `work_dir` (with its separator;
  // empty: the current directory) of `files`; `host_name` is the program
  // the host named (sending 'P'). Its timers, time-outs and pauses follow
  // `time`; it counts the bytes its transfers move in `bytes`.
  CCommDlg(SerialLine& line, platform::FileSystem& files, const platform::TimeScale& time,
           TransferBytes& bytes, const CDncConfig& config, std::string work_dir, int operation,
           int direction, std::string host_name = {});
  ~CCommDlg() override;

  int Operation() const { return m_nOperation; }
  int Direction() const { return m_nDirection; }
  const CLink& Link() const { return m_link; }

  // ExchangeHost
  const CDncConfig& Config() const override { return m_config; }
  platform::FileSystem& Files() const override { return m_files; }
  const platform::TimeScale& Time() const override { return m_time; }
  const std::string& HostName() const override { return m_szHostName; }
  const std::string& CncName() const override { return m_szCncName; }
  const std::string& FileName() const override { return m_szFileName; }
  const std::string& WorkDir() const override { return m_szWorkDir; }
  CProgramDirectory& Directory() override { return m_directory; }
  Transfer TakeOpened() override { return std::move(m_opened); }
  void ShowCaption(int index) override;
  void ShowNames(const Transfer& transfer) override;
  void RunSendLoop(Transfer& transfer) override;
  int RunReceiveLoop(Transfer& transfer) override;
  void RunDeleteLoop(Transfer& transfer) override;
  LinkStatus ExchangeStatus() const override { return m_link.Status(); }
  void BeginRepeat(int count) override { m_nRepeat = count; }
  bool Repeating() const override { return m_nRepeat > 0; }
  void RepeatDone() override { --m_nRepeat; }

 protected:
  bool OnInitDialog() override;
  void OnTimer(unsigned id) override;
  void OnCancel() override;
  // Run the whole operation of timer 3 (sending) or 4 (receiving).
  virtual void SendDispatcher();
  virtual void ReceiveDispatcher();

 private:
  void ShowStatus(StatusText text);
  void ShowBlockCount();
  // The file's bytes moved so far: where the file stands now.
  void CountFileBytes();
  // The operation, the file and the header data of `transfer`.
  void Take(Transfer& transfer);
  // The header data of the next exchange.
  void SetHeaderData(std::string_view text);

  // LinkHost
  void ShowNoResponse() override;
  void ShowReply(Reply reply) override;
  void ShowBlockCount(std::string_view text) override;
  void StartLinkTimer(unsigned id, platform::Millis period_ms) override;
  void StopLinkTimer(unsigned id) override;
  ExchangeNeed NeedOfExchange() const override;
  void ReportLinkError(Error error) override { ReportError(error); }

  // What one phase step did: nothing (it waits for the link or the line),
  // moved on, or ended the loop.
  enum class PhaseTurn { kWaited, kProgressed, kFinished };
  // One turn of a phase loop: the phase step, one LinkStep, at most one
  // message; a turn in which none of them progressed waits for the line, a
  // message or the next timer.
  template <typename PhaseStep>
  void RunTurns(PhaseStep step);
  PhaseTurn SendPhaseStep();
  PhaseTurn ReceivePhaseStep(int& result);
  PhaseTurn RequestStep();
  PhaseTurn ReceiveDataStep();
  // Leaves the receive loop with `outcome` as its result.
  PhaseTurn EndReceive(int& result, int outcome);
  PhaseTurn DeletePhaseStep();
  // The summary of a send or delete loop that ended in failure.
  void ReportUnlessDone(Error error) const;
  // The first step of every loop: a clean line, then the bid.
  void BeginExchange();
  // For a phase that waits for the link's last request: nothing when it is
  // done, else the turn, which waits while the link is busy and has moved
  // `phase` to `failed_phase` after a failure (or a status that no phase
  // waits for, error 9).
  template <typename Phase>
  std::optional<PhaseTurn> UnlessLinkDone(Phase& phase, Phase failed_phase);
  void FillDataBlock();
  // Writes the block just taken to m_pFile.
  void StoreBlock();
  // False when the file's last bytes could not be written.
  bool CloseFile() {
    const bool closed = m_pFile == nullptr || m_pFile->Close();
    m_pFile.reset();
    return closed;
  }

  int m_nOperation;
  int m_nDirection;
  std::string m_szHostName;
  CProgramDirectory m_directory;
  CLink m_link;
  // Holds a whole received block, which may carry more than 512 data bytes.
  std::array<std::uint8_t, kBlockBufferSize> m_data{};
  int m_nDataLen = 0;
  int m_nRepeat = 0;
  Transfer m_opened;
  std::unique_ptr<platform::DosFile> m_pFile;
  SendPhase m_nSendPhase = SendPhase::kBegin;
  std::string m_szPrefix;
  std::string m_szCncName;
  std::string m_szFileName;
  ReceivePhase m_nReceivePhase = ReceivePhase::kBegin;
  DeletePhase m_nDeletePhase = DeletePhase::kBegin;
  SerialLine& m_line;
  platform::FileSystem& m_files;
  const platform::TimeScale& m_time;
  TransferBytes& m_bytes;
  const CDncConfig& m_config;
  std::string m_szWorkDir;
};

}  // namespace tessaly
