/*
 * Asks through ui::AskQuestion, handing over the question's code beside its words, so that an
 * answer need not depend on the wording.
 */
#include "config/questions.h"

#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"

namespace tessaly {

int Ask(int question, std::string_view subject) {
  const unsigned buttons =
      question == DNC_QUESTION_OVERWRITE_SETUP ? ui::MB_YESNOCANCEL : ui::MB_YESNO;
  return ui::AskQuestion(question, QuestionText(question, subject),
                         buttons | ui::MB_ICONQUESTION);
}

}  // namespace tessaly
