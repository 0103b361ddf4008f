// What a command answers to the library's questions, from its own fields,
// never from a person, and by the question's code, never by its words: the
// overwrite questions from `replace` (a schedule the command writes may be
// replaced), the delete question with Yes for a command that deletes. Any
// other question the command does not answer.
#pragma once

#include <optional>
#include <string>

#include "service/command.h"

namespace tessaly::service {

// The command's answer to a question, and what gave it: a field with its
// value ("\"replace\": false") or the op itself.
struct CommandAnswer {
  int button = 0;
  bool yes = false;
  std::string given_by;
  bool operator==(const CommandAnswer&) const = default;
};

// The answer to `question` (a DNC_QUESTION_* code) asked in a message box of
// `type`; nothing when the command does not answer it, and the caller gives
// the safe answer.
std::optional<CommandAnswer> CommandButton(const Command& command, int question, unsigned type);

}  // namespace tessaly::service
