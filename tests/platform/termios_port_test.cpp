#include "platform/termios_port.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/serial_port.h"

#include "platform/pseudo_terminal.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tessaly::platform {
namespace {

TEST(DevicePathForPort, ComNamesAreSerialDevicesOtherNamesArePaths) {
  const struct {
    std::string name;
    std::string path;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},       {"COM2", "/dev/ttyS1"},
      {"COM12", "/dev/ttyS11"},     {"com1", "com1"},
      {"COM", "COM"},               {"COM0", "COM0"},
      {"COM-1", "COM-1"},           {"COM1A", "COM1A"},
      {"COM99999999999", "COM99999999999"}, {"/dev/pts/3", "/dev/pts/3"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
  };
  for (const auto& c : cases) EXPECT_EQ(DevicePathForPort(c.name), c.path) << c.name;
}

// A terminal as a shell leaves it: cooked, echoing, translating, with
// signals, eight bits stripped to seven and a blocking read.
termios CookedTerminal(tcflag_t flow_iflag, tcflag_t flow_cflag) {
  termios tio{};
  tio.c_iflag = BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | INPCK | IMAXBEL | flow_iflag;
  tio.c_oflag = OPOST | ONLCR | OCRNL;
  tio.c_lflag = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;
  tio.c_cflag = CS7 | PARENB | HUPCL | flow_cflag;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 5;
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);
  return tio;
}

TEST(MakeTermios, GivesARawLineWithoutSoftwareFlowControlAndKeepsHardwareFlowControl) {
  const struct {
    const char* name;
    tcflag_t flow_iflag;
    tcflag_t flow_cflag;
  } cases[] = {
      {"none", 0, 0},
      {"software", IXON | IXOFF | IXANY, 0},
      {"hardware", 0, CRTSCTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    termios out{};
    ASSERT_TRUE(MakeTermios(CookedTerminal(c.flow_iflag, c.flow_cflag), LineSettings{}, out));
    EXPECT_EQ(out.c_iflag, 0u);
    EXPECT_EQ(out.c_oflag & OPOST, 0u);
    EXPECT_EQ(out.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(out.c_cflag & CRTSCTS, c.flow_cflag);
    EXPECT_EQ(out.c_cflag & (CSIZE | PARENB | CREAD | CLOCAL), CS8 | CREAD | CLOCAL);
    EXPECT_EQ(out.c_cc[VMIN], 0);
    EXPECT_EQ(out.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&out), B9600);
  }
}

TEST(MakeTermios, RefusesABaudRateWithoutATermiosSpeed) {
  const termios current = CookedTerminal(0, 0);
  termios out = current;
  LineSettings settings;
  settings.baud = 12345;
  EXPECT_FALSE(MakeTermios(current, settings, out));
}

// What OpenTermiosPort says of `path` to a user other than root (root's
// open overrides exclusive mode); nothing when no such user can be had.
std::optional<std::string> ReasonForAUser(const std::string& path) {
  return test::TextFromChild([&]() -> std::optional<std::string> {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      return std::nullopt;
    }
    const OpenedPort opened = OpenTermiosPort(path);
    if (opened) return std::nullopt;
    return opened.reason();
  });
}

// A host killed while it held a pseudo-terminal leaves the slave in
// exclusive mode for as long as the master (socat, say) stays open.
TEST(OpenTermiosPort, ExclusiveModeLeftBehindIsTheReasonOfEbusy) {
  test_support::TempDir locks;
  ::setenv("TESSALY_LOCK_DIR", locks.path().c_str(), 1);
  const PseudoTerminal pty = OpenPseudoTerminal();
  ASSERT_NE(pty.master, nullptr);
  const int killed_holder = ::open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(killed_holder, 0);
  ASSERT_EQ(::ioctl(killed_holder, TIOCEXCL), 0);
  ::close(killed_holder);
  ASSERT_EQ(::chmod(pty.slave_path.c_str(), 0666), 0);  // only exclusive mode keeps the user out
  const std::optional<std::string> reason = ReasonForAUser(pty.slave_path);
  ::unsetenv("TESSALY_LOCK_DIR");
  if (!reason) GTEST_SKIP() << "no user other than root to open the port as";
  EXPECT_EQ(*reason, pty.slave_path +
                         ": held exclusively by a process that has ended or that the system "
                         "does not name");
}

