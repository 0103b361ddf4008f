/*
 * Answers questions about a serial port from files under root_: sysfs for the driver and USB
 * identity, /proc for processes and locks, /dev for the node. Paths are kept as seen from the
 * root, and Under adds the root just before a file is touched. Names go through Resolve first,
 * because the sysfs directory, the comparison with /proc and the lock file name depend on the
 * device's final name. User and group names come from the running system's own database, whatever
 * the root. A lookup that fails gives an empty or default result, and nothing is cached between
 * calls.
 */
#include "platform/port_survey.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>

#include "platform/termios_port.h"
#include "platform/uucp_lock.h"

namespace tessaly::platform {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty line, so a missing sysfs attribute and an empty
// one look alike to callers.
std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

// The link's text as stored, one step only and without the root in front, which is why it can be
// compared with a resolved device path.
std::string LinkTarget(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.string();
}

// A directory that is missing or unreadable gives an empty list. Sorting makes the order
// repeatable, as directory order is unspecified.
std::vector<fs::path> Entries(const fs::path& directory) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Text after the digits is ignored, so "16 ms" gives 16; no digits, or a value too large for int,
// gives nothing.
std::optional<int> Number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::string ModeText(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : (S_ISDIR(mode) ? "d" : "-");
  const char* letters = "rwxrwxrwx";
  // The mask moves from the owner's read bit down: a character device of mode 0660 matches 0400,
  // 0200, 040 and 020, giving "crw-rw----".
  for (int bit = 0; bit < 9; ++bit) text += (mode & (0400 >> bit)) != 0 ? letters[bit] : '-';
  return text;
}

std::string GroupName(gid_t gid) {
  const group* entry = ::getgrgid(gid);
  return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

// Read and write for whoever `identity` is, by the file's mode bits.
bool MayReadWrite(const struct stat& info, const Identity& identity) {
  if (identity.uid == 0) return true;
  // One class alone decides, as in the kernel: owner, else group, else others. With mode 0660 a
  // group member gets (0660 >> 3) & 06 = 06 and passes, while a stranger gets 0. An owner whose
  // own bits are missing is refused even if others may.
  mode_t bits = info.st_mode & 06;
  if (identity.uid == info.st_uid) {
    bits = (info.st_mode >> 6) & 06;
  } else if (std::find(identity.groups.begin(), identity.groups.end(), info.st_gid) !=
             identity.groups.end()) {
    bits = (info.st_mode >> 3) & 06;
  }
  return bits == 06;
}

}  // namespace

Identity CurrentIdentity() {
  Identity identity;
  // The effective ids, since the kernel checks those when a file is opened.
  identity.uid = ::geteuid();
  identity.groups.push_back(::getegid());
  // A size of 0 only asks for the count; the second call fills the list. The primary group may
  // then appear twice, which does not matter to a membership search.
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> others(static_cast<std::size_t>(std::max(count, 0)));
  if (count > 0 && ::getgroups(count, others.data()) == count) {
    identity.groups.insert(identity.groups.end(), others.begin(), others.end());
  }
  const passwd* user = ::getpwuid(identity.uid);
  identity.user = user != nullptr ? user->pw_name : std::to_string(identity.uid);
  return identity;
}

SystemTree::SystemTree(std::string root) : root_(std::move(root)) {
  // Under joins by plain concatenation and relies on this slash; an empty root becomes "/".
  if (root_.empty() || root_.back() != '/') root_ += '/';
}

std::string SystemTree::DeviceFor(const std::string& port) { return DevicePathForPort(port); }

std::string SystemTree::Under(const std::string& path) const {
  return root_ + (path.starts_with('/') ? path.substr(1) : path);
}

// Walks the path by hand because an absolute link target must start again at this tree's root, not
// the machine's. For /dev/serial/by-id/x linked to ../../ttyUSB0, the walk stands at
// /dev/serial/by-id, climbs twice to /dev and ends at /dev/ttyUSB0.
std::string SystemTree::Resolve(const std::string& path) const {
  constexpr int kMostLinks = 40;  // as many as the kernel follows
  std::error_code error;
  const fs::path given = fs::path(path).is_absolute() ? fs::path(path)
                                                      : fs::current_path(error) / path;
  // What is left to walk, front first; a link's target takes its place.
  const fs::path walk = given.relative_path();
  std::deque<fs::path> left(walk.begin(), walk.end());
  fs::path resolved = "/";
  int links = 0;
  while (!left.empty()) {
    const fs::path part = left.front();
    left.pop_front();
    if (part == "." || part.empty()) continue;
    // Links before it are already followed, so this is the real parent. The parent of "/" is "/",
    // so the walk cannot climb out of the root.
    if (part == "..") {
      resolved = resolved.parent_path();
      continue;
    }
    const fs::path next = resolved / part;
    const fs::path target = fs::is_symlink(Under(next.string()), error) && links < kMostLinks
                                ? fs::read_symlink(Under(next.string()), error)
                                : fs::path();
    // A part that is no link, does not exist or comes after the link limit is kept as written, so
    // a path to an absent device still resolves.
    if (target.empty() || error) {
      resolved = next;
      continue;
    }
    ++links;
    const fs::path inside = target.relative_path();
    // `resolved` is still the directory holding the link, which is where a relative target starts.
    left.insert(left.begin(), inside.begin(), inside.end());
    if (target.is_absolute()) resolved = "/";
  }
  return resolved.string();
}

std::vector<PortFacts> SystemTree::Ports() const {
  std::vector<PortFacts> ports;
  for (const fs::path& entry : Entries(Under("/sys/class/tty"))) {
    std::error_code error;
    if (!fs::exists(entry / "device", error)) continue;  // virtual consoles, ptys
    // The kernel lists every possible 8250 port; type 0 means no hardware.
    if (fs::exists(entry / "type", error) && FirstLine(entry / "type") == "0") continue;
    ports.push_back(Describe("/dev/" + entry.filename().string(), CurrentIdentity()));
  }
  return ports;
}

PortFacts SystemTree::Describe(const std::string& path, const Identity& who) const {
  PortFacts facts;
  facts.device = Resolve(path);
  const std::string name = BaseName(facts.device);
  const fs::path sys = Under("/sys/class/tty/" + name + "/device");
  facts.driver = BaseName(LinkTarget(sys / "driver"));
  std::error_code error;
  // The class entry is a link into the device tree; the USB ids sit on an ancestor of the tty's
  // own node, hence the climb. A failed canonical gives an empty path, and the test for that ends
  // the loop, as the next call overwrites `error`.
  fs::path node = fs::canonical(sys, error);
  const fs::path sys_root = fs::weakly_canonical(Under("/sys"), error);
  while (!error && !node.empty() && node != sys_root && node != node.parent_path()) {
    if (fs::exists(node / "idVendor", error)) {
      facts.usb_vendor = FirstLine(node / "idVendor");
      facts.usb_product = FirstLine(node / "idProduct");
      facts.usb_serial = FirstLine(node / "serial");
      break;
    }
    node = node.parent_path();
  }
  for (const fs::path& link : Entries(Under("/dev/serial/by-id"))) {
    // Compared by last component because these links are relative. If several point at the device,
    // the last in name order is kept.
    if (BaseName(LinkTarget(link)) == name) facts.by_id = "/dev/serial/by-id/" + BaseName(link);
  }
  FindHolders(facts, who);
  facts.lockers = LockersOf(facts.device);
  return facts;
}

// /proc/locks names a lock's file by "major:minor:inode" (hexadecimal
// numbers of the file system's device, and the inode in decimal).
std::vector<int> SystemTree::LockersOf(const std::string& device) const {
  std::vector<int> lockers;
  struct stat info {};
  if (::stat(Under(device).c_str(), &info) != 0) return lockers;
  char file_id[64];
  // st_dev is the file system holding the node, not the serial device's own number: major 0, minor
  // 5, inode 300 gives "00:05:300".
  std::snprintf(file_id, sizeof file_id, "%02x:%02x:%llu", ::major(info.st_dev),
                ::minor(info.st_dev), static_cast<unsigned long long>(info.st_ino));
  std::ifstream locks(Under("/proc/locks"));
  std::string id, kind, mode, access, pid, file;
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    // A process still waiting for a lock has "->" in the second field, so the FLOCK test below
    // passes over it.
    if (!(fields >> id >> kind >> mode >> access >> pid >> file)) continue;
    if (kind == "FLOCK" && file == file_id) {
      if (const std::optional<int> number = Number(pid)) lockers.push_back(*number);
    }
  }
  return lockers;
}

