// A communication dialog whose start timer runs a test's body instead of an
// operation, so that a test drives the phase loops itself.
#pragma once

#include <functional>
#include <utility>

#include "platform/clock.h"
#include "support/test_files.h"
#include "transfer/comm_dialog.h"

namespace tessaly::test {

// The configuration the loops run with: the defaults (communication type
// 0), the test's files, the time unscaled, and where they count the bytes
// they move. A base of its own, so that it is there before the dialog it is
// handed.
struct DefaultConfig {
  const CDncConfig config;
  TestFiles test_files;
  const platform::TimeScale time;
  TransferBytes bytes;
};

class LoopDialog : private DefaultConfig, public CCommDlg {
 public:
  LoopDialog(SerialLine& line, int operation, int direction,
             std::function<void(LoopDialog&)> body)
      : CCommDlg(line, test_files.files, time, bytes, config, {}, operation, direction),
        body_(std::move(body)) {}

  // The files the dialog is handed, to fail their calls.
  platform::FaultyFileSystem& Faults() { return test_files.files; }

 protected:
  void SendDispatcher() override { body_(*this); }
  void ReceiveDispatcher() override { body_(*this); }

 private:
  std::function<void(LoopDialog&)> body_;
};

}  // namespace tessaly::test
