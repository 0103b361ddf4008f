// A line held between transfers, watched as a host watches it: its
// descriptor polled for a hang-up alone, and the check that says why it is
// gone. A pseudo-terminal whose other end closes and a device server that
// closes the connection, through the public interface.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "api/session.h"
#include "platform/pseudo_terminal.h"
#include "support/loopback.h"
#include "support/recording_driver.h"
#include "support/temp_dir.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

// The far end of a line the library opens by name.
class FarEnd {
 public:
  virtual ~FarEnd() = default;
  virtual std::string Name() const = 0;
  // What DncPortError says once the far end has gone.
  virtual std::string Gone() const = 0;
  virtual void SendByte() = 0;
  virtual void Close() = 0;
};

class PseudoTerminalEnd final : public FarEnd {
 public:
  PseudoTerminalEnd() : pty_(platform::OpenPseudoTerminal()) {
    if (pty_.master == nullptr) ADD_FAILURE() << "no pseudo-terminal";
  }
  std::string Name() const override { return pty_.slave_path; }
  std::string Gone() const override {
    return pty_.slave_path + ": the line hung up (its other end closed, or the device is gone)";
  }
  void SendByte() override {
    const std::uint8_t byte = 0x06;
    ASSERT_EQ(pty_.master->Write(&byte, 1).value_or(0), 1u);
  }
  void Close() override { pty_.master.reset(); }

 private:
  platform::PseudoTerminal pty_;
};

// A device server of the test's own: the library's connection waits in the
// listener's queue until the test takes it.
class DeviceServerEnd final : public FarEnd {
 public:
  DeviceServerEnd() : listener_(test::BindLoopback(port_)) { ::listen(listener_, 1); }
  ~DeviceServerEnd() override {
    Close();
    ::close(listener_);
  }
  std::string Name() const override { return "socket://127.0.0.1:" + std::to_string(port_); }
  std::string Gone() const override {
    return "127.0.0.1:" + std::to_string(port_) + ": the device server closed the connection";
  }
  void SendByte() override {
    const std::uint8_t byte = 0x06;
    ASSERT_EQ(::send(Client(), &byte, 1, MSG_NOSIGNAL), 1);
  }
  void Close() override {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }

 private:
  int Client() {
    if (client_ < 0) client_ = ::accept(listener_, nullptr, nullptr);
    return client_;
  }

  int port_ = 0;
  int listener_;
  int client_ = -1;
};

struct WatchCase {
  const char* name;
  std::function<std::unique_ptr<FarEnd>()> make;
};

void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.name; }

class PortWatch : public ::testing::TestWithParam<WatchCase> {
 protected:
  void SetUp() override {
    ::setenv("TESSALY_LOCK_DIR", locks_.path().c_str(), 1);
    ASSERT_EQ(DncSetWorkingDirectory(work_.path().c_str()), 1);
    far_ = GetParam().make();
  }
  void TearDown() override {
    fCloseComm();
    TheSession().WorkDir() = WorkingDirectory{};
    ::unsetenv("TESSALY_LOCK_DIR");
  }

  // The events a poll for a hang-up alone reports now; 0 when none.
  static short HangUpEvents(int fd, int wait_ms) {
    pollfd watch{fd, POLLRDHUP, 0};
    return ::poll(&watch, 1, wait_ms) == 1 ? watch.revents : 0;
  }

  test_support::TempDir locks_;
  test_support::TempDir work_;
  test::RecordingDriver driver_;
  std::unique_ptr<FarEnd> far_;
};

TEST_P(PortWatch, TheDescriptorWakesForAHangUpAloneAndTheCheckSaysWhy) {
  ASSERT_EQ(fOpenComm(far_->Name().c_str(), 7, 4, 0, 1), 1) << DncPortError();
  const int fd = DncPortDescriptor();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(DncCheckOpenPort(), 1);
  EXPECT_STREQ(DncPortError(), "");
  // Data waiting is no reason to wake, and the check leaves it unread.
  far_->SendByte();
  pollfd data{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&data, 1, 10000), 1);
  EXPECT_EQ(HangUpEvents(fd, 0), 0);
  EXPECT_EQ(DncCheckOpenPort(), 1);
  EXPECT_EQ(TheSession().Line().SerialReadByte(), 0x06);

  far_->Close();
  // Ready at once: the bound only keeps a broken test from hanging.
  EXPECT_NE(HangUpEvents(fd, 10000) & (POLLRDHUP | POLLHUP | POLLERR), 0);
  EXPECT_EQ(DncCheckOpenPort(), 0);
  EXPECT_EQ(DncPortError(), far_->Gone());
  EXPECT_EQ(DncCheckOpenPort(), 0);  // gone for good
  EXPECT_EQ(DncPortDescriptor(), fd);

  EXPECT_EQ(fCloseComm(), 1);
  EXPECT_EQ(DncPortDescriptor(), -1);
  EXPECT_EQ(DncCheckOpenPort(), 0);
  EXPECT_STREQ(DncPortError(), "no port is open");
  EXPECT_TRUE(driver_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortWatch,
    ::testing::Values(
        WatchCase{"PseudoTerminal", [] { return std::make_unique<PseudoTerminalEnd>(); }},
        WatchCase{"DeviceServer", [] { return std::make_unique<DeviceServerEnd>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly
