/*
 * Binds each export's name to a function that unpacks text arguments, calls the library and gives
 * back its integer, or nothing for an export without one. A caller finds a command with FindExport
 * or walks ExportCommands, and has to pass CheckArguments before using `call`, because the table's
 * functions index the vector and convert numbers unchecked. The table is constant, so pointers and
 * spans into it stay valid for the whole run.
 */
#include "export_table.h"

#include <array>
#include <charconv>

#include "tessalydnc.h"

namespace tessaly::host {

namespace {

using Arguments = std::vector<std::string>;

// Gives the lambdas around void exports the return type std::optional<int> by deduction; a bare
// std::nullopt would deduce another type and not convert to `call`.
std::optional<int> Nothing() { return std::nullopt; }

// Relies on IsInt having accepted the text: by itself it gives 0 for text without a leading number
// and 12 for "12x".
int ToInt(const std::string& text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The number must use up the whole text and fit an int: "2" and "-1" pass, while "", "+2", " 2",
// "2x" and "99999999999" do not.
bool IsInt(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// `call`. An entry's argument count must cover every a[i] its lambda reads.
constexpr std::array kExports = {
    ExportCommand{"SendProgramAndSetup", "PROGRAM", 1, -1, true,
                  [](const Arguments& a) -> std::optional<int> {
                    return SendProgramAndSetup(a[0].c_str());
                  }},
    ExportCommand{"ReceiveProgramAndSetup", "", 0, -1, true,
                  [](const Arguments&) -> std::optional<int> { return ReceiveProgramAndSetup(); }},
    ExportCommand{"ReceiveDirectory", "", 0, -1, true,
                  [](const Arguments&) -> std::optional<int> { return ReceiveDirectory(nullptr); }},
    ExportCommand{"DeleteSingleProgramAndSetup", "", 0, -1, true,
                  [](const Arguments&) {
                    DeleteSingleProgramAndSetup();
                    return Nothing();
                  }},
    ExportCommand{"DeleteMutiProgramsAndSetup", "", 0, -1, true,
                  [](const Arguments&) {
                    DeleteMutiProgramsAndSetup();
                    return Nothing();
                  }},
    ExportCommand{"SendJobSchedule", "", 0, -1, true,
                  [](const Arguments&) {
                    SendJobSchedule();
                    return Nothing();
                  }},
    ExportCommand{"ReceiveJobSchedule", "", 0, -1, true,
                  [](const Arguments&) {
                    ReceiveJobSchedule();
                    return Nothing();
                  }},
    ExportCommand{"Mail", "", 0, -1, true,
                  [](const Arguments&) {
                    Mail();
                    return Nothing();
                  }},
    ExportCommand{"EditSetup", "PROGRAM", 1, -1, false,
                  [](const Arguments& a) {
                    EditSetup(a[0].c_str());
                    return Nothing();
                  }},
    ExportCommand{"EditJobSchedule", "", 0, -1, false,
                  [](const Arguments&) {
                    EditJobSchedule();
                    return Nothing();
                  }},
    ExportCommand{"RenameToVeldaii", "SOURCE NAME DRIVE", 3, 2, false,
                  [](const Arguments& a) {
                    // The 2 in this entry is the index of DRIVE, so CheckArguments has tested a[2]
                    // before ToInt converts it. The c_str() pointers last only as long as the
                    // caller's vector.
                    RenameToVeldaii(a[0].c_str(), a[1].c_str(), ToInt(a[2]));
                    return Nothing();
                  }},
    ExportCommand{"RenameFromVeldaii", "", 0, -1, false,
                  [](const Arguments&) {
                    RenameFromVeldaii();
                    return Nothing();
                  }},
    ExportCommand{"VeldaFrom", "", 0, -1, false,
                  [](const Arguments&) -> std::optional<int> { return VeldaFrom(); }},
    ExportCommand{"IsDirectoryExist", "PATH", 1, -1, false,
                  [](const Arguments& a) -> std::optional<int> {
                    return IsDirectoryExist(a[0].c_str());
                  }},
    ExportCommand{"CheckCommPort", "PORT", 1, -1, false,
                  [](const Arguments& a) -> std::optional<int> {
                    return CheckCommPort(a[0].c_str());
                  }},
};

}  // namespace

std::span<const ExportCommand> ExportCommands() { return kExports; }

const ExportCommand* FindExport(std::string_view name) {
  for (const ExportCommand& command : kExports) {
    // The match is exact, case included; an unknown name gives a null pointer, which the caller
    // must test.
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::optional<std::string> CheckArguments(const ExportCommand& command,
                                          std::span<const std::string> arguments) {
  // The count is tested first because the number test below indexes `arguments`. EditSetup without
  // arguments gives "EditSetup takes 1 argument: PROGRAM".
  if (static_cast<int>(arguments.size()) != command.argument_count) {
    std::string why = std::string(command.name) + " takes ";
    if (command.argument_count == 0) return why + "no arguments";
    return why + std::to_string(command.argument_count) +
           (command.argument_count == 1 ? " argument: " : " arguments: ") +
           std::string(command.arguments);
  }
  if (command.integer_argument >= 0 &&
      !IsInt(arguments[static_cast<std::size_t>(command.integer_argument)])) {
    return std::string(command.name) + ": " +
           arguments[static_cast<std::size_t>(command.integer_argument)] + " is not a number";
  }
  return std::nullopt;
}

}  // namespace tessaly::host
