#include "port_checks.h"

#include <algorithm>

namespace tessaly::host {

std::string HolderText(const platform::Holder& holder) {
  return "process " + std::to_string(holder.pid) +
         (holder.program.empty() ? "" : " (" + holder.program + ")");
}

namespace {

using Level = Finding::Level;

bool ModemManagerProbes(const std::string& device) {
  return device.find("ttyUSB") != std::string::npos || device.find("ttyACM") != std::string::npos;
}

void CheckAccess(const platform::DeviceAccess& access, const std::string& device,
                 const platform::Identity& who, std::vector<Finding>& findings) {
  const std::string seen = device + " (" + access.mode + ", group " + access.group + ")";
  if (access.allowed) {
    findings.push_back({Level::kOk, who.user + " may read and write " + seen, ""});
    return;
  }
  if (!access.group_may) {
    findings.push_back({Level::kProblem,
                        "permission denied: " + seen + " is open to its owner " + access.owner +
                            " only",
                        "let group dialout use it with a udev rule such as KERNEL==\"" +
                            device.substr(device.rfind('/') + 1) +
                            "\", GROUP=\"dialout\", MODE=\"0660\", then join the group"});
    return;
  }
  findings.push_back(
      {Level::kProblem,
       "permission denied: " + seen + " is not open to " + who.user + ", who is not in group " +
           access.group,
       "join the group: sudo usermod -aG " + access.group + " " + who.user +
           ", then log out and in again"});
}

// A process that only has the port open (socat keeps both ends of the pty
// it makes) is noted; one that holds it for itself is the problem.
void CheckHolders(const platform::SystemTree& tree, const platform::PortFacts& facts,
                  std::vector<Finding>& findings) {
  const bool held = tree.HeldExclusively(facts.device);
  if (held && facts.holders.empty()) {
    findings.push_back({Level::kProblem, "held by another process, which the system does not name",
                        "close the program that uses the port"});
  } else if (!held && facts.holders.empty()) {
    findings.push_back({Level::kOk, "no other process holds it", ""});
  }
  // With a flock taken, its taker is the holder; TIOCEXCL names nobody.
  const auto locks = [&facts](const platform::Holder& holder) {
    return facts.lockers.empty() || std::find(facts.lockers.begin(), facts.lockers.end(),
                                              holder.pid) != facts.lockers.end();
  };
  for (const platform::Holder& holder : facts.holders) {
    if (held && locks(holder)) {
      findings.push_back({Level::kProblem, "held by " + HolderText(holder),
                          "close that program, or stop it: kill " + std::to_string(holder.pid)});
    } else {
      findings.push_back(
          {Level::kNote, "also open in " + HolderText(holder) + ", which does not lock it", ""});
    }
  }
}

void CheckLock(const platform::SystemTree& tree, const std::string& device,
               std::vector<Finding>& findings) {
  const std::optional<platform::SystemTree::Lock> lock = tree.LockOf(device);
  if (!lock) {
    findings.push_back({Level::kOk, "no lock file", ""});
  } else if (lock->live) {
    findings.push_back({Level::kProblem,
                        "the lock file " + lock->path + " names process " +
                            std::to_string(lock->pid) + ", which is running",
                        "that process uses the port: close it"});
  } else {
    findings.push_back({Level::kNote,
                        "the lock file " + lock->path + " names process " +
                            std::to_string(lock->pid) + ", which is gone",
                        "the lock is stale; remove it: sudo rm " + lock->path});
  }
}

void CheckModemManager(const platform::SystemTree& tree, const platform::PortFacts& facts,
                       std::vector<Finding>& findings) {
  const std::vector<platform::Holder> running = tree.Running("ModemManager");
  if (running.empty()) {
    findings.push_back({Level::kOk, "ModemManager is not running", ""});
    return;
  }
  const std::string name = facts.device.substr(facts.device.rfind('/') + 1);
  const std::string match = facts.usb_vendor.empty()
                                ? "KERNEL==\"" + name + "\""
                                : "ATTRS{idVendor}==\"" + facts.usb_vendor +
                                      "\", ATTRS{idProduct}==\"" + facts.usb_product + "\"";
  findings.push_back(
      {ModemManagerProbes(facts.device) ? Level::kProblem : Level::kNote,
       "ModemManager is running (" + HolderText(running.front()) +
           "): it probes new ttyUSB and ttyACM ports and writes to them",
       "stop it (sudo systemctl disable --now ModemManager), or keep it off this port with a "
       "udev rule: " + match + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\""});
}

void CheckLatency(const platform::SystemTree& tree, const platform::PortFacts& facts,
                  std::vector<Finding>& findings) {
  if (facts.driver != "ftdi_sio") return;
  const std::optional<int> latency = tree.LatencyTimerMs(facts.device);
  if (!latency) return;
  const std::string name = facts.device.substr(facts.device.rfind('/') + 1);
  if (*latency <= 1) {
    findings.push_back({Level::kOk, "the FTDI latency timer is " + std::to_string(*latency) + " ms",
                        ""});
    return;
  }
  findings.push_back(
      {Level::kProblem,
       "the FTDI latency timer is " + std::to_string(*latency) +
           " ms: each reply from the controller can wait that long",
       "lower it to 1 ms: echo 1 | sudo tee /sys/bus/usb-serial/devices/" + name +
           "/latency_timer; for good, a udev rule such as ACTION==\"add\", "
           "SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\" in "
           "/etc/udev/rules.d/99-ftdi-latency.rules"});
}

}  // namespace

std::vector<Finding> CheckPort(const platform::SystemTree& tree, const std::string& device,
                               const platform::Identity& who) {
  std::vector<Finding> findings;
  const platform::DeviceAccess access = tree.Access(device, who);
  if (!access.exists) {
    findings.push_back({Level::kProblem, device + ": no such device",
                        "check the cable and the adapter; tessaly-dnc ports lists the serial "
                        "ports of this machine"});
    return findings;
  }
  CheckAccess(access, device, who, findings);
  const platform::PortFacts facts = tree.Describe(device);
  CheckHolders(tree, facts, findings);
  CheckLock(tree, device, findings);
  CheckModemManager(tree, facts, findings);
  CheckLatency(tree, facts, findings);
  return findings;
}

std::vector<std::string> PortProblems(const std::string& port) {
  const platform::SystemTree machine("/");
  std::vector<std::string> problems;
  for (const Finding& finding :
       CheckPort(machine, platform::SystemTree::DeviceFor(port), platform::CurrentIdentity())) {
    if (finding.level != Level::kProblem) continue;
    problems.push_back(finding.text + "; " + finding.advice);
  }
  return problems;
}

}  // namespace tessaly::host