// A host decides by the kind of failure and shows the reason: each way an
// open fails has its own kind, and its reason is the text users know.
TEST(OpenSerialPort, EachFailureHasItsKindAndItsReason) {
  test_support::TempDir locks;
  ::setenv("TESSALY_LOCK_DIR", locks.path().c_str(), 1);
  const PseudoTerminal pty = OpenPseudoTerminal();
  ASSERT_NE(pty.master, nullptr);
  const OpenedPort holder = OpenSerialPort(pty.slave_path);
  ASSERT_TRUE(holder.ok()) << holder.reason();
  const struct {
    std::string name;
    PortFault fault;
    std::string reason;  // its start, when the rest is the system's
  } cases[] = {
      {"/nonexistent/ttyX", PortFault::kNoSuchPort,
       "/nonexistent/ttyX: No such file or directory"},
      {"/dev/null", PortFault::kNotATerminal, "/dev/null: not a terminal"},
      {pty.slave_path, PortFault::kHeld, pty.slave_path + ": "},
      {"socket://127.0.0.1", PortFault::kNoSuchPort, "socket://127.0.0.1: not HOST:PORT"},
      {"rfc2217://h:0", PortFault::kNoSuchPort,
       "rfc2217://h:0: the port \"0\" is not a number from 1 to 65535"},
      // Nothing listens on port 1 of the loopback.
      {"socket://127.0.0.1:1", PortFault::kUnreachable, "127.0.0.1:1: Connection refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenedPort opened = OpenSerialPort(c.name);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.fault(), c.fault);
    EXPECT_TRUE(opened.reason().starts_with(c.reason)) << opened.reason();
  }
  ::unsetenv("TESSALY_LOCK_DIR");
}

// The library's port on the slave of a pseudo-terminal, the test holding
// the master.
class TermiosPortOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TESSALY_LOCK_DIR", locks_.path().c_str(), 1);
    pty = OpenPseudoTerminal();
    ASSERT_NE(pty.master, nullptr);
    OpenedPort opened = OpenSerialPort(pty.slave_path);
    ::unsetenv("TESSALY_LOCK_DIR");
    ASSERT_TRUE(opened.ok()) << opened.reason();
    port_ = std::move(opened).value();
  }

  test_support::TempDir locks_;
  PseudoTerminal pty;
  std::unique_ptr<SerialPort> port_;
};

TEST_F(TermiosPortOnPty, CallsThatFailTellTheirKind) {
  SerialPort& port = *port_;
  LineSettings no_speed;
  no_speed.baud = 12345;
  EXPECT_EQ(port.ApplySettings(no_speed).fault(), PortFault::kRefused);
  EXPECT_TRUE(port.ApplySettings(LineSettings{}).ok());

  pty.master.reset();
  const std::uint8_t byte = 'x';
  const PortResult<std::size_t> written = port.WriteSome(&byte, 1);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.fault(), PortFault::kHungUp);
  EXPECT_TRUE(port.HungUp());
}

// The read system calls this process has made so far, one of them this
// call's own.
long ReadCalls() {
  const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::array<char, 512> text{};
  const ssize_t got = ::read(fd, text.data(), text.size() - 1);
  ::close(fd);
  if (got <= 0) return -1;
  const char* at = std::strstr(text.data(), "syscr: ");
  return at == nullptr ? -1 : std::strtol(at + 7, nullptr, 10);
}

// What ReadCalls() adds to the count itself; -1 when there is no count.
long OwnReadCalls() {
  const long first = ReadCalls();
  return first < 0 ? -1 : ReadCalls() - first;
}

