// Program names: the name the library forms from a program number, and the
// check that a name given from outside is one it could have formed.
#pragma once

#include <string>
#include <string_view>

namespace tessaly {

inline constexpr int kHighestProgramNumber = 9999;

// "O" and the number as four digits with leading zeros: 42 gives O0042.
std::string ProgramNameFromNumber(int number);

// True when `name` is `letter`, then one to four decimal digits and nothing
// else, and the digits are not all zero: O7, O0042 and J42 pass ('O' for
// part programs, 'J' for job schedules); O, O0000, O12345 and O12A fail.
bool IsValidName(char letter, std::string_view name);

// True when a name from the controller or a floppy, used as a file name,
// keeps the file in the directory it is meant for: not empty, "." or "..", and without a
// separator, a drive letter's colon or a control character.
bool StaysInItsDirectory(std::string_view name);

}  // namespace tessaly
