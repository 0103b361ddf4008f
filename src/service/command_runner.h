// Runs one command on the library: the program text it carries written
// first, then its export (two for a schedule written and sent), with every
// dialog answered from its fields, and the result read from the library's
// record of the export, never from a message's text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "library_files.h"
#include "service/command.h"
#include "service/command_desk.h"
#include "service/payloads.h"
#include "service/progress_meter.h"
#include "service/result.h"

namespace tessaly::service {

class CommandDriver;

class CommandRunner final : public CommandRunning {
 public:
  struct Hooks {
    // While an export runs: at each event but a change shown (the service's
    // descriptors, idle events every idle_ms).
    std::function<void()> on_event;
    std::function<void(const ProgressEvent&)> on_progress;
    std::function<void(const DirectoryEvent&)> on_directory;
    std::function<std::int64_t()> now_ms;  // monotonic, for the progress figures
    std::int64_t idle_ms = 0;  // the idle events' interval; 0 for none
  };

  CommandRunner(host::LibraryFiles files, Hooks hooks);

  // Runs `command` to its end: the library's outcome, with what the command
  // did not answer in the reason.
  CommandResult Run(const Command& command) override;
  // Presses Cancel in the command that runs now (from on_event).
  void Cancel() override;

 private:
  // Why the command cannot start; "" when it can.
  std::string Prepare(const Command& command) const;
  CommandResult Call(const Command& command);
  void AddSentProgram(const Command& command, CommandResult& result) const;
  std::optional<std::int64_t> ListedSize(const std::string& name) const;

  host::LibraryFiles files_;
  Hooks hooks_;
  CommandDriver* driver_ = nullptr;
  // The sizes the last directory gave, for a receive's progress.
  std::map<std::string, std::int64_t> listed_;
};

// Writes `text` as `program`'s file in the program directory; "" when it
// went, else why not.
std::string WriteProgramText(const host::LibraryFiles& files, const std::string& program,
                             const std::string& text);

// What `body` gives for `command`, with the command's id, op and user, and
// the times it began and ended.
CommandResult Stamped(const Command& command, const std::function<CommandResult()>& body);

// The reason a result gives for what the command did not answer (a
// question answered safely, a dialog cancelled) or what did not fit, the
// library's own reason when the export failed; for a command that a
// question answered No from its fields ended (`declined`), that question
// and the field rather than the library's "cancelled by the user".
void NoteUnanswered(CommandResult& result, const std::vector<std::string>& unanswered,
                    const std::vector<std::string>& declined, const std::string& problem);

}  // namespace tessaly::service
