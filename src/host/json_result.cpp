/*
 * Copies the library's record of an export, getter by getter, into an ExportResult, and prints
 * such a result as JSON. ReadExportResult fills the struct from the library, while SentProgram and
 * RefusedResult build their parts from what the host knows itself; ToJson then prints it from the
 * inside out. The small helpers join pieces that are JSON already, so raw text has to pass through
 * JsonString before it reaches Field. Outcomes turn into names and back by their position in one
 * table.
 */
#include "json_result.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "files.h"
#include "local_paths.h"
#include "sha256.h"
#include "tessalydnc.h"

namespace tessaly::host {

namespace {

// By the outcomes' values, which both types share.
constexpr std::array<std::string_view, 4> kOutcomeNames = {"completed", "failed", "cancelled",
                                                           "refused"};
// The table is indexed by these numbers, so a renumbered constant stops the build instead of
// putting a wrong name in a result.
static_assert(DNC_COMPLETED == 0 && DNC_FAILED == 1 && DNC_CANCELLED == 2 && DNC_REFUSED == 3);

// The match is exact, case included: "cancelled" is found at position 2 and gives 2, "Cancelled"
// gives nothing.
std::optional<int> OutcomeValueNamed(std::string_view name) {
  const auto found = std::find(kOutcomeNames.begin(), kOutcomeNames.end(), name);
  if (found == kOutcomeNames.end()) return std::nullopt;
  return static_cast<int>(found - kOutcomeNames.begin());
}

// The text a getter gives, whatever its length.
template <typename Getter>
std::string TextOf(Getter getter) {
  // Two calls: the first, without a buffer, only asks for the length. For a length of 5 the second
  // gets 6 bytes, and its own return value cuts the spare one off again.
  const int length = getter(nullptr, 0);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(getter(text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string Null() { return "null"; }

template <typename T, typename Show>
std::string OrNull(const std::optional<T>& value, Show show) {
  return value ? show(*value) : Null();
}

std::string Field(std::string_view name, const std::string& json) {
  return JsonString(name) + ": " + json;
}

std::string MessageJson(const MessageResult& message) {
  return "{" + Field("code", OrNull(message.code, [](int c) { return std::to_string(c); })) +
         ", " + Field("text", JsonString(message.text)) + "}";
}

std::string ProgramJson(const ProgramResult& program) {
  const auto string = [](const std::string& s) { return JsonString(s); };
  return "{" + Field("name", JsonString(program.name)) + ", " +
         Field("outcome", JsonString(OutcomeName(program.outcome))) + ", " +
         Field("path", OrNull(program.path, string)) + ", " +
         Field("bytes", OrNull(program.bytes, [](long long b) { return std::to_string(b); })) +
         ", " + Field("sha256", OrNull(program.sha256, string)) +
         (program.text ? ", " + Field("text", JsonString(*program.text)) : "") + "}";
}

template <typename Item, typename Show>
std::string Array(const std::vector<Item>& items, Show show) {
  std::string json = "[";
  for (std::size_t i = 0; i < items.size(); ++i) json += (i == 0 ? "" : ", ") + show(items[i]);
  return json + "]";
}

ProgramResult ProgramAt(int index) {
  ProgramResult program;
  program.name = TextOf([index](char* b, int s) { return DncResultProgramName(index, b, s); });
  // The library gives each program it began on one of its outcomes; none
  // counts as completed that is not said to be.
  program.outcome =
      ProgramOutcomeOf(DncResultProgramOutcome(index)).value_or(ProgramOutcome::kFailed);
  const std::string path =
      TextOf([index](char* b, int s) { return DncResultProgramPath(index, b, s); });
  // Without a path there is nothing to measure or hash; name and outcome are set by now, and the
  // other fields stay null.
  if (path.empty()) return program;
  program.path = path;
  // A negative count leaves `bytes` unset, so it prints as null and not as a number. The count is
  // the library's, whereas the digest below is taken from the file as it is now.
  if (const long long bytes = DncResultProgramBytes(index); bytes >= 0) program.bytes = bytes;
  program.sha256 = FileSha256(path);
  return program;
}

// The length of the UTF-8 sequence of two or more bytes that `text` starts
// with; 0 when it starts with none (ASCII, or a byte of another encoding).
std::size_t Utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  // 0xC0 and 0xC1 could only begin overlong forms and 0x80 to 0xBF only continue a sequence, so
  // they give 0. Leads above 0xF4 fall into the 3 branch and are turned away by the 0xEF test
  // below.
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                             : lead >= 0xE0                 ? 3
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                                                            : 0;
  // This has to come before text[1] is read: a lead byte at the very end of the text has no second
  // byte.
  if (length == 0 || text.size() < length || (length == 3 && lead > 0xEF)) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  // No overlong forms, no surrogates, nothing beyond U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  // Starts at the second byte again, because the test above bounds it for four leads only, and on
  // one side each.
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

// The value itself is the index, so `outcome` must be one of the four enumerators.
std::string_view OutcomeName(ExportOutcome outcome) {
  return kOutcomeNames[static_cast<std::size_t>(outcome)];
}

std::string_view OutcomeName(ProgramOutcome outcome) {
  return kOutcomeNames[static_cast<std::size_t>(outcome)];
}

std::optional<ExportOutcome> ExportOutcomeNamed(std::string_view name) {
  const std::optional<int> value = OutcomeValueNamed(name);
  return value ? ExportOutcomeOf(*value) : std::nullopt;
}

std::optional<ProgramOutcome> ProgramOutcomeNamed(std::string_view name) {
  const std::optional<int> value = OutcomeValueNamed(name);
  return value ? ProgramOutcomeOf(*value) : std::nullopt;
}

ExportResult ReadExportResult(std::string_view op) {
  ExportResult result;
  result.op = std::string(op);
  // A number the library never gives counts as failed, never as completed.
  result.outcome = ExportOutcomeOf(DncResultOutcome()).value_or(ExportOutcome::kFailed);
  result.reason = TextOf(DncResultReason);
  for (int i = 0; i < DncResultMessageCount(); ++i) {
    // A negative code means a message without a number and becomes null in the JSON.
    const int code = DncResultMessageCode(i);
    result.messages.push_back(
        {code < 0 ? std::nullopt : std::optional<int>(code),
         TextOf([i](char* b, int s) { return DncResultMessageText(i, b, s); })});
  }
  // Each program with a path has its file hashed here, so the time this takes grows with the size
  // of the files.
  for (int i = 0; i < DncResultProgramCount(); ++i) result.programs.push_back(ProgramAt(i));
  return result;
}

ProgramResult SentProgram(const LibraryFiles& files, const std::string& name,
                          ExportOutcome send) {
  ProgramResult program;
  program.name = name;
  program.outcome = ProgramOutcomeOf(send);
  // The drive map is applied to the finished path, so a drive letter in the configured directory
  // is resolved too; the result shows the mapped path.
  const std::string path = NativePath(ProgramPath(files, name));
  const std::optional<FileState> state = StateOf(path);
  // The send's outcome is kept even when the file cannot be read; only path, bytes and digest stay
  // null.
  if (!state) return program;
  program.path = path;
  program.bytes = static_cast<long long>(state->size);
  program.sha256 = FileSha256(path);
  return program;
}

// Messages and programs stay empty and print as [], not null.
ExportResult RefusedResult(std::string_view op, std::string reason) {
  ExportResult result;
  result.op = std::string(op);
  result.outcome = ExportOutcome::kRefused;
  result.reason = std::move(reason);
  return result;
}

std::string ToJson(const ExportResult& result) {
  const auto string = [](const std::string& s) { return JsonString(s); };
  // The separating commas belong to the optional parts: `id` ends with one and `times` begins with
  // one, so a result without a command leaves no stray comma.
  const std::string id = result.command ? Field("id", JsonString(result.command->id)) + ", " : "";
  const std::string times = result.command
                                ? ", " + Field("started", OrNull(result.command->started, string)) +
                                      ", " + Field("ended", OrNull(result.command->ended, string)) +
                                      (result.command->user
                                           ? ", " + Field("user", JsonString(*result.command->user))
                                           : "")
                                : "";
  return "{" + id + Field("op", JsonString(result.op)) + ", " +
         Field("outcome", JsonString(OutcomeName(result.outcome))) + ", " +
         Field("reason", JsonString(result.reason)) + ", " +
         Field("messages", Array(result.messages, MessageJson)) + ", " +
         Field("programs", Array(result.programs, ProgramJson)) + times + "}";
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (const std::size_t length = Utf8Length(text.substr(i)); length > 1) {
      json += text.substr(i, length);
      // The loop's own ++i takes the last step: a sequence of 3 adds 2 here.
      i += length - 1;
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

}  // namespace tessaly::host