void SystemTree::FindHolders(PortFacts& facts, const Identity& who) const {
  // The kernel names the device in /proc as opened, links followed. It
  // shows a process's open files to root and to the process's own user.
  const int self = static_cast<int>(::getpid());
  for (const fs::path& process : Entries(Under("/proc"))) {
    const std::optional<int> pid = Number(process.filename().string());
    if (!pid || *pid == self) continue;
    struct stat owner {};
    if (::stat(process.c_str(), &owner) != 0) continue;  // it has just ended
    std::error_code error;
    fs::directory_iterator fd(process / "fd", error);
    // Judged by `who`, not by what this process can read, so the result is the view that user
    // would have.
    if ((who.uid != 0 && owner.st_uid != who.uid) || error == std::errc::permission_denied) {
      ++facts.unseen;
      continue;
    }
    for (const fs::directory_iterator end; !error && fd != end; fd.increment(error)) {
      if (LinkTarget(fd->path()) == facts.device) {
        facts.holders.push_back(Holder{*pid, FirstLine(process / "comm")});
        // One match is enough: a process with several descriptors on the device is listed once.
        break;
      }
    }
  }
}

DeviceAccess SystemTree::Access(const std::string& device, const Identity& identity) const {
  DeviceAccess access;
  struct stat info {};
  if (::stat(Under(device).c_str(), &info) != 0) return access;
  access.exists = true;
  access.allowed = MayReadWrite(info, identity);
  // Independent of `identity`: it tells whether membership of the group would be enough.
  access.group_may = ((info.st_mode >> 3) & 06) == 06;
  const passwd* owner = ::getpwuid(info.st_uid);
  access.owner = owner != nullptr ? owner->pw_name : std::to_string(info.st_uid);
  access.group = GroupName(info.st_gid);
  access.mode = ModeText(info.st_mode);
  return access;
}

