// The JSON of what the service publishes under PREFIX/MACHINE/: state,
// progress, result and directory. Times are UTC ISO 8601; texts that are not
// UTF-8 (a controller's Latin-1 comment) have their bad bytes replaced by
// U+FFFD rather than ending the service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/json_result.h"
#include "service/result.h"
#include "service/utc_time.h"

namespace tessaly::service {

// How the machine's serial line stands: idle, a command on it, down, or
// the service gone from the broker.
enum class LineState { kIdle, kBusy, kDown, kOffline };
// "idle", "busy", "down", "offline": as the state payload's "link" says it.
std::string LineStateName(LineState state);

// {"machine":"press07","link":"busy","command":"c-1842",
//  "op":"SendProgramAndSetup","reason":null,"since":"2026-12-26T10:00:00Z"}
// A field that does not apply to the line's state is null: command and op
// unless busy, reason unless down (or offline by the last will).
struct StateEvent {
  std::string machine;
  LineState link = LineState::kIdle;
  std::optional<std::string> command;  // the running command's id
  std::optional<std::string> op;
  std::optional<std::string> reason;   // why the line is down
  UtcSeconds since = 0;
};
std::string StatePayload(const StateEvent& state);

// The broker's last will: the state offline, with the reason that the
// broker lost the connection. The broker publishes it as it was handed
// over for the connection (every reconnection hands over the same), so its
// `since` is when it was made, at the service's start, never when the
// connection was lost.
std::string LastWillPayload(const std::string& machine, UtcSeconds made = NowUtc());

// {"id","op","step","program","bytes","size","block","rate","eta_s"}
struct ProgressEvent {
  std::string id;
  std::string op;
  std::string step;     // e.g. "SENDING PART PROGRAM"
  std::string program;
  std::int64_t bytes = 0;
  std::int64_t size = 0;
  std::int64_t block = 0;
  std::int64_t rate = 0;               // bytes per second
  std::optional<std::int64_t> eta_s;   // null while unknown
};
std::string ProgressPayload(const ProgressEvent& progress);

// {"id","op","outcome","reason","messages":[{"code","text"}],
//  "programs":[{"name","outcome","path","bytes","sha256"}],"started","ended"}
// (started and ended null for a command that never ran; a message's code
// null when the library's error table has none, a program's path, bytes and
// sha256 null when it has no file; "text" after "sha256" for a program
// received with "include_text"): the object tessaly-dnc --json prints, from
// the same writer.
std::string ResultPayload(const CommandResult& result);
// The result as the host kit holds an export's, and back (a missing code is
// -1, a missing path "", missing bytes -1).
host::ExportResult AsExportResult(const CommandResult& result);
CommandResult AsCommandResult(const host::ExportResult& result);
ProgramResult AsProgramResult(const host::ProgramResult& program);

// The readers of the result and progress payloads, for a client that
// waits on a command: every documented field with its type (fields added
// later are passed over); nothing for any other text, and `why` says why.
std::optional<CommandResult> ParseResultPayload(std::string_view payload, std::string& why);
std::optional<ProgressEvent> ParseProgressPayload(std::string_view payload, std::string& why);

// {"programs":[{"name","number","comment","size"}],"count","remaining",
//  "memory","memory_feet","received"}
struct DirectoryProgram {
  std::string name;
  std::string number;
  std::string comment;
  std::int64_t size = 0;
};
struct DirectoryEvent {
  std::vector<DirectoryProgram> programs;
  std::int64_t count = 0;        // programs on the controller
  std::int64_t remaining = 0;    // programs it can still take
  std::int64_t memory = 0;       // memory remaining, characters
  std::int64_t memory_feet = 0;  // the same in feet of tape
  UtcSeconds received = 0;
};
std::string DirectoryPayload(const DirectoryEvent& directory);

}  // namespace tessaly::service
