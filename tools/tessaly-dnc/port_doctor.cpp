/*
 * Lists the serial ports of a system tree, or examines one port and prints what was found. The
 * doctor runs the passive checks first; only if none is a problem, and the port can be reached
 * from here, does it open the port through the library and add the outcome as one more finding.
 * The exit status is then taken from the whole list, so a failed open counts like a failed check,
 * while notes alone still give 0.
 */
#include "port_doctor.h"

#include <algorithm>
#include <memory>

#include "answer_source.h"
#include "console_driver.h"
#include "console_text.h"
#include "doctor_user.h"
#include "network_checks.h"
#include "exit_report.h"
#include "port_checks.h"
#include "platform/network_port.h"
#include "platform/serial_port.h"
#include "tessalydnc.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

using Level = Finding::Level;

// Each tag is nine columns wide, so the texts line up, with the advice arrow beneath them.
std::string Tag(Level level) {
  switch (level) {
    case Level::kOk: return "ok       ";
    case Level::kNote: return "note     ";
    case Level::kProblem: return "PROBLEM  ";
  }
  return {};
}

void SayFinding(const Finding& finding) {
  Say(Tag(finding.level) + Printable(finding.text));
  if (!finding.advice.empty()) Say("         -> " + Printable(finding.advice));
}

std::string ParityName(platform::Parity parity) {
  switch (parity) {
    case platform::Parity::kOdd: return "odd parity";
    case platform::Parity::kEven: return "even parity";
    case platform::Parity::kNone: break;
  }
  // Reached through the break for kNone, and for a value outside the enumeration.
  return "no parity";
}

// Gives, for example, "9600 baud, 7 data bits, even parity, 2 stop bits"; a single stop bit drops
// the "s".
std::string SettingsText(const platform::LineSettings& settings) {
  return std::to_string(settings.baud) + " baud, " + std::to_string(settings.byte_size) +
         " data bits, " + ParityName(settings.parity) + ", " + std::to_string(settings.stop_bits) +
         " stop bit" + (settings.stop_bits == 1 ? "" : "s");
}

// The line settings an open left: a device keeps them after the close; a
// network port carries none of its own.
std::string SettingsLeft(const std::string& port, const std::string& device) {
  // Flattens two layers: a missing outer value and an empty inner one both lead on to the device
  // below.
  if (const auto address = platform::ParseNetworkName(port).value_or(std::nullopt)) {
    return address->rfc2217 ? "the server set its line through the COM-PORT option"
                            : "a raw TCP port keeps the line settings of the device server's "
                              "own configuration";
  }
  // A second open, just to read the settings. If it fails, the empty text makes the caller leave
  // the settings out; the port still counts as opened.
  const platform::OpenedPort line = platform::OpenSerialPort(device);
  if (!line) return {};
  const platform::PortResult<platform::LineSettings> settings = line.value()->GetSettings();
  return settings ? SettingsText(settings.value()) : std::string();
}

// Opens the port as a host does with fOpenComm, closes it, and tells the
// settings it left on the line.
Finding OpenAsTheLibrary(const HostOptions& options, const std::string& port,
                         const std::string& device) {
  AnswerSource nobody({}, false);
  ExitReport report;
  ConsoleDriver driver(nobody, report, {});
  const LineCodes& codes = options.line;
  // 1 is the one value taken as success.
  if (fOpenComm(port.c_str(), codes.baud, codes.byte_size, codes.parity, codes.stop_bits) != 1) {
    const std::string reason = DncPortError();
    return {Level::kProblem, "fOpenComm could not open " + port + ": " + reason,
            OpenFailureAdvice(port)};
  }
  // Closed before the settings are read, because reading them opens the same device again.
  fCloseComm();
  const std::string settings = SettingsLeft(port, device);
  return {Level::kOk, "fOpenComm opened " + port + (settings.empty() ? "" : ": " + settings), ""};
}

bool AnyProblem(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.level == Level::kProblem;
  });
}

// A device is looked at in the system tree, for the user that would open
// it; a device server over the network, whatever the tree.
std::vector<Finding> Checks(const HostOptions& options, const platform::SystemTree& tree,
                            const std::string& port) {
  // Returns before a user is chosen, as file permissions play no part for a port on the network.
  if (platform::IsNetworkName(port)) return CheckNetworkPort(port);
  const DoctorUser user = ChooseDoctorUser(options);
  std::vector<Finding> findings;
  if (user.said) findings.push_back(*user.said);
  // With no opener there is nobody whose permission could be checked, so the result is at most
  // what the choice of user had to say.
  if (!user.opener) return findings;
  // The current identity decides which holders can be seen; the chosen opener decides whose access
  // is judged.
  for (Finding& finding : CheckPort(tree, platform::SystemTree::DeviceFor(port),
                                    platform::CurrentIdentity(), *user.opener)) {
    findings.push_back(std::move(finding));
  }
  if (options.system_root != "/") {
    // As a note it tells why the open is missing without changing the exit status.
    findings.push_back(
        {Level::kNote, "not opened: " + options.system_root + " is not this machine", ""});
  }
  return findings;
}

int RunDoctor(const HostOptions& options, const platform::SystemTree& tree) {
  // With a machine file the port comes from its settings; otherwise it is the first argument, so
  // there must be at least one by now.
  const std::string& port =
      options.machine_file.empty() ? options.arguments.front() : options.port;
  const bool network = platform::IsNetworkName(port);
  // A network name stays as it is, so it equals the port and the heading shows no second name.
  const std::string device = network ? port : tree.Resolve(platform::SystemTree::DeviceFor(port));
  Say("doctor " + Printable(port) + (device == port ? "" : " (" + Printable(device) + ")"));
  std::vector<Finding> findings = Checks(options, tree, port);
  const bool opens_here = network || options.system_root == "/";
  // A problem already found explains the failure, so the open is skipped. A network port is tried
  // whatever the system root, since it does not depend on the tree.
  if (opens_here && !AnyProblem(findings)) {
    findings.push_back(OpenAsTheLibrary(options, port, device));
  }
  for (const Finding& finding : findings) SayFinding(finding);
  return AnyProblem(findings) ? 1 : 0;
}

// Returns 0 even when no port is found: an empty list is an answer, not a failure.
int RunPorts(const platform::SystemTree& tree) {
  const std::vector<platform::PortFacts> ports = tree.Ports();
  if (ports.empty()) Say("no serial ports found");
  for (const platform::PortFacts& facts : ports) {
    std::string line = facts.device;
    if (!facts.by_id.empty()) line += "  " + facts.by_id;
    if (!facts.driver.empty()) line += "  driver " + facts.driver;
    if (!facts.usb_vendor.empty()) line += "  USB " + facts.usb_vendor + ":" + facts.usb_product;
    std::string holders;
    for (const platform::Holder& holder : facts.holders) {
      holders += (holders.empty() ? "" : ", ") + HolderText(holder);
    }
    // "free" means that no holder is listed; lock files and ModemManager are left to the doctor.
    line += holders.empty() ? "  free" : "  held by " + holders;
    Say(Printable(line));
  }
  return 0;
}

}  // namespace

int RunPortTool(const HostOptions& options) {
  const platform::SystemTree tree(options.system_root);
  // Whatever is not the ports command goes to the doctor, so the caller must pass only these two.
  return options.command == kPortsCommand ? RunPorts(tree) : RunDoctor(options, tree);
}

}  // namespace tessaly::host
