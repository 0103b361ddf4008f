// What a command answers to the library's questions, from its own fields,
// never from a person: the overwrite question from `replace` (a schedule
// the command writes may be replaced), the delete question with Yes for a
// command that deletes. Any other question the command does not answer.
#pragma once

#include <optional>
#include <string_view>

#include "service/command.h"

namespace tessaly::service {

// The button for a question (a message box with more than OK) of `type`;
// nothing when the command does not answer it, and the caller gives the
// safe answer.
std::optional<int> CommandButton(const Command& command, std::string_view question,
                                 unsigned type);

}  // namespace tessaly::service
