// The port checks of `tessaly-dnc doctor` and the list of `ports`, on fake
// /dev, /sys, /proc and /run trees: each problem found with its advice, and a
// healthy port with "ok" lines only.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "port_checks.h"
#include "support/temp_dir.h"

namespace tessaly::host {
namespace {

namespace fs = std::filesystem;
using Level = Finding::Level;

constexpr const char* kUsbDevice = "sys/devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0";

// An FTDI adapter on ttyUSB0, read and write for everyone, nobody using it.
class FakeTree {
 public:
  FakeTree() {
    File("dev/ttyUSB0", "");
    fs::permissions(dir_.path() + "dev/ttyUSB0", fs::perms(0666));
    Link("dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB0");
    File("sys/devices/pci0000:00/usb1/1-1/idVendor", "0403\n");
    File("sys/devices/pci0000:00/usb1/1-1/idProduct", "6001\n");
    dir_.MakeDirectory(kUsbDevice);
    Link(std::string(kUsbDevice) + "/driver", "../../../../../../bus/usb-serial/drivers/ftdi_sio");
    Link("sys/class/tty/ttyUSB0/device", "../../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
    File("sys/bus/usb-serial/devices/ttyUSB0/latency_timer", "1\n");
    // No hardware behind ttyS1, and tty0 is a console.
    File("sys/class/tty/ttyS1/type", "0\n");
    dir_.MakeDirectory("sys/devices/platform/serial8250/tty/ttyS1");
    Link("sys/class/tty/ttyS1/device", "../../../devices/platform/serial8250/tty/ttyS1");
    dir_.MakeDirectory("sys/class/tty/tty0");
    File("proc/1/comm", "init\n");
  }

  void File(const std::string& name, const std::string& bytes) const {
    fs::create_directories(fs::path(dir_.path() + name).parent_path());
    dir_.Write(name, bytes);
  }
  void Link(const std::string& name, const std::string& target) const {
    fs::create_directories(fs::path(dir_.path() + name).parent_path());
    fs::create_symlink(target, dir_.path() + name);
  }
  void Process(int pid, const std::string& program, const std::string& open_device = "") const {
    File("proc/" + std::to_string(pid) + "/comm", program + "\n");
    if (!open_device.empty()) Link("proc/" + std::to_string(pid) + "/fd/3", open_device);
  }
  std::string Path(const std::string& name) const { return dir_.path() + name; }
  platform::SystemTree Tree() const { return platform::SystemTree(dir_.path()); }

 private:
  test_support::TempDir dir_;
};

// Someone who owns nothing of the tree and is in no group of it.
platform::Identity Stranger() { return platform::Identity{4'000'000, {4'000'000}, "bob"}; }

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

std::string Shown(const std::vector<Finding>& findings) {
  std::string shown;
  for (const Finding& finding : findings) shown += finding.text + " | " + finding.advice + "\n";
  return shown;
}

TEST(PortChecksTest, EachProblemIsFoundWithItsAdvice) {
  const struct {
    const char* name;
    std::function<void(FakeTree&)> arrange;
    Level level;
    std::string text;
    std::string advice;
  } cases[] = {
      {"missing device", [](FakeTree& t) { fs::remove(t.Path("dev/ttyUSB0")); }, Level::kProblem,
       "/dev/ttyUSB0: no such device", "tessaly-dnc ports lists"},
      {"group may, stranger is not in it",
       [](FakeTree& t) { fs::permissions(t.Path("dev/ttyUSB0"), fs::perms(0660)); },
       Level::kProblem, "permission denied: /dev/ttyUSB0 (-rw-rw----", "sudo usermod -aG "},
      {"owner only",
       [](FakeTree& t) { fs::permissions(t.Path("dev/ttyUSB0"), fs::perms(0600)); },
       Level::kProblem, "is open to its owner", "GROUP=\"dialout\", MODE=\"0660\""},
      {"live lock file",
       [](FakeTree& t) {
         t.Process(4242, "minicom");
         t.File("run/lock/LCK..ttyUSB0", "      4242\n");
       },
       Level::kProblem, "/run/lock/LCK..ttyUSB0 names process 4242, which is running",
       "close it"},
      {"stale lock file", [](FakeTree& t) { t.File("var/lock/LCK..ttyUSB0", "999\n"); },
       Level::kNote, "names process 999, which is gone", "sudo rm /var/lock/LCK..ttyUSB0"},
      {"ModemManager",
       [](FakeTree& t) { t.Process(812, "ModemManager"); },
       Level::kProblem, "ModemManager is running (process 812 (ModemManager))",
       "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
      {"FTDI latency",
       [](FakeTree& t) { t.File("sys/bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n"); },
       Level::kProblem, "the FTDI latency timer is 16 ms",
       "DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\""},
      {"opened, not locked", [](FakeTree& t) { t.Process(77, "socat", "/dev/ttyUSB0"); },
       Level::kNote, "also open in process 77 (socat)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTree tree;
    c.arrange(tree);
    const std::vector<Finding> findings = CheckPort(tree.Tree(), "/dev/ttyUSB0", Stranger());
    EXPECT_TRUE(Has(findings, c.level, c.text, c.advice)) << Shown(findings);
  }
}

TEST(PortChecksTest, APortHeldWithALockNamesItsHolder) {
  FakeTree tree;
  tree.Process(4242, "minicom", "/dev/ttyUSB0");
  const int fd = ::open(tree.Path("dev/ttyUSB0").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // as the holder's open took it
  const std::vector<Finding> findings = CheckPort(tree.Tree(), "/dev/ttyUSB0", Stranger());
  ::close(fd);
  EXPECT_TRUE(Has(findings, Level::kProblem, "held by process 4242 (minicom)", "kill 4242"))
      << Shown(findings);
}

TEST(PortChecksTest, AHealthyPortGivesOkLinesOnly) {
  FakeTree tree;
  const std::vector<Finding> findings =
      CheckPort(tree.Tree(), "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", Stranger());
  ASSERT_FALSE(findings.empty());
  for (const Finding& finding : findings) {
    EXPECT_EQ(finding.level, Level::kOk) << finding.text << " | " << finding.advice;
  }
  EXPECT_TRUE(Has(findings, Level::kOk, "the FTDI latency timer is 1 ms", "")) << Shown(findings);
}

TEST(PortChecksTest, PortsListsRealPortsWithTheirIdentity) {
  FakeTree tree;
  tree.Process(4242, "minicom", "/dev/ttyUSB0");
  const std::vector<platform::PortFacts> ports = tree.Tree().Ports();
  ASSERT_EQ(ports.size(), 1u);  // not ttyS1 without hardware, nor the console
  const platform::PortFacts& usb = ports.front();
  EXPECT_EQ(usb.device, "/dev/ttyUSB0");
  EXPECT_EQ(usb.by_id, "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
  EXPECT_EQ(usb.driver, "ftdi_sio");
  EXPECT_EQ(usb.usb_vendor, "0403");
  EXPECT_EQ(usb.usb_product, "6001");
  EXPECT_EQ(usb.holders, (std::vector<platform::Holder>{{4242, "minicom"}}));
}

}  // namespace
}  // namespace tessaly::host
