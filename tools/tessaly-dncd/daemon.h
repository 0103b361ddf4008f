// One machine's service: holds its line and carries the command desk's
// traffic over MQTT, commands and cancels in, state, progress, results and
// directories out. Everything waits in one place (poll on the broker
// thread's descriptor, and on the held line for a hang-up, until the next
// deadline), and while an export runs, the library's events give the broker
// its turn.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/command_desk.h"
#include "service/command_runner.h"
#include "service/journal.h"
#include "service/line_keeper.h"
#include "service/machine_config.h"
#include "service/broker_link.h"
#include "systemd.h"

namespace tessaly::daemon {

class Daemon final : private service::DeskSink {
 public:
  Daemon(const service::ServiceConfig& config, std::unique_ptr<service::Journal> journal);

  // Runs until SIGTERM or SIGINT: 0 after a clean stop, 1 when the broker
  // cannot be used at all, the working directory is held by another
  // process or the journal cannot be read.
  int Run();

 private:
  // The desk's sink: its results and events on their topics, and the log.
  Ticket PublishResult(const service::CommandResult& result) override;
  Ticket PublishState(const service::StateEvent& state) override;
  Ticket PublishProgress(const service::ProgressEvent& progress) override;
  Ticket PublishDirectory(const service::DirectoryEvent& directory) override;
  void Ended(const service::CommandResult& result) override;
  void Note(const std::string& text) override;

  // Waits at most `wait_ms` (0: only looks) for the broker and the signals,
  // then handles what came.
  void Serve(std::int64_t wait_ms);
  void BrokerChanged(const service::BrokerEvent& event);
  void ShowStatus() const;
  void Handle(const service::MqttMessage& message);
  // What the broker acknowledged, and a new connection, for the desk.
  void HandleLinkNews();
  void Stop();
  std::int64_t NextDeadlineMs() const;
  void FeedWatchdog();
  std::string Topic(const char* leaf) const;

  const service::ServiceConfig& config_;
  std::unique_ptr<service::Journal> journal_;
  Log log_;
  service::BrokerLink link_;
  service::LineKeeper line_;
  service::CommandRunner runner_;
  service::CommandDesk desk_;
  std::optional<std::int64_t> watchdog_ms_;
  std::int64_t watchdog_due_ = 0;
  std::string broker_said_ = "broker connecting";
  bool stopping_ = false;
};

}  // namespace tessaly::daemon