bool SystemTree::HeldExclusively(const std::string& device) const {
  // O_NONBLOCK keeps the open from waiting for carrier, and O_NOCTTY keeps the line from becoming
  // the controlling terminal.
  const int fd = ::open(Under(device).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  // EBUSY is the answer for a terminal in exclusive mode; a missing device or a lack of permission
  // does not count as held.
  if (fd < 0) return errno == EBUSY;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also lets go of the lock, when it was ours
  return locked;
}

std::optional<SystemTree::Lock> SystemTree::LockOf(const std::string& device) const {
  const std::string path = LockDirectory() + "/" + LockFileName(Resolve(device));
  std::error_code error;
  // The status of the entry itself: a symbolic link is not followed and falls under the case for
  // anything but a file.
  const fs::file_status status = fs::symlink_status(Under(path), error);
  if (!fs::exists(status)) return std::nullopt;
  // Reading a FIFO would wait for a writer: anything but a file is held by
  // someone it does not name.
  if (!fs::is_regular_file(status)) return Lock{path, 0, true};
  // Contents that name no process give pid 0 with `live` false, which tells this case from the
  // unnamed holder above.
  Lock lock{path, static_cast<int>(ParseLockPid(FirstLine(Under(path))).value_or(0)), false};
  lock.live = lock.pid > 0 && fs::exists(Under("/proc/" + std::to_string(lock.pid)), error);
  return lock;
}

std::vector<Holder> SystemTree::Running(const std::string& program) const {
  std::vector<Holder> running;
  for (const fs::path& process : Entries(Under("/proc"))) {
    const std::optional<int> pid = Number(process.filename().string());
    // The kernel keeps at most 15 characters of a program's command name here, so `program` has to
    // be given in that shortened form. Unlike FindHolders, this does not leave out the calling
    // process.
    if (pid && FirstLine(process / "comm") == program) running.push_back(Holder{*pid, program});
  }
  return running;
}

std::string SystemTree::ControlGroups(int pid) const {
  // A process is in a few groups at most; more is not what the kernel wrote.
  constexpr std::size_t kMostBytes = 16 * 1024;
  std::ifstream in(Under("/proc/" + std::to_string(pid) + "/cgroup"));
  std::string text(kMostBytes, '\0');
  // Reads up to the limit instead of asking for a size, which /proc files report as 0; gcount then
  // gives the true length, 0 if the file did not open.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::optional<int> SystemTree::LatencyTimerMs(const std::string& path) const {
  const std::string name = BaseName(Resolve(path));
  for (const std::string& path : {"/sys/bus/usb-serial/devices/" + name + "/latency_timer",
                                  "/sys/class/tty/" + name + "/device/latency_timer"}) {
    std::error_code error;
    // The first file that exists decides, even when its content is no number.
    if (fs::exists(Under(path), error)) return Number(FirstLine(Under(path)));
  }
  return std::nullopt;
}

}  // namespace tessaly::platform
