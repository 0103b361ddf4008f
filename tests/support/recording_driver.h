// An automation driver for tests: installed while it lives, it records every
// message box and answers from a queue (OK once the queue is empty). Dialogs
// are left alone and file-open requests cancelled; derive to do more.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/automation.h"

namespace tessaly::test {

struct ShownMessage {
  std::string text;
  unsigned type = 0;
  bool operator==(const ShownMessage&) const = default;
};

class RecordingDriver : public ui::AutomationDriver {
 public:
  RecordingDriver() { ui::InstallDriver(this); }
  ~RecordingDriver() override { ui::InstallDriver(nullptr); }
  RecordingDriver(const RecordingDriver&) = delete;
  RecordingDriver& operator=(const RecordingDriver&) = delete;

  // The button the next unanswered message box returns.
  void Answer(int button) { answers_.push_back(button); }

  const std::vector<ShownMessage>& Messages() const { return messages_; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& message : messages_) texts.push_back(message.text);
    return texts;
  }
  // The question code of each message box, in order (0 for one that asks
  // nothing).
  const std::vector<int>& Questions() const { return questions_; }
  void Clear() {
    messages_.clear();
    questions_.clear();
  }

  int OnMessageBox(std::string_view text, unsigned type, int question) override {
    messages_.push_back(ShownMessage{std::string(text), type});
    questions_.push_back(question);
    if (answers_.empty()) return ui::IDOK;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void OnDialog(ui::Dialog&, int) override {}
  bool OnFileOpen(std::string_view, std::string_view, std::string&) override { return false; }

 private:
  std::vector<ShownMessage> messages_;
  std::vector<int> questions_;
  std::deque<int> answers_;
};

}  // namespace tessaly::test
