// The words of the library's questions.
#include "config/questions.h"

namespace tessaly {

// Puts the subject in unchanged: PART1 with DNC_QUESTION_OVERWRITE_PROGRAM begins "PART1: File
// Already Exists." An unknown code gives an empty text.
std::string QuestionText(int question, std::string_view subject) {
  const std::string name(subject);
  switch (question) {
    case DNC_QUESTION_OVERWRITE_PROGRAM:
    case DNC_QUESTION_OVERWRITE_SCHEDULE:
      return name + ": File Already Exists.\nDo You Wish To Overwrite It?";
    case DNC_QUESTION_DELETE_PROGRAM:
      return "Are you sure? You want to delete Part Program: " + name + "?";
    case DNC_QUESTION_MAKE_SETUP:
      return "No Setup File for Part Program: " + name + ".\nDo you want to make a new one?";
    // The only question here that leaves the subject out, so callers may pass an empty one.
    case DNC_QUESTION_OVERWRITE_SETUP:
      return "Setup data has been updated.\nDo You Want To Overwite Data?";
    default:
      return {};
  }
}

}  // namespace tessaly
