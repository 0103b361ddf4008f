// One machine's service: holds its line, takes commands from the broker
// into a queue and runs them one at a time, publishes its state, progress,
// results and directories, and keeps the journal. Everything waits in one
// place (poll on the broker thread's descriptor, and on the held line for
// a hang-up, until the next deadline), and while an export runs, the
// library's events give the broker its turn.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/command_queue.h"
#include "service/command_runner.h"
#include "service/journal.h"
#include "service/line_keeper.h"
#include "service/machine_config.h"
#include "service/mqtt_link.h"
#include "service/state_publisher.h"
#include "systemd.h"

namespace tessaly::daemon {

class Daemon {
 public:
  Daemon(const service::ServiceConfig& config, std::unique_ptr<service::Journal> journal);

  // Runs until SIGTERM or SIGINT: 0 after a clean stop, 1 when the broker
  // cannot be used at all.
  int Run();

 private:
  // Waits at most `wait_ms` (0: only looks) for the broker and the signals,
  // then handles what came.
  void Serve(std::int64_t wait_ms);
  void BrokerChanged(const service::LinkEvent& event);
  void ShowStatus() const;
  void Handle(const service::MqttMessage& message);
  void Received(const std::string& payload);
  void CancelAsked(const std::string& payload);
  void RunNext();
  void Finish(const service::CommandResult& result);
  void Refuse(const std::string& id, const std::string& op, const std::string& payload,
              const std::string& reason);
  void PublishJournaled(const std::string& id);
  void EndUnfinished();
  void ShowState();
  void Stop();
  std::int64_t NextDeadlineMs() const;
  void FeedWatchdog();
  std::string Topic(const char* leaf) const;

  const service::ServiceConfig& config_;
  std::unique_ptr<service::Journal> journal_;
  Log log_;
  service::MqttLink link_;
  service::StatePublisher state_;
  service::LineKeeper line_;
  service::CommandQueue queue_;
  service::CommandRunner runner_;
  std::optional<service::Command> running_;
  std::optional<std::int64_t> watchdog_ms_;
  std::int64_t watchdog_due_ = 0;
  std::string line_reason_shown_;
  std::string broker_said_ = "broker connecting";
  bool stopping_ = false;
};

}  // namespace tessaly::daemon
