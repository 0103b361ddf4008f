// A command from the cmd topic, checked and typed:
//   {"id":"c-1842","op":"SendProgramAndSetup","program":"O0042","text":"..."}
// Each op has its own fields; a payload that is not one of these is refused
// with the reason, before anything reaches the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaly::service {

enum class Op {
  kSendProgramAndSetup,
  kReceiveDirectory,
  kReceiveProgramAndSetup,
  kDeleteSingleProgramAndSetup,
  kDeleteMutiProgramsAndSetup,
  kSendJobSchedule,
  kReceiveJobSchedule,
  kWriteJobSchedule,
  kMail,
};

// The export's name, e.g. "SendProgramAndSetup".
std::string_view OpName(Op op);
std::optional<Op> OpNamed(std::string_view name);

struct SendProgramFields {
  std::string program;
  std::optional<std::string> text;  // written whole into the program directory first
  bool operator==(const SendProgramFields&) const = default;
};
struct ReceiveDirectoryFields {
  bool operator==(const ReceiveDirectoryFields&) const = default;
};
struct ReceiveProgramsFields {
  bool all = false;                   // "programs":"all"
  std::vector<std::string> programs;  // otherwise, by name
  bool replace = false;               // whether an existing file may be replaced
  bool include_text = false;
  bool operator==(const ReceiveProgramsFields&) const = default;
};
struct DeleteProgramFields {
  int number = 0;  // 0 to 9999: O0000 to O9999
  bool operator==(const DeleteProgramFields&) const = default;
};
struct DeleteProgramsFields {
  std::vector<std::string> programs;
  bool operator==(const DeleteProgramsFields&) const = default;
};
struct SendJobFields {
  int job = 0;  // 0 to 9999: the schedule J0000.SKD to J9999.SKD
  bool operator==(const SendJobFields&) const = default;
};
struct ReceiveJobFields {
  bool replace = false;
  bool operator==(const ReceiveJobFields&) const = default;
};
// One job as the job entry editor takes it.
struct JobEntryFields {
  int slot = 1;      // 1 to 18
  int program = 0;   // program number 0 to 9999; 0 clears the job
  int priority = 0;  // 0 to 9
  int sheets = 0;    // 0 to 9999
  bool stop = false;
  int hours = 0;    // 0 to 99
  int minutes = 0;  // 0 to 59
  int seconds = 0;  // 0 to 59
  bool operator==(const JobEntryFields&) const = default;
};
struct WriteJobFields {
  int job = 0;
  std::vector<JobEntryFields> entries;  // each slot at most once
  bool send = false;                    // send the schedule once written
  bool operator==(const WriteJobFields&) const = default;
};
struct MailFields {
  std::string from;     // 1 to 79 characters each
  std::string to;
  std::string subject;
  std::string message;  // 1 to 1027 characters
  bool operator==(const MailFields&) const = default;
};

using CommandFields =
    std::variant<SendProgramFields, ReceiveDirectoryFields, ReceiveProgramsFields,
                 DeleteProgramFields, DeleteProgramsFields, SendJobFields, ReceiveJobFields,
                 WriteJobFields, MailFields>;

struct Command {
  std::string id;
  Op op = Op::kReceiveDirectory;
  CommandFields fields;
  std::string user{};  // who sent it, as the sender names them ("user"); empty when not said
  bool operator==(const Command&) const = default;
};

struct ParsedCommand {
  std::optional<Command> command;  // nothing when refused
  std::string id;                  // the id, when the payload had a sound one
  std::string op;                  // the op as given, when it had one
  std::string reason;              // why it was refused
};

inline constexpr std::size_t kLargestCommand = 4 * 1024 * 1024;
// Why a command of `size` bytes, over kLargestCommand, is refused.
std::string OversizeReason(std::size_t size);

ParsedCommand ParseCommand(std::string_view payload);

// The id of a cancel payload {"id":"c-1842"}; nothing when it has none, and
// `reason` says why.
std::optional<std::string> ParseCancel(std::string_view payload, std::string& reason);

}  // namespace tessaly::service
