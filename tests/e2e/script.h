// A host's automation driver for end-to-end tests, through the C interface:
// it records every message box and every dialog that opens, answers boxes
// from a queue, and acts on dialogs by template id. A dialog the test gave
// no action, a question the queue has no answer for, and a box with OK alone
// that the test did not expect fail the test unless the test marked them
// optional: the library would otherwise close them with their safe answer in
// silence, and a message nobody looked for would pass unseen.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/error_texts.h"
#include "support/expected_boxes.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly::test {

class Script {
 public:
  Script() { DncSetAutomation(&OnBox, &OnDialog, nullptr, this); }
  ~Script() { DncSetAutomation(nullptr, nullptr, nullptr, nullptr); }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // The answer of the next message box (OK once the queue is empty, which
  // only a box with OK alone may meet, or a question marked optional).
  void Answer(int button) { answers_.push_back(button); }
  // Questions may come after the queue ran out, and get OK.
  void QuestionsOptional() { questions_optional_ = true; }
  // A box with OK alone showing `text` may come, once for each time it is
  // named.
  void Expect(std::string text) { expected_.Expect(std::move(text)); }
  // The boxes of the library's errors `codes`, once each.
  void ExpectErrors(const std::vector<int>& codes) {
    for (std::string& text : ErrorTexts(codes)) Expect(std::move(text));
  }
  // Any box with OK alone may come: for runs whose message depends on where
  // a fault strikes, which look only at whether one came.
  void BoxesOptional() { expected_.AllowAny(); }
  // A dialog on `template_id` may open with no action; the library then
  // closes it as cancelled.
  void Optional(int template_id) { optional_.insert(template_id); }
  // What to do when a dialog on `template_id` opens.
  void OnOpen(int template_id, std::function<void(DncWindow*)> action) {
    actions_[template_id] = std::move(action);
  }

  // What to do on each idle event of a dialog on `template_id`.
  void OnIdle(int template_id, std::function<void(DncWindow*)> action) {
    idle_actions_[template_id] = std::move(action);
  }
  // What to do on each change event of a dialog on `template_id`.
  void OnChange(int template_id, std::function<void(DncWindow*)> action) {
    change_actions_[template_id] = std::move(action);
  }

  std::vector<std::string> boxes;
  std::vector<int> questions;        // what DncMessageBoxQuestion said of each box
  std::vector<long long> box_times;  // library time of each box
  std::vector<int> opened;
  int idle_events = 0;

  static std::string Line(DncWindow* window, int id, int index) {
    char buf[256];
    return DncItemLine(window, id, index, buf, sizeof buf) >= 0 ? buf : "";
  }
  static std::string Item(DncWindow* window, int id) {
    char buf[256];
    return DncItemText(window, id, buf, sizeof buf) >= 0 ? buf : "";
  }

 private:
  static bool IsQuestion(unsigned type) { return (type & 0x0F) != 0; }
  static int OnBox(void* context, const char* text, unsigned type) {
    auto* script = static_cast<Script*>(context);
    script->boxes.emplace_back(text);
    script->questions.push_back(DncMessageBoxQuestion());
    script->box_times.push_back(platform::TheClock().NowMs());
    if (!IsQuestion(type)) script->expected_.Shown(text);
    if (script->answers_.empty()) {
      if (IsQuestion(type) && !script->questions_optional_) {
        ADD_FAILURE() << "a question the test did not answer: " << text;
      }
      return DNC_IDOK;
    }
    const int answer = script->answers_.front();
    script->answers_.pop_front();
    return answer;
  }
  static void OnDialog(void* context, DncWindow* window, int event) {
    auto* script = static_cast<Script*>(context);
    const int id = DncWindowTemplate(window);
    if (event == DNC_DIALOG_IDLE) ++script->idle_events;
    if (event != DNC_DIALOG_OPENED) {
      auto& actions = event == DNC_DIALOG_CHANGED ? script->change_actions_ : script->idle_actions_;
      auto found = actions.find(id);
      if (found != actions.end()) found->second(window);
      return;
    }
    script->opened.push_back(id);
    auto action = script->actions_.find(id);
    if (action != script->actions_.end()) {
      action->second(window);
    } else if (!script->Expects(id)) {
      ADD_FAILURE() << "dialog " << id << " opened, which the test did not expect";
    }
  }
  // The communication dialog and the copy to floppy run by themselves.
  bool Expects(int template_id) const {
    return template_id == DNC_TEMPLATE_COMM || template_id == DNC_TEMPLATE_TO_FLOPPY ||
           idle_actions_.contains(template_id) || change_actions_.contains(template_id) ||
           optional_.contains(template_id);
  }

  std::deque<int> answers_;
  std::map<int, std::function<void(DncWindow*)>> actions_;
  std::map<int, std::function<void(DncWindow*)>> idle_actions_;
  std::map<int, std::function<void(DncWindow*)>> change_actions_;
  std::set<int> optional_;
  ExpectedBoxes expected_;
  bool questions_optional_ = false;
};

}  // namespace tessaly::test
