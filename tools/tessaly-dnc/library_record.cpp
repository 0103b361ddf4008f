/*
 * Puts the outcome of a finished send or receive into version control: RecordTransfers opens the
 * machine's library once, then walks the result's programs and writes each commit back into its
 * entry. Failures here are only reported, so the export's own result stands.
 */
#include "library_record.h"

#include "console_text.h"
#include "login_user.h"
#include "program_library/program_files.h"
#include "remote_command.h"
#include "terminal.h"

namespace tessaly::host {

namespace lib = program_library;

void RecordTransfers(const HostOptions& options, ExportResult& result) {
  const bool sent = options.command == "SendProgramAndSetup";
  if (options.library.empty() || (!sent && options.command != "ReceiveProgramAndSetup")) return;
  std::string error;
  const auto library = lib::ProgramLibrary::Open(options.library, options.machine, "tessaly-dnc", error);
  if (library == nullptr) {
    SayError("tessaly-dnc: the program library: " + Printable(error));
    return;
  }
  // The run is one command: its commits share an id, as a service's do.
  const std::string id = FreshCommandId();
  for (ProgramResult& program : result.programs) {
    // A completed program without a path is passed over too.
    if (program.outcome != ProgramOutcome::kCompleted || !program.path) continue;
    const lib::ChangeFacts facts{program.name, id, options.command, LoginUser()};
    const std::optional<std::string> commit = lib::CommitProgramFiles(
        *library, FilesOf(options), sent ? lib::Change::kSent : lib::Change::kReceived, facts, error);
    if (commit) {
      program.commit = *commit;
    } else {
      // A refusal does not end the loop: the programs after it still get their commits.
      SayError("tessaly-dnc: the program library did not take " + Printable(program.name) + ": " +
               Printable(error));
    }
  }
}

}  // namespace tessaly::host
