// Error codes 0 to 45 and their messages.
#pragma once

#include <string_view>

#include "tessalydnc_ids.h"

namespace tessaly {

inline constexpr int kErrorCount = 46;

// The errors the library reports, by the numbers their messages have in the
// table, as a host reads them (DNC_ERROR_*). Codes never raised keep their
// places so that the others keep their numbers.
enum class Error : int {
  kBadAppState = DNC_ERROR_BAD_APP_STATE,
  kBadSendState = DNC_ERROR_BAD_SEND_STATE,
  kBadReceiveState = DNC_ERROR_BAD_RECEIVE_STATE,
  kBadDeleteState = DNC_ERROR_BAD_DELETE_STATE,
  kBadMailState = DNC_ERROR_BAD_MAIL_STATE,
  kBadEditState = DNC_ERROR_BAD_EDIT_STATE,
  kBadSendLoopState = DNC_ERROR_BAD_SEND_LOOP_STATE,
  kBadReceiveLoopState = DNC_ERROR_BAD_RECEIVE_LOOP_STATE,
  kBadDeleteLoopState = DNC_ERROR_BAD_DELETE_LOOP_STATE,
  kBadCommStatus = DNC_ERROR_BAD_COMM_STATUS,
  kAppBufferOverflow = DNC_ERROR_APP_BUFFER_OVERFLOW,
  kInvalidDirectory = DNC_ERROR_INVALID_DIRECTORY,
  kInvalidPort = DNC_ERROR_INVALID_PORT,
  kUnused13 = 13,
  kUnused14 = 14,
  kCncFailsToRespond = DNC_ERROR_CNC_FAILS_TO_RESPOND,
  kUndefinedCncResponse = DNC_ERROR_UNDEFINED_CNC_RESPONSE,
  kCncDelNotSent = DNC_ERROR_CNC_DEL_NOT_SENT,
  kUnknownCharacterOnLine = DNC_ERROR_UNKNOWN_CHARACTER_ON_LINE,
  kLinkStateUndefined = DNC_ERROR_LINK_STATE_UNDEFINED,
  kLinkBufferOverflow = DNC_ERROR_LINK_BUFFER_OVERFLOW,
  kNotReadyForLink = DNC_ERROR_NOT_READY_FOR_LINK,
  kNotReadyForHeader = DNC_ERROR_NOT_READY_FOR_HEADER,
  kNotReadyForSendData = DNC_ERROR_NOT_READY_FOR_SEND_DATA,
  kNotReadyForEndLink = DNC_ERROR_NOT_READY_FOR_END_LINK,
  kCncDataNotSent = DNC_ERROR_CNC_DATA_NOT_SENT,
  kCncNakResponse = DNC_ERROR_CNC_NAK_RESPONSE,
  kCncEotResponse = DNC_ERROR_CNC_EOT_RESPONSE,
  kCheckSumError = DNC_ERROR_CHECK_SUM_ERROR,
  kUnused29 = 29,
  kCanNotOpenFile = DNC_ERROR_CAN_NOT_OPEN_FILE,
  kNoFilesInDirectory = DNC_ERROR_NO_FILES_IN_DIRECTORY,
  kNoProgramEditor = DNC_ERROR_NO_PROGRAM_EDITOR,
  kBadName = DNC_ERROR_BAD_NAME,
  kDataNotReceived = DNC_ERROR_DATA_NOT_RECEIVED,
  kDataNotDeleted = DNC_ERROR_DATA_NOT_DELETED,
  kDataNotSent = DNC_ERROR_DATA_NOT_SENT,
  kCanNotFlushTransmitQueue = DNC_ERROR_CAN_NOT_FLUSH_TRANSMIT_QUEUE,
  kCanNotReadFile = DNC_ERROR_CAN_NOT_READ_FILE,
  kCanNotCloseFile = DNC_ERROR_CAN_NOT_CLOSE_FILE,
  kCncFailsToRespondToBlock = DNC_ERROR_CNC_FAILS_TO_RESPOND_TO_BLOCK,
  kCncFailsToRespondForEnq = DNC_ERROR_CNC_FAILS_TO_RESPOND_FOR_ENQ,
  kCncFailsToRespondForChar = DNC_ERROR_CNC_FAILS_TO_RESPOND_FOR_CHAR,
  kCncFailsToRespondForReceive = DNC_ERROR_CNC_FAILS_TO_RESPOND_FOR_RECEIVE,
  kTransmitQueueFull = DNC_ERROR_TRANSMIT_QUEUE_FULL,
  kReceiveQueueOverflow = DNC_ERROR_RECEIVE_QUEUE_OVERFLOW,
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
