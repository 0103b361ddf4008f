// The simulated controller on the manual clock at the far end of an
// in-memory line, with the test playing the PC byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/memory_line.h"
#include "sim/controller.h"
#include "sim/drivers.h"
#include "support/temp_dir.h"

namespace tessaly::sim {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The PC's blocks, framed here independently of the simulator's framing.
inline Bytes WithCheck(Bytes block) {
  std::uint8_t check = 0;
  for (std::size_t i = 1; i < block.size(); ++i) check ^= block[i];
  block.push_back(check);
  return block;
}
inline Bytes PcHeader(char type, char operation, std::string_view name) {
  return WithCheck(Bytes{0x01, static_cast<std::uint8_t>(type), 'N',
                         static_cast<std::uint8_t>(operation), 0x02} +
                   B(name) + Bytes{0x03});
}
inline Bytes PcData(std::string_view data) {
  return WithCheck(Bytes{0x02} + B(data) + Bytes{0x03});
}

inline const Bytes kEnq{0x05};
inline const Bytes kEot{0x04};
inline const Bytes kAck0{0x10, '0'};
inline const Bytes kAck1{0x10, '1'};
inline const Bytes kNakDel{0x15, 0x7F};
inline const Bytes kDleEot{0x10, 0x04};
inline const Bytes kEnqDel{0x05, 0x7F};
inline const Bytes kEotDel{0x04, 0x7F};

class SimTest : public ::testing::Test {
 protected:
  SimTest() { platform::InstallClock(&clock_); }
  ~SimTest() override {
    driver_.reset();
    controller_.reset();
    platform::InstallClock(nullptr);
  }

  // A fresh controller on the far end (replacing any before it).
  void Start(const Options& options = {}) {
    driver_.reset();
    controller_.reset();
    controller_ = std::make_unique<Controller>(*far_, options, store_.path());
    driver_ = std::make_unique<ManualClockDriver>(clock_, *line_, *controller_);
  }

  // Writes `bytes` as the PC, lets the controller act at this instant, and
  // gives what it wrote back.
  Bytes Send(const Bytes& bytes) {
    static_cast<void>(pc_->Write(bytes.data(), bytes.size()));
    return Received();
  }
  // Lets `ms` pass and gives what the controller wrote meanwhile.
  Bytes After(platform::Millis ms) {
    clock_.Advance(ms);
    return Received();
  }
  // Everything the controller wrote up to now.
  Bytes Received() {
    clock_.WaitUntil({}, clock_.NowMs());  // runs what is due at this instant
    Bytes bytes;
    for (int byte = pc_->ReadByte(); byte >= 0; byte = pc_->ReadByte()) {
      bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    return bytes;
  }

  // One whole exchange from the PC's ENQ to its EOT; the replies in order.
  Bytes PcTransmits(const std::vector<Bytes>& blocks) {
    Bytes replies = Send(kEnq);
    for (const Bytes& block : blocks) replies = replies + Send(block);
    return replies + Send(kEot);
  }

  platform::ManualClock clock_;
  test_support::TempDir store_;
  std::shared_ptr<platform::MemoryLine> line_ = platform::MemoryLine::Create();
  std::unique_ptr<platform::SerialPort> pc_ = line_->OpenEnd(platform::End::kPc);
  std::unique_ptr<platform::SerialPort> far_ = line_->OpenEnd(platform::End::kFar);
  std::unique_ptr<Controller> controller_;
  std::unique_ptr<ManualClockDriver> driver_;
};

}  // namespace tessaly::sim
