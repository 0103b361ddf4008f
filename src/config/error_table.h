// Error codes 0 to 45 and their messages.
#pragma once

#include <string_view>

namespace tessaly {

inline constexpr int kErrorCount = 46;

// The errors the library reports, by the numbers their messages have in the
// table. Codes never raised keep their places so that the others keep their
// numbers.
enum class Error : int {
  kBadAppState = 0,
  kBadSendState = 1,
  kBadReceiveState = 2,
  kBadDeleteState = 3,
  kBadMailState = 4,
  kBadEditState = 5,
  kBadSendLoopState = 6,
  kBadReceiveLoopState = 7,
  kBadDeleteLoopState = 8,
  kBadCommStatus = 9,
  kAppBufferOverflow = 10,
  kInvalidDirectory = 11,
  kInvalidPort = 12,
  kUnused13 = 13,
  kUnused14 = 14,
  kCncFailsToRespond = 15,
  kUndefinedCncResponse = 16,
  kCncDelNotSent = 17,
  kUnknownCharacterOnLine = 18,
  kLinkStateUndefined = 19,
  kLinkBufferOverflow = 20,
  kNotReadyForLink = 21,
  kNotReadyForHeader = 22,
  kNotReadyForSendData = 23,
  kNotReadyForEndLink = 24,
  kCncDataNotSent = 25,
  kCncNakResponse = 26,
  kCncEotResponse = 27,
  kCheckSumError = 28,
  kUnused29 = 29,
  kCanNotOpenFile = 30,
  kNoFilesInDirectory = 31,
  kNoProgramEditor = 32,
  kBadName = 33,
  kDataNotReceived = 34,
  kDataNotDeleted = 35,
  kDataNotSent = 36,
  kCanNotFlushTransmitQueue = 37,
  kCanNotReadFile = 38,
  kCanNotCloseFile = 39,
  kCncFailsToRespondToBlock = 40,
  kCncFailsToRespondForEnq = 41,
  kCncFailsToRespondForChar = 42,
  kCncFailsToRespondForReceive = 43,
  kTransmitQueueFull = 44,
  kReceiveQueueOverflow = 45,
};

// The number of `error` in the table, as a host sees it.
constexpr int ErrorNumber(Error error) { return static_cast<int>(error); }
// The error of a number held as a number (a table of cases, a record); a
// number outside 0 to 45 names no error, and nothing is known of it.
constexpr Error ErrorFromNumber(int number) { return static_cast<Error>(number); }

// The message of `error`; empty for a number outside 0 to 45.
std::string_view ErrorMessage(Error error);
// Shows the message of `error` in a modal box with an OK button and returns
// the box's result; shows nothing and returns 0 for a number outside 0 to 45.
int ReportError(Error error);

}  // namespace tessaly
