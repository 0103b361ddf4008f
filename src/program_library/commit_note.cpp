#include "program_library/commit_note.h"

#include <git2.h>

#include <array>
#include <utility>

namespace tessaly::program_library {

namespace {

using Member = std::string CommitNote::*;

constexpr std::array<std::pair<const char*, Member>, 6> kTrailers = {{
    {"Program", &CommitNote::program},
    {"Command-Id", &CommitNote::command_id},
    {"Op", &CommitNote::op},
    {"User", &CommitNote::user},
    {"Outcome", &CommitNote::outcome},
    {"Revision", &CommitNote::revision},
}};

// Without blank lines at either end.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The subject is one line: what follows a line break in it goes to the
// body, so nothing given as a subject can pose as a trailer.
std::pair<std::string, std::string> SubjectAndRest(const std::string& message) {
  const std::size_t end = message.find('\n');
  if (end == std::string::npos) return {Trimmed(message), {}};
  return {Trimmed(message.substr(0, end)), message.substr(end + 1)};
}

// A trailer's value on one line: a line break or other control character
// in it (a login name from the environment) becomes a space.
std::string OneLine(std::string value) {
  for (char& c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return value;
}

}  // namespace

std::string MessageOf(const CommitNote& note) {
  const auto [subject, spilled] = SubjectAndRest(note.subject);
  std::string message = subject + "\n";
  for (const std::string& part : {Trimmed(spilled), Trimmed(note.body)}) {
    if (!part.empty()) message += "\n" + part + "\n";
  }
  std::string trailers;
  for (const auto& [key, member] : kTrailers) {
    if (!(note.*member).empty()) trailers += std::string(key) + ": " + OneLine(note.*member) + "\n";
  }
  if (!trailers.empty()) message += "\n" + trailers;
  return message;
}

CommitNote NoteOf(const std::string& message) {
  CommitNote note;
  const auto [subject, rest] = SubjectAndRest(message);
  note.subject = subject;
  git_message_trailer_array trailers{};
  if (git_message_trailers(&trailers, message.c_str()) == 0) {
    for (std::size_t i = 0; i < trailers.count; ++i) {
      for (const auto& [key, member] : kTrailers) {
        if (std::string(trailers.trailers[i].key) == key) note.*member = trailers.trailers[i].value;
      }
    }
    // The trailers stand in the last paragraph; what is before them is the body.
    const std::size_t block = trailers.count > 0 ? rest.rfind("\n\n") : std::string::npos;
    note.body = Trimmed(block == std::string::npos ? (trailers.count > 0 ? "" : rest) : rest.substr(0, block));
  }
  git_message_trailer_array_free(&trailers);
  return note;
}

}  // namespace tessaly::program_library
