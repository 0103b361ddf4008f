// The program library's part in running a command, around the runner that
// uses the line: each program sent or received whole is committed on the
// machine's branch; a send of a library version writes that version into
// the program directory first; a release commits the program directory's
// files on main without the line; a compare receives into a scratch
// directory of its own (never the program directory), compares each
// program with its released version and commits what changed at the
// controller. A program that did not go or come whole commits nothing, and
// neither does a compare that was cancelled.
#pragma once

#include <memory>
#include <string>

#include "program_library/program_library.h"
#include "service/command.h"
#include "service/command_desk.h"
#include "service/machine_config.h"
#include "service/result.h"

namespace tessaly::service {

class LibraryRunner final : public CommandRunning {
 public:
  // `library` is null for a machine that has none: then a release, a
  // compare or a send of a revision is refused, and the rest runs as ever.
  LibraryRunner(CommandRunning& line, MachineConfig machine,
                std::unique_ptr<program_library::ProgramLibrary> library);

  CommandResult Run(const Command& command) override;
  void Cancel() override { line_.Cancel(); }

 private:
  CommandResult Send(const Command& command, const SendProgramFields& send);
  CommandResult Release(const Command& command, const ReleaseFields& release);
  CommandResult Compare(const Command& command, const CompareFields& compare);
  void CompareReceived(const Command& command, const CompareFields& compare, const std::string& scratch,
                       CommandResult& result);
  // The programs of a send or receive that went or came whole, committed.
  void Record(const Command& command, CommandResult& result);
  program_library::ChangeFacts FactsOf(const Command& command, const std::string& program) const;

  CommandRunning& line_;
  MachineConfig machine_;
  std::unique_ptr<program_library::ProgramLibrary> library_;
};

// The reason a result gives for a library that would not take a commit,
// added to the reason it had.
void NoteLibraryFault(CommandResult& result, const std::string& program, const std::string& why);

}  // namespace tessaly::service
