// What a commit of the program library says of itself: a subject naming
// the program and what happened to it, the free text of a release, and
// trailers git reads too (git log --format='%(trailers)'):
//
//   Sent O0042 to press07
//
//   Program: O0042
//   Command-Id: c-1842
//   Op: SendProgramAndSetup
//   User: paula
//   Outcome: completed
//
// A trailer without a value is left out.
#pragma once

#include <string>

namespace tessaly::program_library {

struct CommitNote {
  std::string subject;
  std::string body;  // free text between the subject and the trailers
  std::string program;
  std::string command_id;
  std::string op;
  std::string user;
  std::string outcome;
  std::string revision;  // the commit a sent version came from
  bool operator==(const CommitNote&) const = default;
};

std::string MessageOf(const CommitNote& note);
// The subject, body and trailers of a commit's message, as written by
// MessageOf or by a person with git (who may write no trailers at all).
CommitNote NoteOf(const std::string& message);

}  // namespace tessaly::program_library
