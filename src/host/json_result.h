// An export's result as one JSON object, for scripts that parse no text:
//   {"op": "ReceiveProgramAndSetup", "outcome": "failed", "reason": "...",
//    "messages": [{"code": 34, "text": "Data Not Received"}],
//    "programs": [{"name": "O0001", "outcome": "completed",
//                  "path": "parts/O0001", "bytes": 12, "sha256": "..."}]}
// A message without a number, and a program without a file, carry null.
// The service publishes the same object for a command, with the command's
// id in front and its start and end behind:
//   {"id": "c-1842", "op": ..., "programs": [...],
//    "started": "2026-12-26T10:00:00Z", "ended": "2026-12-26T10:00:05Z",
//    "user": "alice"}   (the user only when the command named one)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library_files.h"
#include "tessalydnc_outcome.hpp"

namespace tessaly::host {

struct MessageResult {
  std::optional<int> code;
  std::string text;
};

struct ProgramResult {
  std::string name;
  ProgramOutcome outcome = ProgramOutcome::kFailed;
  std::optional<std::string> path;
  std::optional<long long> bytes;
  std::optional<std::string> sha256;
  // The file's text, when the service's command asked for it; no "text"
  // field when none.
  std::optional<std::string> text{};
};

// The command of the service that ran the export.
struct CommandFrame {
  std::string id;
  std::optional<std::string> started;  // null for a command that never ran
  std::optional<std::string> ended;
  // Who sent the command, when it said ("user", last); no field otherwise.
  std::optional<std::string> user{};
};

struct ExportResult {
  std::optional<CommandFrame> command;  // none for the terminal host
  std::string op;
  ExportOutcome outcome = ExportOutcome::kFailed;
  std::string reason;
  std::vector<MessageResult> messages;
  std::vector<ProgramResult> programs;
};

// What the library's record says of the export `op` that just returned,
// each program's file with its digest.
ExportResult ReadExportResult(std::string_view op);
// A refusal of the host itself, before the export ran.
ExportResult RefusedResult(std::string_view op, std::string reason);
// The one program a send names, with the send's outcome: the file it went
// from, on this machine, with its size and digest; path, bytes and digest
// null when there is no such file.
ProgramResult SentProgram(const LibraryFiles& files, const std::string& name,
                          ExportOutcome send);

// "completed", "failed", "cancelled", "refused": an outcome as results,
// payloads and the journal name it.
std::string_view OutcomeName(ExportOutcome outcome);
std::string_view OutcomeName(ProgramOutcome outcome);
// The outcome of that name; nothing for any other text.
std::optional<ExportOutcome> ExportOutcomeNamed(std::string_view name);
std::optional<ProgramOutcome> ProgramOutcomeNamed(std::string_view name);

std::string ToJson(const ExportResult& result);
// `text` as a JSON string: quoted, with escapes; UTF-8 stays as it is, and
// any other byte from 0x80 up stands for the character of that number (a
// controller's Latin-1), so any text gives valid JSON.
std::string JsonString(std::string_view text);

}  // namespace tessaly::host
