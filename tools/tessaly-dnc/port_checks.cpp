/*
 * Turns what the system tree reports about one serial device into findings, each with a level, a
 * sentence and, where something can be done, advice. The full check resolves the name and asks for
 * access first; a missing device ends it there, otherwise access, holders, lock file, ModemManager
 * and FTDI latency add to one shared vector in that order. Two identities run through it: `who`
 * runs the checks and limits which open files can be seen, while the opener is the one whose
 * permission is judged. The list for a port that did not open keeps just the problems of these
 * same checks.
 */
#include "port_checks.h"

#include <algorithm>

#include "network_checks.h"
#include "platform/network_port.h"
#include "service_unit.h"

namespace tessaly::host {

std::string HolderText(const platform::Holder& holder) {
  return "process " + std::to_string(holder.pid) +
         (holder.program.empty() ? "" : " (" + holder.program + ")");
}

namespace {

using Level = Finding::Level;

// Looks for the kernel's name in the path, so it needs the resolved device: /dev/ttyUSB0 matches,
// while a link under /dev/serial/by-id need not.
bool ModemManagerProbes(const std::string& device) {
  return device.find("ttyUSB") != std::string::npos || device.find("ttyACM") != std::string::npos;
}

bool IsPseudoTerminal(const std::string& device) { return device.starts_with("/dev/pts/"); }

// What a udev rule knows the port by: a USB adapter by its identity, which
// it keeps in any socket; another device by its kernel name.
std::string UdevMatch(const platform::PortFacts& facts) {
  if (facts.usb_vendor.empty()) {
    // "/dev/ttyS0" gives "ttyS0". Without a slash, rfind returns npos, adding 1 wraps to 0, and
    // the whole name is kept.
    return "KERNEL==\"" + facts.device.substr(facts.device.rfind('/') + 1) + "\"";
  }
  std::string match = "ATTRS{idVendor}==\"" + facts.usb_vendor + "\", ATTRS{idProduct}==\"" +
                      facts.usb_product + "\"";
  // Without a serial number the rule matches every adapter of the same vendor and product, not
  // just this one.
  if (!facts.usb_serial.empty()) match += ", ATTRS{serial}==\"" + facts.usb_serial + "\"";
  return match;
}

// For a device whose group has no access: joining a group changes nothing until the device is
// given to that group, so both answers put that step first.
std::string OwnerOnlyAdvice(const platform::PortFacts& facts) {
  // udev makes no pseudo-terminals: the program that made one decides.
  if (IsPseudoTerminal(facts.device)) {
    return "a pseudo-terminal belongs to the program that made it: have it give the port to "
           "group dialout (socat: pty,group-late=dialout,perm-late=0660), then join the group";
  }
  return "let group dialout use it with a udev rule such as SUBSYSTEM==\"tty\", " +
         UdevMatch(facts) + ", GROUP=\"dialout\", MODE=\"0660\", then join the group";
}

void CheckAccess(const platform::DeviceAccess& access, const platform::PortFacts& facts,
                 const Opener& opener, std::vector<Finding>& findings) {
  // The user whose access was asked for, who need not be the one running the checks.
  const platform::Identity& who = opener.identity;
  const std::string seen = facts.device + " (" + access.mode + ", group " + access.group + ")";
  if (access.allowed) {
    findings.push_back({Level::kOk, who.user + " may read and write " + seen, ""});
    return;
  }
  // Must come before the group advice: with the group shut out, membership would not help. Past
  // this branch the group has access, so membership is what the user lacks.
  if (!access.group_may) {
    findings.push_back({Level::kProblem,
                        "permission denied: " + seen + " is open to its owner " + access.owner +
                            " only",
                        OwnerOnlyAdvice(facts)});
    return;
  }
  findings.push_back(
      {Level::kProblem,
       "permission denied: " + seen + " is not open to " + who.user + ", who is not in group " +
           access.group,
       "join the group: sudo usermod -aG " + access.group + " " + who.user + ", then " +
           opener.after_joining});
}

// Who holds the port, and what makes them let go: a systemd service is
// stopped through systemd; another process, as `otherwise` says.
struct Stopping {
  std::string holder;  // " of the unit tessaly-dncd@press07.service", or nothing
  std::string advice;
};

// `otherwise` is dropped when the process belongs to a unit, since systemd may restart a service
// whose process is merely killed. Without a unit the holder text is empty and the caller's
// sentence closes up around it.
Stopping StoppingOf(const platform::SystemTree& tree, int pid, std::string otherwise) {
  const std::optional<ServiceUnit> unit = UnitOfProcess(tree, pid);
  if (!unit) return {"", std::move(otherwise)};
  return {" of the unit " + unit->name, "stop the unit: " + StopCommand(*unit)};
}

std::string ProcessCount(int count) {
  return std::to_string(count) + (count == 1 ? " process" : " processes");
}

// A process that only has the port open (socat keeps both ends of the pty
// it makes) is noted; one that holds it for itself is the problem. Whoever
// is not root sees the open files of its own processes only, so it cannot
// tell who else has the port open.
void CheckHolders(const platform::SystemTree& tree, const platform::PortFacts& facts,
                  const platform::Identity& who, std::vector<Finding>& findings) {
  // Asked of the device itself, apart from the list of holders, so it can be true while that list
  // is empty.
  const bool held = tree.HeldExclusively(facts.device);
  const std::string as_root = "sudo tessaly-dnc doctor " + facts.device;
  if (held && facts.holders.empty()) {
    // With nothing unseen, root would see no more than `who` does, so the advice to run again as
    // root is left out.
    findings.push_back({Level::kProblem, "held by another process, which the system does not name",
                        facts.unseen == 0 ? "close the program that uses the port"
                                          : "close the program that uses the port; to see which "
                                            "it is, run " + as_root});
  } else if (!held && facts.unseen > 0) {
    // Tested before the all-clear below, so "no other process holds it" is said only when no
    // process was left unseen. Holders that were seen are still listed by the loop.
    findings.push_back({Level::kNote,
                        "cannot tell whether another process has it open: " + who.user +
                            " may not look at the open files of " + ProcessCount(facts.unseen),
                        "to see them all, run " + as_root});
  } else if (!held && facts.holders.empty()) {
    findings.push_back({Level::kOk, "no other process holds it", ""});
  }
  // With a flock taken, its taker is the holder; TIOCEXCL names nobody.
  const auto locks = [&facts](const platform::Holder& holder) {
    // With holders 10 and 20 and a flock taken by 20, process 20 is the problem and 10 a note.
    // With no flock known, each holder counts as a possible one.
    return facts.lockers.empty() || std::find(facts.lockers.begin(), facts.lockers.end(),
                                              holder.pid) != facts.lockers.end();
  };
  for (const platform::Holder& holder : facts.holders) {
    // When the port is not held exclusively, every holder ends up as a note, whatever the lockers
    // say.
    if (held && locks(holder)) {
      const Stopping stopping = StoppingOf(
          tree, holder.pid, "close that program, or stop it: kill " + std::to_string(holder.pid));
      findings.push_back(
          {Level::kProblem, "held by " + HolderText(holder) + stopping.holder, stopping.advice});
    } else {
      findings.push_back(
          {Level::kNote, "also open in " + HolderText(holder) + ", which does not lock it", ""});
    }
  }
}

// Judges the lock file apart from the open files: a port that no process holds can still be
// claimed by a lock file.
void CheckLock(const platform::SystemTree& tree, const std::string& device,
               std::vector<Finding>& findings) {
  const std::optional<platform::SystemTree::Lock> lock = tree.LockOf(device);
  if (!lock) {
    findings.push_back({Level::kOk, "no lock file", ""});
  } else if (lock->live && lock->pid == 0) {
    // Process 0 stands for no owner, so this case is taken out before the next one looks for the
    // unit of a real process.
    findings.push_back({Level::kProblem,
                        "the lock file " + lock->path + " is not a file, and names nobody",
                        "remove it: sudo rm " + lock->path});
  } else if (lock->live) {
    const Stopping stopping = StoppingOf(tree, lock->pid, "that process uses the port: close it");
    findings.push_back({Level::kProblem,
                        "the lock file " + lock->path + " names process " +
                            std::to_string(lock->pid) + stopping.holder + ", which is running",
                        stopping.advice});
  } else {
    // A note, not a problem: a stale lock alone leaves the doctor free to go on to its trial open.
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
  // The port's name sets the level: /dev/ttyUSB0 makes this a problem, /dev/ttyS0 a note. If
  // several processes run, the first one is named.
  findings.push_back(
      {ModemManagerProbes(facts.device) ? Level::kProblem : Level::kNote,
       "ModemManager is running (" + HolderText(running.front()) +
           "): it probes new ttyUSB and ttyACM ports and writes to them",
       "stop it (sudo systemctl disable --now ModemManager), or keep it off this port with a "
       "udev rule: " + UdevMatch(facts) + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\""});
}

// Adds nothing for another driver or when the timer cannot be read, so a missing line means "not
// checked", not "ok".
void CheckLatency(const platform::SystemTree& tree, const platform::PortFacts& facts,
                  std::vector<Finding>& findings) {
  if (facts.driver != "ftdi_sio") return;
  const std::optional<int> latency = tree.LatencyTimerMs(facts.device);
  if (!latency) return;
  // The kernel name, which is also the directory in sysfs: /dev/ttyUSB0 leads to
  // devices/ttyUSB0/latency_timer.
  const std::string name = facts.device.substr(facts.device.rfind('/') + 1);
  // A timer of 1 ms passes; one of 16 ms becomes a problem with the advice to lower it to 1.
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

std::vector<Finding> CheckPort(const platform::SystemTree& tree, const std::string& name,
                               const platform::Identity& who) {
  // The opener keeps its default advice of logging in again, which suits a person, whose groups
  // are set at login.
  return CheckPort(tree, name, who, Opener{who});
}

std::vector<Finding> CheckPort(const platform::SystemTree& tree, const std::string& name,
                               const platform::Identity& who, const Opener& opener) {
  std::vector<Finding> findings;
  // The later checks compare and cut up the device path, so they get the link's target; the name
  // as given serves only the message below.
  const std::string device = tree.Resolve(name);
  const platform::DeviceAccess access = tree.Access(device, opener.identity);
  if (!access.exists) {
    // When a link is left behind, the message shows both the link and the target that is gone.
    findings.push_back({Level::kProblem,
                        name + (device == name ? "" : " (a link to " + device + ")") +
                            ": no such device",
                        "check the cable and the adapter; tessaly-dnc ports lists the serial "
                        "ports of this machine"});
    return findings;
  }
  // Described for `who`, not the opener: this decides whose view of open files the holders come
  // from.
  const platform::PortFacts facts = tree.Describe(device, who);
  CheckAccess(access, facts, opener, findings);
  CheckHolders(tree, facts, who, findings);
  CheckLock(tree, facts.device, findings);
  CheckModemManager(tree, facts, findings);
  CheckLatency(tree, facts, findings);
  return findings;
}

std::vector<std::string> PortProblems(const std::string& port) {
  // The library's reason says what failed; a device server has no cable
  // of ours to check.
  if (platform::IsNetworkName(port)) return {NetworkPortAdvice(port)};
  // The running machine, always: this explains a real failure to open, so no other system root
  // applies.
  const platform::SystemTree machine("/");
  std::vector<std::string> problems;
  for (const Finding& finding :
       CheckPort(machine, platform::SystemTree::DeviceFor(port), platform::CurrentIdentity())) {
    if (finding.level != Level::kProblem) continue;
    // Every problem found above carries advice, so both halves of the line are filled.
    problems.push_back(finding.text + "; " + finding.advice);
  }
  return problems;
}

}  // namespace tessaly::host