// A reader takes what a wake-up found until nothing comes: one read of the
// driver for the lot, and no look again until the process has waited.
TEST_F(TermiosPortOnPty, AReadUntilNothingComesCostsOneReadUntilTheClockWaits) {
  SerialPort& port = *port_;
  ASSERT_TRUE(port.ApplySettings(LineSettings{}).ok());
  const long own = OwnReadCalls();
  if (own != 1) GTEST_SKIP() << "no read count in /proc/self/io";

  const auto Burst = [&](std::size_t length, std::uint8_t from) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(from + i);
    ASSERT_EQ(pty.master->Write(bytes.data(), bytes.size(), 1000).value(), length);
    // The terminal is read only once all of it has arrived.
    port.SetReadThreshold(length);
    ASSERT_TRUE(port.WaitReadable(1000));
    port.SetReadThreshold(1);
  };
  const auto ReadAll = [&] {
    std::vector<int> got;
    for (int byte; (byte = port.ReadByte()) >= 0;) got.push_back(byte);
    return got;
  };
  const struct {
    const char* name;
    std::size_t length;
  } cases[] = {{"one byte", 1}, {"a reply", 2}, {"a look's worth", 120}, {"the most a wait takes", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Burst(c.length, 7);
    const long before = ReadCalls();
    const std::vector<int> got = ReadAll();
    EXPECT_EQ(port.ReadByte(), -1);
    EXPECT_EQ(ReadCalls() - before - own, 1);
    ASSERT_EQ(got.size(), c.length);
    EXPECT_EQ(got.front(), 7);
    EXPECT_EQ(got.back(), static_cast<int>(7 + c.length - 1) & 0xFF);
  }

  // What came after the read is there once the process has waited.
  Burst(3, 'a');
  EXPECT_EQ(ReadAll(), (std::vector<int>{'a', 'b', 'c'}));
}

// Linux hands a terminal's reader at most 64 bytes a read while more than
// 64 are to wake it: a read that comes back short has then not emptied the
// driver. The threshold asked for, and one another program left.
TEST_F(TermiosPortOnPty, AThresholdAbove64BytesStillHandsOutAllThatWaits) {
  const auto ReadAll = [](SerialPort& port) {
    std::size_t got = 0;
    while (port.ReadByte() >= 0) ++got;
    return got;
  };
  const std::vector<std::uint8_t> burst(500, 'b');
  SerialPort& asked = *port_;
  ASSERT_TRUE(asked.ApplySettings(LineSettings{}).ok());
  asked.SetReadThreshold(200);
  ASSERT_EQ(pty.master->Write(burst.data(), burst.size(), 1000).value(), burst.size());
  ASSERT_TRUE(asked.WaitReadable(1000));
  EXPECT_EQ(ReadAll(asked), burst.size()) << "threshold asked for";

  PseudoTerminal other = OpenPseudoTerminal();
  ASSERT_NE(other.master, nullptr);
  const int fd = ::open(other.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  tio.c_cc[VMIN] = 100;
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
  ::close(fd);
  ::setenv("TESSALY_LOCK_DIR", locks_.path().c_str(), 1);
  OpenedPort opened = OpenSerialPort(other.slave_path);
  ::unsetenv("TESSALY_LOCK_DIR");
  ASSERT_TRUE(opened.ok()) << opened.reason();
  SerialPort& left = *opened.value();
  ASSERT_EQ(other.master->Write(burst.data(), burst.size(), 1000).value(), burst.size());
  ASSERT_TRUE(left.WaitReadable(1000));
  EXPECT_EQ(ReadAll(left), burst.size()) << "threshold left by another program";
}

// A wait on the port that ended with nothing come (its time up, or another
// source woke it) leaves nothing to read: the reader costs no read until
// the process waits again, and what comes then is seen.
TEST_F(TermiosPortOnPty, AWaitThatSawNothingComeCostsNoRead) {
  SerialPort& port = *port_;
  ASSERT_TRUE(port.ApplySettings(LineSettings{}).ok());
  const long own = OwnReadCalls();
  if (own != 1) GTEST_SKIP() << "no read count in /proc/self/io";
  Waitable* line = &port;
  const auto WaitOnLine = [&](Millis at_most) {
    Clock& clock = TheClock();
    clock.WaitUntil({&line, 1}, clock.NowMs() + at_most);
  };

  WaitOnLine(5);
  long before = ReadCalls();
  EXPECT_EQ(port.ReadByte(), -1);
  EXPECT_EQ(ReadCalls() - before - own, 0);

  const std::uint8_t byte = 'q';
  ASSERT_EQ(pty.master->Write(&byte, 1, 1000).value(), 1u);
  WaitOnLine(1000);
  EXPECT_EQ(port.ReadByte(), 'q');

  // A threshold above one byte lets a wait end with bytes there.
  const std::uint8_t two[] = {'x', 'y'};
  ASSERT_EQ(pty.master->Write(two, 2, 1000).value(), 2u);
  port.SetReadThreshold(2);
  ASSERT_TRUE(port.WaitReadable(1000));
  port.SetReadThreshold(3);
  WaitOnLine(5);
  EXPECT_EQ(port.ReadByte(), 'x');
  EXPECT_EQ(port.ReadByte(), 'y');
}

}  // namespace
}  // namespace tessaly::platform
