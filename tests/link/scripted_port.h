// A serial port whose answers a test sets and whose purges, settings and
// closing it records, for the steps a real line cannot be made to fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/serial_port.h"

namespace tessaly::test {

// Belongs to the test and must outlive the port, which keeps a reference to it and writes to it
// even while being destroyed. Answers can be changed while the port is in use.
struct PortScript {
  // Answers.
  platform::PortStatus status;
  bool input_purge_fails = false;
  bool output_purge_fails = false;
  bool queue_sizes_fail = false;
  bool get_settings_fails = false;
  bool apply_settings_fails = false;
  // Record.
  bool open = false;
  // In the order of the calls, with the purges that failed included.
  std::vector<platform::Queue> purged;
  std::size_t input_queue_size = 0;
  std::size_t output_queue_size = 0;
  // Empty until a call of ApplySettings succeeds; a failed one leaves the earlier value.
  std::optional<platform::LineSettings> applied;
};

class ScriptedPort final : public platform::SerialPort {
 public:
  explicit ScriptedPort(PortScript& script) : script_(script) { script_.open = true; }
  ~ScriptedPort() override { script_.open = false; }

  bool Ready() const override { return false; }
  platform::PortResult<platform::LineSettings> GetSettings() override {
    return Unless(script_.get_settings_fails, platform::LineSettings{});
  }
  platform::PortResult<> ApplySettings(const platform::LineSettings& settings) override {
    if (script_.apply_settings_fails) return Failure();
    script_.applied = settings;
    return {};
  }
  platform::PortResult<> SetQueueSizes(std::size_t input, std::size_t output) override {
    // Recorded before the answer is chosen, so the sizes asked for can be read even when the call
    // fails.
    script_.input_queue_size = input;
    script_.output_queue_size = output;
    return Unless(script_.queue_sizes_fail);
  }
  int ReadByte() override { return -1; }
  // Claims to have taken every byte and drops them all.
  platform::PortResult<std::size_t> WriteSome(const std::uint8_t*, std::size_t length) override {
    return length;
  }
  bool CanWrite() const override { return true; }
  // Gives the same status each time: a purge does not lower the queued counts, which stay as the
  // test set them.
  platform::PortStatus TakeStatus() override { return script_.status; }
  platform::PortResult<> Purge(platform::Queue queue) override {
    script_.purged.push_back(queue);
    return Unless(queue == platform::Queue::kInput ? script_.input_purge_fails
                                                   : script_.output_purge_fails);
  }

 private:
  static platform::PortError Failure() {
    return {platform::PortFault::kFailed, "the script has this call fail"};
  }
  // The default type lets a call without a value return PortResult<>, as Purge and SetQueueSizes
  // do.
  template <typename T = std::monostate>
  static platform::PortResult<T> Unless(bool fails, T value = {}) {
    if (fails) return Failure();
    return value;
  }

  PortScript& script_;
};

}  // namespace tessaly::test
