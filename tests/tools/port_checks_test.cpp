// The port checks of `tessaly-dnc doctor` and the list of `ports`, on fake
// /dev, /sys, /proc and /run trees: each problem found with its advice, and a
// healthy port with "ok" lines only.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/user_identity.h"
#include "port_checks.h"
#include "service_unit.h"
#include "support/temp_dir.h"

namespace tessaly::host {
namespace {

namespace fs = std::filesystem;
using Level = Finding::Level;
using ::testing::Contains;
using ::testing::Not;

// Relative, to be put under the root of the fake tree. The USB identity lies two levels above this
// directory, in 1-1, past the interface 1-1:1.0.
constexpr const char* kUsbDevice = "sys/devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0";
// Absolute, as a user would type it. FakeTree skips the leading slash when it makes the link.
constexpr const char* kById = "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0";

// An FTDI adapter on ttyUSB0, read and write for everyone, nobody using it;
// the library's lock files in /run/lock.
class FakeTree {
 public:
  // The lock directory is looked up inside the tree, so "/run/lock" means run/lock under the
  // temporary directory. Setting it keeps a value from the outer environment out of the tests. The
  // variable belongs to the whole process, so two trees should not be alive at once: the end of
  // one would unset it for the other.
  FakeTree() {
    ::setenv("TESSALY_LOCK_DIR", "/run/lock", 1);
    File("dev/ttyUSB0", "");
    // Set explicitly, because the mode of a newly written file depends on the umask of whoever
    // runs the test.
    fs::permissions(dir_.path() + "dev/ttyUSB0", fs::perms(0666));
    // The "+ 1" drops the leading slash and makes the name relative to the tree. From
    // dev/serial/by-id the target climbs two levels, to dev/ttyUSB0.
    Link(kById + 1, "../../ttyUSB0");
    // The values end in a newline, as sysfs gives them; the findings and the udev rules must show
    // them without it.
    File("sys/devices/pci0000:00/usb1/1-1/idVendor", "0403\n");
    File("sys/devices/pci0000:00/usb1/1-1/idProduct", "6001\n");
    File("sys/devices/pci0000:00/usb1/1-1/serial", "A1B2C3\n");
    dir_.MakeDirectory(kUsbDevice);
    // The tree has no such drivers directory, so the link dangles and the driver's name has to
    // come from the last part of its target, ftdi_sio.
    Link(std::string(kUsbDevice) + "/driver", "../../../../../../bus/usb-serial/drivers/ftdi_sio");
    // Climbs from sys/class/tty/ttyUSB0 to sys and down to the USB device; this is the way from a
    // port's name to its vendor, product and serial number.
    Link("sys/class/tty/ttyUSB0/device", "../../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
    // The value of a healthy port; the cases about latency overwrite it with 16.
    File("sys/bus/usb-serial/devices/ttyUSB0/latency_timer", "1\n");
    // No hardware behind ttyS1, and tty0 is a console.
    File("sys/class/tty/ttyS1/type", "0\n");
    // ttyS1 does have a device link, so it is its type of 0 that must keep it out of the list of
    // ports. tty0 has no device link at all.
    dir_.MakeDirectory("sys/devices/platform/serial8250/tty/ttyS1");
    Link("sys/class/tty/ttyS1/device", "../../../devices/platform/serial8250/tty/ttyS1");
    dir_.MakeDirectory("sys/class/tty/tty0");
    // One process that has nothing open. It counts among the processes a stranger cannot look
    // into.
    File("proc/1/comm", "init\n");
  }
  // Also clears the other directory that one of the cases sets, so nothing carries over to the
  // next tree.
  ~FakeTree() { ::unsetenv("TESSALY_LOCK_DIR"); }
  FakeTree(const FakeTree&) = delete;
  FakeTree& operator=(const FakeTree&) = delete;

  // Names are relative to the tree, without a leading slash. Missing directories are made on the
  // way, and writing a name again replaces its content, which is how the cases alter the healthy
  // tree.
  void File(const std::string& name, const std::string& bytes) const {
    fs::create_directories(fs::path(dir_.path() + name).parent_path());
    dir_.Write(name, bytes);
  }
  // The target is stored as it stands and may be relative, absolute or missing. A name that
  // already exists makes create_symlink throw.
  void Link(const std::string& name, const std::string& target) const {
    fs::create_directories(fs::path(dir_.path() + name).parent_path());
    fs::create_symlink(target, dir_.path() + name);
  }
  // Nothing is started: a process is its directory under proc. The descriptor's link names the
  // device as the system would, "/dev/ttyUSB0", without the temporary directory, so the checks
  // have to compare names as seen from the tree's root.
  void Process(int pid, const std::string& program, const std::string& open_device = "") const {
    File("proc/" + std::to_string(pid) + "/comm", program + "\n");
    if (!open_device.empty()) Link("proc/" + std::to_string(pid) + "/fd/3", open_device);
  }
  // The process runs in the control group `path` of systemd's hierarchy.
  void InControlGroup(int pid, const std::string& path) const {
    // The form of the unified hierarchy: number 0, no controllers, then the path.
    File("proc/" + std::to_string(pid) + "/cgroup", "0::" + path + "\n");
  }
  // A device only its owner may use.
  void Private(const std::string& name) const {
    File(name, "");
    fs::permissions(Path(name), fs::perms(0600));
  }
  std::string Path(const std::string& name) const { return dir_.path() + name; }
  platform::SystemTree Tree() const { return platform::SystemTree(dir_.path()); }

 private:
  test_support::TempDir dir_;
};

// Someone who owns nothing of the tree and is in no group of it.
platform::Identity Stranger() { return platform::Identity{4'000'000, {4'000'000}, "bob"}; }
// Whoever runs the test: the fake processes are theirs.
platform::Identity Owner() {
  // The effective ids, since the files the test creates get their owner from these.
  return platform::Identity{static_cast<unsigned>(::geteuid()),
                            {static_cast<unsigned>(::getegid())}, "alice"};
}
// "(-rw-------, group G) is open to its owner U only", for the test's files.
std::string OwnerOnly() {
  // An id may have no entry in the user or group database, as happens in containers; a "?" then
  // stands for the name.
  const passwd* user = ::getpwuid(::geteuid());
  const group* own = ::getgrgid(::getegid());
  return "(-rw-------, group " + std::string(own != nullptr ? own->gr_name : "?") +
         ") is open to its owner " + (user != nullptr ? user->pw_name : "?") + " only";
}

// Looks for one finding that meets all three conditions. Text and advice are matched as parts, and
// an empty string is found in any text, so a row with empty advice leaves the advice unchecked.
bool Has(const std::vector<Finding>& findings, Level level, const std::string& text,
         const std::string& advice) {
  for (const Finding& finding : findings) {
    if (finding.level == level && finding.text.find(text) != std::string::npos &&
        finding.advice.find(advice) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// One line per finding, for the message of a failed check.
std::string Shown(const std::vector<Finding>& findings) {
  std::string shown;
  for (const Finding& finding : findings) shown += finding.text + " | " + finding.advice + "\n";
  return shown;
}

TEST(PortChecksTest, EachProblemIsFoundWithItsAdvice) {
  const struct {
    const char* name;
    // Runs on a fresh healthy tree and brings in the one problem of the case.
    std::function<void(FakeTree&)> arrange;
    // Decides both the permission on the device and which processes' open files count as visible.
    platform::Identity who;
    Level level;
    std::string text;
    std::string advice;
  } cases[] = {
      {"missing device", [](FakeTree& t) { fs::remove(t.Path("dev/ttyUSB0")); }, Stranger(),
       Level::kProblem, "/dev/ttyUSB0: no such device", "tessaly-dnc ports lists"},
      {"group may, stranger is not in it",
       [](FakeTree& t) { fs::permissions(t.Path("dev/ttyUSB0"), fs::perms(0660)); }, Stranger(),
       Level::kProblem, "permission denied: /dev/ttyUSB0 (-rw-rw----", "sudo usermod -aG "},
      {"owner only",
       [](FakeTree& t) { fs::permissions(t.Path("dev/ttyUSB0"), fs::perms(0600)); }, Stranger(),
       Level::kProblem, "is open to its owner", "GROUP=\"dialout\", MODE=\"0660\""},
      {"live lock file",
       [](FakeTree& t) {
         // The process is made as well as the lock file: without its directory under proc, number
         // 4242 would count as gone and the finding would be the note about a stale lock. The
         // number is padded to ten characters here, while the stale case writes a bare "999"; both
         // have to be read.
         t.Process(4242, "minicom");
         t.File("run/lock/LCK..ttyUSB0", "      4242\n");
       },
       Owner(), Level::kProblem, "/run/lock/LCK..ttyUSB0 names process 4242, which is running",
       "close it"},
      {"stale lock file", [](FakeTree& t) { t.File("run/lock/LCK..ttyUSB0", "999\n"); }, Owner(),
       Level::kNote, "names process 999, which is gone", "sudo rm /run/lock/LCK..ttyUSB0"},
      {"ModemManager", [](FakeTree& t) { t.Process(812, "ModemManager"); }, Owner(),
       Level::kProblem, "ModemManager is running (process 812 (ModemManager))",
       "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A1B2C3\", "
       "ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
      {"FTDI latency",
       [](FakeTree& t) { t.File("sys/bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n"); },
       Owner(), Level::kProblem, "the FTDI latency timer is 16 ms",
       "DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\""},
      {"opened, not locked", [](FakeTree& t) { t.Process(77, "socat", "/dev/ttyUSB0"); }, Owner(),
       Level::kNote, "also open in process 77 (socat)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTree tree;
    c.arrange(tree);
    // Only the expected finding is looked for; others may stand beside it, such as the "ok" lines
    // of the steps that passed.
    const std::vector<Finding> findings = CheckPort(tree.Tree(), "/dev/ttyUSB0", c.who);
    EXPECT_TRUE(Has(findings, c.level, c.text, c.advice)) << Shown(findings);
  }
}

// A /dev/serial/by-id/ name, a socat link, any link: the checks, their
// advice and the udev rules name the device it leads to, and the lock file
// is the library's own, in the library's lock directory.
TEST(PortChecksTest, ALinkIsCheckedAsTheDeviceItLeadsTo) {
  const struct {
    const char* name;
    std::function<void(FakeTree&)> arrange;
    std::string port;
    platform::Identity who;
    // Compared as a whole, level, text and advice, unlike the parts matched in the test above: the
    // advice must not name the link where the device is meant.
    Finding finding;
  } cases[] = {
      {"latency advice by id",
       [](FakeTree& t) { t.File("sys/bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n"); },
       kById, Owner(),
       {Level::kProblem,
        "the FTDI latency timer is 16 ms: each reply from the controller can wait that long",
        "lower it to 1 ms: echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer; "
        "for good, a udev rule such as ACTION==\"add\", SUBSYSTEM==\"usb-serial\", "
        "DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\" in "
        "/etc/udev/rules.d/99-ftdi-latency.rules"}},
      {"ModemManager by id", [](FakeTree& t) { t.Process(812, "ModemManager"); }, kById, Owner(),
       {Level::kProblem,
        "ModemManager is running (process 812 (ModemManager)): it probes new ttyUSB and ttyACM "
        "ports and writes to them",
        "stop it (sudo systemctl disable --now ModemManager), or keep it off this port with a "
        "udev rule: ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
        "ATTRS{serial}==\"A1B2C3\", ENV{ID_MM_DEVICE_IGNORE}=\"1\""}},
      {"udev rule by id",
       [](FakeTree& t) { fs::permissions(t.Path("dev/ttyUSB0"), fs::perms(0600)); }, kById,
       Stranger(),
       {Level::kProblem, "permission denied: /dev/ttyUSB0 " + OwnerOnly(),
        "let group dialout use it with a udev rule such as SUBSYSTEM==\"tty\", "
        "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A1B2C3\", "
        "GROUP=\"dialout\", MODE=\"0660\", then join the group"}},
      {"udev rule through a link to a port off USB",
       [](FakeTree& t) {
         // This port has nothing under sys, so there is no USB identity to match and the rule
         // falls back to the kernel's name, ttyS0.
         t.Private("dev/ttyS0");
         t.Link("dev/plc", "ttyS0");
       },
       "/dev/plc", Stranger(),
       {Level::kProblem, "permission denied: /dev/ttyS0 " + OwnerOnly(),
        "let group dialout use it with a udev rule such as SUBSYSTEM==\"tty\", KERNEL==\"ttyS0\", "
        "GROUP=\"dialout\", MODE=\"0660\", then join the group"}},
      {"socat's link to a pseudo-terminal",
       [](FakeTree& t) {
         t.Private("dev/pts/3");
         // An absolute target, which has to be followed from the root of the fake tree: /dev/pts/3
         // of the real system is another device or none.
         t.Link("work/B", "/dev/pts/3");
       },
       "/work/B", Stranger(),
       {Level::kProblem, "permission denied: /dev/pts/3 " + OwnerOnly(),
        "a pseudo-terminal belongs to the program that made it: have it give the port to group "
        "dialout (socat: pty,group-late=dialout,perm-late=0660), then join the group"}},
      {"the library's lock of a pseudo-terminal, in TESSALY_LOCK_DIR",
       [](FakeTree& t) {
         t.File("dev/pts/3", "");
         // The same device through a relative target, which is taken from the link's own
         // directory, work.
         t.Link("work/B", "../dev/pts/3");
         t.Process(5381, "tessaly-dnc");
         // The device is pts/3, and the slash becomes an underscore in the lock file's name. The
         // file lies in locks instead of run/lock, so it is found only if the variable set next is
         // heeded.
         t.File("locks/LCK..pts_3", "      5381\n");
         ::setenv("TESSALY_LOCK_DIR", "/locks", 1);
       },
       "/work/B", Owner(),
       {Level::kProblem, "the lock file /locks/LCK..pts_3 names process 5381, which is running",
        "that process uses the port: close it"}},
      {"a FIFO for a lock file, which must not be read",
       [](FakeTree& t) {
         // mkfifo does not make missing directories, and the healthy tree has no run/lock.
         fs::create_directories(t.Path("run/lock"));
         // Opening a FIFO for reading waits until someone opens it for writing, so a check that
         // read it like a lock file would hang the test. A failed ASSERT leaves this lambda only;
         // the case goes on to its own check.
         ASSERT_EQ(::mkfifo(t.Path("run/lock/LCK..ttyUSB0").c_str(), 0644), 0);
       },
       kById, Owner(),
       {Level::kProblem, "the lock file /run/lock/LCK..ttyUSB0 is not a file, and names nobody",
        "remove it: sudo rm /run/lock/LCK..ttyUSB0"}},
      {"a link that leads nowhere",
       [](FakeTree& t) { fs::remove(t.Path("dev/ttyUSB0")); }, kById, Owner(),
       {Level::kProblem, std::string(kById) + " (a link to /dev/ttyUSB0): no such device",
        "check the cable and the adapter; tessaly-dnc ports lists the serial ports of this "
        "machine"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTree tree;
    c.arrange(tree);
    const std::vector<Finding> findings = CheckPort(tree.Tree(), c.port, c.who);
    // Other findings may stand beside the expected one.
    EXPECT_THAT(findings, Contains(c.finding)) << Shown(findings);
  }
}

// Who is not root sees the open files of its own processes only: with
// other users' processes about, it cannot tell that nobody has the port.
TEST(PortChecksTest, OthersProcessesHideWhoHasThePortOpen) {
  // The two processes are init, which is in each fake tree, and the socat added below. Both
  // directories could be read by the test itself, so the answer has to follow from the identity
  // passed in, not from whether a read succeeds.
  const Finding cannot_tell{
      Level::kNote,
      "cannot tell whether another process has it open: bob may not look at the open files of "
      "2 processes",
      "to see them all, run sudo tessaly-dnc doctor /dev/ttyUSB0"};
  // The line that must not appear while some processes are hidden: it would claim more than was
  // seen.
  const Finding nobody{Level::kOk, "no other process holds it", ""};
  FakeTree tree;
  tree.Process(77, "socat", "/dev/ttyUSB0");
  const std::vector<Finding> stranger = CheckPort(tree.Tree(), kById, Stranger());
  EXPECT_THAT(stranger, Contains(cannot_tell)) << Shown(stranger);
  EXPECT_THAT(stranger, Not(Contains(nobody))) << Shown(stranger);
  // The same tree seen by the owner of the processes: the doubt goes and socat is named.
  const std::vector<Finding> owner = CheckPort(tree.Tree(), kById, Owner());
  EXPECT_THAT(owner, Not(Contains(cannot_tell))) << Shown(owner);
  EXPECT_TRUE(Has(owner, Level::kNote, "also open in process 77 (socat)", "")) << Shown(owner);

  // Held for itself by a process bob cannot see.
  const int fd = ::open(tree.Path("dev/ttyUSB0").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A lock of flock belongs to the open file, not to the process, so another open of the device
  // meets it even from within this test. LOCK_NB makes a lock that is already taken fail at once
  // instead of waiting.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // Has to run before the close, which gives up the lock.
  const std::vector<Finding> held = CheckPort(tree.Tree(), kById, Stranger());
  ::close(fd);
  EXPECT_THAT(held, Contains(Finding{Level::kProblem,
                                     "held by another process, which the system does not name",
                                     "close the program that uses the port; to see which it is, "
                                     "run sudo tessaly-dnc doctor /dev/ttyUSB0"}))
      << Shown(held);
}

TEST(PortChecksTest, APortHeldWithALockNamesItsHolder) {
  FakeTree tree;
  // The holder is made of two halves: this gives its name and number, the lock below makes the
  // port held. Without the lock the finding would be just the note that the port is also open in
  // the process.
  tree.Process(4242, "minicom", "/dev/ttyUSB0");
  const int fd = ::open(tree.Path("dev/ttyUSB0").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // as the holder's open took it
  const std::vector<Finding> findings = CheckPort(tree.Tree(), "/dev/ttyUSB0", Owner());
  ::close(fd);
  // The advice is matched by its kill command, which needs the number of the process found.
  EXPECT_TRUE(Has(findings, Level::kProblem, "held by process 4242 (minicom)", "kill 4242"))
      << Shown(findings);
}

// A service holding the port is stopped through systemd, whether it holds
// the device for itself or by the library's lock file; a process of a login
// session is still named with its kill.
TEST(PortChecksTest, AServiceHoldingThePortIsToldByItsUnit) {
  // The slice has the dash of "tessaly-dncd" in systemd's escaped form, \x2d; the doubled
  // backslash is C++'s. The unit is the last part of the path, where no escape occurs.
  const std::string service = "/system.slice/system-tessaly\\x2ddncd.slice/"
                              "tessaly-dncd@press07.service";
  const std::string session = "/user.slice/user-1000.slice/session-4.scope";
  // Two control groups, each with two ways to hold the port: the unit must show in both ways for
  // the service and in neither for the login session.
  const struct {
    const char* name;
    std::string group;
    bool by_lock_file;
    Finding finding;
  } cases[] = {
      {"held by the service", service, false,
       {Level::kProblem,
        "held by process 4242 (tessaly-dncd) of the unit tessaly-dncd@press07.service",
        "stop the unit: sudo systemctl stop tessaly-dncd@press07.service"}},
      {"locked by the service", service, true,
       {Level::kProblem,
        "the lock file /run/lock/LCK..ttyUSB0 names process 4242 of the unit "
        "tessaly-dncd@press07.service, which is running",
        "stop the unit: sudo systemctl stop tessaly-dncd@press07.service"}},
      {"held in a login session", session, false,
       {Level::kProblem, "held by process 4242 (tessaly-dncd)",
        "close that program, or stop it: kill 4242"}},
      {"locked in a login session", session, true,
       {Level::kProblem,
        "the lock file /run/lock/LCK..ttyUSB0 names process 4242, which is running",
        "that process uses the port: close it"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTree tree;
    // With a lock file the process has no open descriptor, so its number can come from that file
    // alone.
    tree.Process(4242, "tessaly-dncd", c.by_lock_file ? "" : "/dev/ttyUSB0");
    tree.InControlGroup(4242, c.group);
    if (c.by_lock_file) tree.File("run/lock/LCK..ttyUSB0", "      4242\n");
    // Opened in all the cases but locked only in those without a lock file; the open by itself
    // holds nothing.
    const int fd = ::open(tree.Path("dev/ttyUSB0").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    if (!c.by_lock_file) {
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    const std::vector<Finding> findings = CheckPort(tree.Tree(), "/dev/ttyUSB0", Owner());
    ::close(fd);
    EXPECT_THAT(findings, Contains(c.finding)) << Shown(findings);
  }
}

// The permission is the opener's (a service's user, with the groups systemd
// gives it: the user database's and SupplementaryGroups=), whoever runs
// the checks; who holds the port is what the checker may see.
TEST(PortChecksTest, ThePermissionCheckedIsTheOpenersWithItsGroups) {
  FakeTree tree;
  fs::permissions(tree.Path("dev/ttyUSB0"), fs::perms(0660));
  tree.Process(77, "socat", "/dev/ttyUSB0");
  // The file's mode lets its group in, so the messages name that group. It needs an entry in the
  // database, or there is no name to expect.
  const group* own = ::getgrgid(::getegid());
  ASSERT_NE(own, nullptr);
  // Copied at once, because the record behind the pointer may be overwritten by the next lookup of
  // a group.
  const std::string group_name = own->gr_name;
  std::string why;
  // The user alone, with no further group, is the one to be refused: the device is open to its
  // owner and group, 0660.
  const std::optional<platform::Identity> alone = platform::UserIdentity("nobody", "", {}, why);
  ASSERT_TRUE(alone) << why;
  // The same user with the device's group added, as SupplementaryGroups= would do it; this one
  // difference turns the refusal into an "ok".
  const std::optional<platform::Identity> supplemented =
      platform::UserIdentity("nobody", "", {group_name}, why);
  ASSERT_TRUE(supplemented) << why;
  // Closes the advice, after "then": a process keeps the groups it started with, so joining a
  // group helps a service only once it is restarted.
  const std::string restart = "restart the service: sudo systemctl restart x.service";

  // Two identities take part: the owner looks at the processes, while nobody is the one whose
  // access to the device is judged.
  const std::vector<Finding> denied =
      CheckPort(tree.Tree(), "/dev/ttyUSB0", Owner(), Opener{*alone, restart});
  EXPECT_THAT(denied, Contains(Finding{
                          Level::kProblem,
                          "permission denied: /dev/ttyUSB0 (-rw-rw----, group " + group_name +
                              ") is not open to nobody, who is not in group " + group_name,
                          "join the group: sudo usermod -aG " + group_name + " nobody, then " +
                              restart}))
      << Shown(denied);
  // socat is still seen, which shows that the view of the processes is the checker's; nobody could
  // not look into them.
  EXPECT_TRUE(Has(denied, Level::kNote, "also open in process 77 (socat)", "")) << Shown(denied);

  const std::vector<Finding> allowed =
      CheckPort(tree.Tree(), "/dev/ttyUSB0", Owner(), Opener{*supplemented, restart});
  EXPECT_THAT(allowed, Contains(Finding{Level::kOk,
                                        "nobody may read and write /dev/ttyUSB0 (-rw-rw----, "
                                        "group " + group_name + ")",
                                        ""}))
      << Shown(allowed);
}

TEST(PortChecksTest, AnUnknownUserOrGroupIsSaid) {
  const struct {
    std::string user, group, extra, why;
  } cases[] = {
      {"no-such-user-here", "", "", "no user no-such-user-here on this machine"},
      {"nobody", "no-such-group-here", "", "no group no-such-group-here on this machine"},
      {"nobody", "", "no-such-group-here", "no group no-such-group-here on this machine"},
  };
  for (const auto& c : cases) {
    std::string why;
    // An empty name has to become an empty list: a list with one empty string would ask for a
    // group without a name.
    const std::vector<std::string> extra =
        c.extra.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.extra};
    // On failure no identity comes back, and the reason is left in why.
    EXPECT_FALSE(platform::UserIdentity(c.user, c.group, extra, why)) << c.why;
    EXPECT_EQ(why, c.why);
  }
}

TEST(ServiceUnitTest, TheUnitComesFromTheProcesssOwnControlGroup) {
  const ServiceUnit press07{"tessaly-dncd@press07.service", false};
  const struct {
    const char* name;
    std::string control_groups;
    std::optional<ServiceUnit> unit;
  } cases[] = {
      {"unified", "0::/system.slice/system-tessaly\\x2ddncd.slice/tessaly-dncd@press07.service\n",
       press07},
      // systemd's own hierarchy names the unit where the unified one is
      // not systemd's.
      {"legacy", "4:memory:/system.slice/other.service\n1:name=systemd:/system.slice/"
                 "tessaly-dncd@press07.service\n0::/\n",
       press07},
      {"a login session", "0::/user.slice/user-1000.slice/session-4.scope\n", std::nullopt},
      {"a user's service",
       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/ser2net.service\n",
       ServiceUnit{"ser2net.service", true}},
      {"an application of a user's manager",
       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-minicom-7.scope\n",
       std::nullopt},
      {"a user's manager itself", "0::/user.slice/user-1000.slice/user@1000.service\n",
       ServiceUnit{"user@1000.service", false}},
      {"no systemd", "0::/\n", std::nullopt},
      {"a container's own group", "4:memory:/process_api/ed06\n0::/\n", std::nullopt},
      {"nothing read", "", std::nullopt},
      {"not a unit's name", "0::/system.slice/x;reboot.service\n", std::nullopt},
      {"no path", "0:\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnitOfControlGroups(c.control_groups), c.unit) << c.name;
  }
}

TEST(ServiceUnitTest, TheStopCommandIsOneTheShellTakesAsItIs) {
  // A system unit is stopped with sudo; one of a user's own manager, in the next check, with
  // --user and without sudo.
  EXPECT_EQ(StopCommand({"tessaly-dncd@press07.service", false}),
            "sudo systemctl stop tessaly-dncd@press07.service");
  EXPECT_EQ(StopCommand({"ser2net.service", true}), "systemctl --user stop ser2net.service");
  // The name holds a real backslash, which an unquoted shell word would lose, so that systemctl
  // would be asked for another unit. Single quotes keep it; names without such characters stay
  // bare.
  EXPECT_EQ(StopCommand({"tessaly-dncd@press\\x2d07.service", false}),
            "sudo systemctl stop 'tessaly-dncd@press\\x2d07.service'");
}

TEST(PortChecksTest, AHealthyPortGivesOkLinesOnly) {
  FakeTree tree;
  const std::vector<Finding> findings = CheckPort(tree.Tree(), kById, Owner());
  // Without this an empty list would pass, as the loop below would have nothing to check.
  ASSERT_FALSE(findings.empty());
  for (const Finding& finding : findings) {
    EXPECT_EQ(finding.level, Level::kOk) << finding.text << " | " << finding.advice;
  }
  // Shows that the latency was looked at, and not passed over in silence.
  EXPECT_TRUE(Has(findings, Level::kOk, "the FTDI latency timer is 1 ms", "")) << Shown(findings);
}

TEST(PortChecksTest, PortsListsRealPortsWithTheirIdentity) {
  FakeTree tree;
  tree.Process(4242, "minicom", "/dev/ttyUSB0");
  const std::vector<platform::PortFacts> ports = tree.Tree().Ports();
  // Must stop the test on an empty list, because front() is undefined there.
  ASSERT_EQ(ports.size(), 1u);  // not ttyS1 without hardware, nor the console
  const platform::PortFacts& usb = ports.front();
  EXPECT_EQ(usb.device, "/dev/ttyUSB0");
  // Found in reverse, from the device to the link under dev/serial/by-id that leads to it, and
  // given as an absolute name.
  EXPECT_EQ(usb.by_id, kById);
  EXPECT_EQ(usb.driver, "ftdi_sio");
  EXPECT_EQ(usb.usb_vendor, "0403");
  EXPECT_EQ(usb.usb_product, "6001");
  EXPECT_EQ(usb.usb_serial, "A1B2C3");
  // Comes from the descriptor's link and the name in comm, without its newline. init has no open
  // files here and is not listed.
  EXPECT_EQ(usb.holders, (std::vector<platform::Holder>{{4242, "minicom"}}));
}

}  // namespace
}  // namespace tessaly::host
