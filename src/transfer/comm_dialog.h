// The communication dialog: every exchange with the controller runs inside
// it. A 10 ms window timer starts the operation, which then drives the link
// from one of three phase loops while the dialog's messages (Cancel, the
// link's time-outs) keep being served.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "link/link.h"
#include "platform/dos_file.h"
#include "platform/ui/dialog.h"
#include "programs/program_directory.h"
#include "transfer/exchange_host.h"
#include "transfer/transfer.h"
#include "transfer/transfer_bytes.h"

namespace tessaly {

// Link status texts of control 1002, by index.
enum StatusText { kStatusNoResponse = 0, kStatusLinkActive = 1, kStatusCompleted = 2, kStatusIncompleted = 3 };

// Final phases of the loops, where Cancel puts them.
inline constexpr int kSendFinalPhase = 5;
inline constexpr int kReceiveFailedPhase = 6;
inline constexpr int kReceiveCancelledPhase = 7;
inline constexpr int kDeleteFinalPhase = 5;
// After the controller's EOT: waiting for it to close the line, then
// received (the answer had data) or failed (it had none).
inline constexpr int kReceiveClosingPhase = 8;
inline constexpr int kReceiveEmptyClosingPhase = 9;

class CCommDlg : public ui::Dialog, public ExchangeHost, private LinkHost {
 public:
  // The dialog of `operation` in `direction` over `line`, set up by
  // `config`, with the exchange files in `work_dir` (with its separator;
  // empty: the current directory); `host_name` is the program the host
  // named (sending 'P'). It counts the bytes its transfers move in `bytes`.
  CCommDlg(SerialLine& line, TransferBytes& bytes, const CDncConfig& config, std::string work_dir,
           int operation, int direction, std::string host_name = {});
  ~CCommDlg() override;

  int Operation() const { return m_nOperation; }
  int Direction() const { return m_nDirection; }
  const CLink& Link() const { return m_link; }

  // ExchangeHost
  const CDncConfig& Config() const override { return m_config; }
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
  int ExchangeStatus() const override { return m_link.Status(); }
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
  void ShowStatus(int index);
  void ShowBlockCount();
  // The file's bytes moved so far: where the file stands now.
  void CountFileBytes();
  // The operation, the file and the header data of `transfer`.
  void Take(Transfer& transfer);
  // The header data of the next exchange.
  void SetHeaderData(std::string_view text);

  // LinkHost
  void ShowLinkStatus(std::string_view text) override;
  void ShowReply(std::string_view text) override;
  void ShowBlockCount(std::string_view text) override;
  void StartLinkTimer(unsigned id, platform::Millis period_ms) override;
  void StopLinkTimer(unsigned id) override;
  int OperationLetter() const override { return m_nOperation; }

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
  PhaseTurn ReceiveDataStep();
  // Leaves the receive loop with `outcome` as its result.
  PhaseTurn EndReceive(int& result, int outcome);
  PhaseTurn DeletePhaseStep();
  // Phase 0 of every loop: a clean line, then the bid.
  PhaseTurn BeginExchange(int& phase);
  // Where the link's last request stands for a phase that waits for it;
  // after a failure (or a status it does not know, error 9) the phase has
  // moved to `failed_phase`.
  enum class LinkRequest { kBusy, kDone, kFailed };
  LinkRequest LinkDone(int& phase, int failed_phase);
  // The turn of a phase whose request is not done: it waits while the link
  // is busy, and has moved on after a failure.
  static PhaseTurn TurnWithout(LinkRequest request);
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
  int m_nSendPhase = 0;
  std::string m_szPrefix;
  std::string m_szCncName;
  std::string m_szFileName;
  int m_nReceivePhase = 0;
  int m_nDeletePhase = 0;
  SerialLine& m_line;
  TransferBytes& m_bytes;
  const CDncConfig& m_config;
  std::string m_szWorkDir;
  unsigned m_nStartTimer = 0;
};

}  // namespace tessaly
