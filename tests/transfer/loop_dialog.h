// A communication dialog whose start timer runs a test's body instead of an
// operation, so that a test drives the phase loops itself.
#pragma once

#include <functional>
#include <utility>

#include "transfer/comm_dialog.h"

namespace tessaly::test {

class LoopDialog : public CCommDlg {
 public:
  LoopDialog(SerialLine& line, int operation, int direction,
             std::function<void(LoopDialog&)> body)
      : CCommDlg(line, {}, operation, direction), body_(std::move(body)) {}

 protected:
  void SendDispatcher() override { body_(*this); }
  void ReceiveDispatcher() override { body_(*this); }

 private:
  std::function<void(LoopDialog&)> body_;
};

}  // namespace tessaly::test
