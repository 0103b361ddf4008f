// Operating the library's dialogs as a host does, through the C automation
// interface: a script sees each dialog event, message boxes are recorded
// and answered OK. A dialog that opens with no script, a question, and a box
// with OK alone that the test did not expect fail the test unless the test
// marked them optional. Runs on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/expected_boxes.h"
#include "tessalydnc.h"

namespace tessaly::test {

inline std::string ItemText(DncWindow* window, int id) {
  char buf[256];
  return DncItemText(window, id, buf, sizeof buf) >= 0 ? std::string(buf) : "<none>";
}

inline std::string ItemLine(DncWindow* window, int id, int index) {
  char buf[256];
  return DncItemLine(window, id, index, buf, sizeof buf) >= 0 ? std::string(buf) : "<none>";
}

inline std::string Title(DncWindow* window) {
  char buf[256];
  return DncWindowTitle(window, buf, sizeof buf) >= 0 ? std::string(buf) : "<none>";
}

class ScriptedDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallClock(&clock_);
    DncSetAutomation(&RecordBox, &RunScript, nullptr, this);
  }
  void TearDown() override {
    DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
    platform::InstallClock(nullptr);
  }

  // A box with OK alone showing `text` may come, once for each time it is
  // named.
  void Expect(std::string text) { expected_.Expect(std::move(text)); }

  // Runs on the dialog's opening; `on_idle` on each idle event after it.
  std::function<void(DncWindow*)> on_open;
  std::function<void(DncWindow*)> on_idle;
  std::vector<std::string> messages;
  std::vector<unsigned> message_types;
  // A dialog may open with no script (the library then closes it as
  // cancelled); questions may come, and get OK.
  bool dialog_optional = false;
  bool questions_optional = false;

 private:
  static int RecordBox(void* context, const char* text, unsigned type) {
    auto* self = static_cast<ScriptedDialogs*>(context);
    self->messages.emplace_back(text);
    self->message_types.push_back(type);
    if ((type & 0x0F) == 0) {
      self->expected_.Shown(text);
    } else if (!self->questions_optional) {
      ADD_FAILURE() << "a question the test did not expect: " << text;
    }
    return 1;
  }
  static void RunScript(void* context, DncWindow* window, int event) {
    auto* self = static_cast<ScriptedDialogs*>(context);
    if (event == 0 && !self->on_open && !self->on_idle && !self->dialog_optional) {
      ADD_FAILURE() << "dialog " << DncWindowTemplate(window) << " opened with no script";
    }
    const auto& step = event == 0 ? self->on_open : self->on_idle;
    if (step) step(window);
  }

  platform::ManualClock clock_;
  ExpectedBoxes expected_;
};

}  // namespace tessaly::test
