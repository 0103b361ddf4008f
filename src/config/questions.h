// The library's questions: each has a code a driver answers by
// (DNC_QUESTION_* of tessalydnc_ids.h), its buttons and its words. The words
// lie in a file of their own (question_texts.cpp), apart from the code that
// asks, so that a host proved to answer by code alone meets other words.
#pragma once

#include <string>
#include <string_view>

#include "tessalydnc_ids.h"

namespace tessaly {

// The words of `question` about `subject`, the name of the program or file
// it is about (none for DNC_QUESTION_OVERWRITE_SETUP).
std::string QuestionText(int question, std::string_view subject);

// Asks `question` about `subject` with the question icon: Yes and No, and
// Cancel too for DNC_QUESTION_OVERWRITE_SETUP. The button pressed (IDYES,
// IDNO or IDCANCEL).
int Ask(int question, std::string_view subject);

}  // namespace tessaly
