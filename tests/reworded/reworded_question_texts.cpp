// Other words for the library's questions, for the copy of the library that
// shows a host its questions as a later version might word them.
#include "config/questions.h"

namespace tessaly {

std::string QuestionText(int question, std::string_view subject) {
  const std::string name(subject);
  switch (question) {
    case DNC_QUESTION_OVERWRITE_PROGRAM:
    case DNC_QUESTION_OVERWRITE_SCHEDULE:
      return "Replace " + name + "? (reworded)";
    case DNC_QUESTION_DELETE_PROGRAM:
      return "Remove " + name + " from the controller? (reworded)";
    case DNC_QUESTION_MAKE_SETUP:
      return "Start setup data for " + name + "? (reworded)";
    case DNC_QUESTION_OVERWRITE_SETUP:
      return "Take the newer setup data? (reworded)";
    default:
      return {};
  }
}

}  // namespace tessaly
