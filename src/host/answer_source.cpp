/*
 * Hands out script answers one per call, and turns to the terminal only when the script is empty.
 * A blank or faulty line makes Next ask again; an empty batch of origin kNobody means nobody can
 * answer.
 */
#include "answer_source.h"

#include <string>

#include "console_text.h"
#include "terminal.h"

namespace tessaly::host {

AnswerSource::AnswerSource(std::vector<Answer> script, bool may_ask_person)
    : may_ask_person_(may_ask_person && InputIsTerminal()) {
  SetScript(std::move(script));
}

void AnswerSource::SetScript(std::vector<Answer> script) {
  script_.assign(script.begin(), script.end());
}

AnswerBatch AnswerSource::Next(Prompt prompt, std::string_view prompt_text) {
  if (!script_.empty()) {
    AnswerBatch batch{Origin::kScript, {script_.front()}};
    script_.pop_front();
    return batch;
  }
  while (may_ask_person_ && !input_ended_) {
    const std::optional<std::string> line = AskLine(prompt_text);
    if (!line) {
      // Remembered for good, so later questions do not try to read the ended input again, even
      // after SetScript.
      input_ended_ = true;
      break;
    }
    ParsedAnswers parsed = ParseTypedAnswers(*line, prompt);
    if (!parsed.error.empty()) {
      Say("      " + Printable(parsed.error));
    } else if (!parsed.answers.empty()) {
      return AnswerBatch{Origin::kPerson, std::move(parsed.answers)};
    }
  }
  return AnswerBatch{};
}

}  // namespace tessaly::host
