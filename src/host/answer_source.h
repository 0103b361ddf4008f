// Where the answers to dialogs and questions come from: the script first,
// then the person at the terminal, and when neither can answer, nobody (the
// caller then gives the safe answer).
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "answers.h"

namespace tessaly::host {

enum class Origin { kScript, kPerson, kNobody };

struct AnswerBatch {
  Origin origin = Origin::kNobody;
  std::vector<Answer> answers;  // one from the script; a person may type several
};

class AnswerSource {
 public:
  // `may_ask_person`: whether the terminal is asked once the script is used
  // up (only when standard input is a terminal).
  AnswerSource(std::vector<Answer> script, bool may_ask_person);

  // The next answer(s) for a question shown as `prompt_text`.
  AnswerBatch Next(Prompt prompt, std::string_view prompt_text);

  // True when the next answer will be asked of the person at the terminal.
  bool WillAskPerson() const { return script_.empty() && may_ask_person_ && !input_ended_; }

  // Replaces what is left of the script.
  void SetScript(std::vector<Answer> script);
  const std::deque<Answer>& Unused() const { return script_; }

 private:
  std::deque<Answer> script_;
  bool may_ask_person_;
  bool input_ended_ = false;
};

}  // namespace tessaly::host
