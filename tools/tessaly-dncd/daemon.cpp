#include "daemon.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <ctime>

#include "service/payloads.h"
#include "steady_clock.h"
#include "stop_signal.h"
#include "tessalydnc.h"

namespace tessaly::daemon {

namespace {

using service::CommandResult;

constexpr int kQos0 = 0;
constexpr int kQos1 = 1;
// How long a stop waits for the broker to acknowledge the last messages.
constexpr std::int64_t kFlushMs = 5000;
// Between two events of a transfer a few messages are handled, so that a
// flood of commands cannot hold up the line; when no export runs, many.
constexpr std::size_t kMessagesInExport = 16;
constexpr std::size_t kMessagesBetween = 512;

// Opening the line shows its failure as a message box: answered OK, and
// said in the state's reason instead.
int QuietBox(void*, const char*, unsigned) { return 1; }

std::optional<std::string> OpenLine(const service::MachineConfig& machine) {
  DncSetAutomation(QuietBox, nullptr, nullptr, nullptr);
  const int opened = fOpenComm(machine.port.c_str(), machine.line.baud, machine.line.byte_size,
                               machine.line.parity, machine.line.stop_bits);
  DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
  if (opened == 1) return std::nullopt;
  const std::string why = DncPortError();
  return why.empty() ? machine.port + ": the port did not open" : why;
}

// Nothing while the held line is there, else why it has gone.
std::optional<std::string> LineGone() {
  if (DncCheckOpenPort() == 1) return std::nullopt;
  return std::string(DncPortError());
}

service::MqttOptions LinkOptions(const service::ServiceConfig& config) {
  service::MqttOptions options;
  options.broker = config.mqtt.broker;
  const std::string base = config.mqtt.prefix + "/" + config.machine.machine;
  options.client_id = base;
  options.username = config.mqtt.username;
  options.password = config.mqtt.password;
  options.cafile = config.mqtt.cafile;
  options.will_topic = base + "/state";
  options.will_payload = service::LastWillPayload(config.machine.machine);
  options.subscriptions = {base + "/cmd", base + "/cancel"};
  options.largest_payload = service::kLargestCommand;
  return options;
}

}  // namespace

Daemon::Daemon(const service::ServiceConfig& config, std::unique_ptr<service::Journal> journal,
               std::unique_ptr<program_library::ProgramLibrary> library)
    : config_(config),
      journal_(std::move(journal)),
      log_(config.machine.machine),
      link_(LinkOptions(config), host::SteadyMs),
      line_([this] { return OpenLine(config_.machine); }, [] { fCloseComm(); }, LineGone,
            host::SteadyMs),
      runner_(service::LibraryFilesOf(config.machine),
              {[this] {
                 host::ClearStopDescriptor();
                 Serve(0);
               },
               [this](const service::ProgressEvent& progress) { desk_.Progress(progress); },
               [this](const service::DirectoryEvent& directory) { desk_.Directory(directory); },
               host::SteadyMs, WatchdogIntervalMs().value_or(0)}),
      library_runner_(runner_, config.machine, std::move(library)),
      desk_(config.machine.machine, *journal_, line_, library_runner_, *this, service::NowUtc),
      watchdog_ms_(WatchdogIntervalMs()) {}

service::DeskSink::Ticket Daemon::PublishResult(const CommandResult& result) {
  return link_.Publish(Topic("result"), service::ResultPayload(result), kQos1, false);
}

service::DeskSink::Ticket Daemon::PublishState(const service::StateEvent& state) {
  const Ticket ticket = link_.Publish(Topic("state"), service::StatePayload(state), kQos1, true);
  ShowStatus();
  return ticket;
}

service::DeskSink::Ticket Daemon::PublishProgress(const service::ProgressEvent& progress) {
  return link_.Publish(Topic("progress"), service::ProgressPayload(progress), kQos0, false);
}

service::DeskSink::Ticket Daemon::PublishDirectory(const service::DirectoryEvent& directory) {
  return link_.Publish(Topic("directory"), service::DirectoryPayload(directory), kQos1, true);
}

void Daemon::Ended(const CommandResult& result) { log_.Result(result); }

void Daemon::Note(const std::string& text) { log_.Note(text); }

std::string Daemon::Topic(const char* leaf) const {
  return config_.mqtt.prefix + "/" + config_.machine.machine + "/" + leaf;
}

int Daemon::Run() {
  host::CatchStopSignals();
  line_.Start();
  // Another process has the working directory: the journal's rows and the
  // broker's session are left to it.
  if (DncWorkingDirectoryHolder() != 0) {
    log_.Note("cannot start: " + line_.Reason());
    return 1;
  }
  if (!link_.Start()) {
    log_.Note("the broker cannot be used: " + link_.LastError());
    return 1;
  }
  if (!desk_.Start()) return 1;
  // An export's waits end for the broker and the stop signals, and only for
  // them (and the watchdog's idle events): the service is not woken for
  // nothing while a transfer runs. The library watches them only then.
  DncAddWaitDescriptor(link_.Descriptor());
  DncAddWaitDescriptor(host::StopDescriptor());
  NotifyReady();
  log_.Note("started");
  watchdog_due_ = host::SteadyMs();
  while (host::StopSignal() == 0) {
    const std::int64_t wait = std::max<std::int64_t>(NextDeadlineMs() - host::SteadyMs(), 0);
    Serve(wait);
    line_.Serve();
    desk_.ShowState();
    desk_.RunNext();
  }
  Stop();
  DncRemoveWaitDescriptor(host::StopDescriptor());
  DncRemoveWaitDescriptor(link_.Descriptor());
  return 0;
}

std::int64_t Daemon::NextDeadlineMs() const {
  std::int64_t deadline = std::min(link_.NextDeadlineMs(), line_.NextDeadlineMs());
  if (watchdog_ms_) deadline = std::min(deadline, watchdog_due_);
  // Commands waiting are run (or refused) at once.
  return desk_.Waiting() ? host::SteadyMs() : deadline;
}

void Daemon::FeedWatchdog() {
  if (!watchdog_ms_ || host::SteadyMs() < watchdog_due_) return;
  NotifyWatchdog();
  watchdog_due_ = host::SteadyMs() + *watchdog_ms_;
}

void Daemon::Serve(std::int64_t wait_ms) {
  // The held line wakes the wait only when it hangs up, and only while no
  // export uses it.
  const int line = desk_.Running() || !line_.Up() ? -1 : DncPortDescriptor();
  std::array<pollfd, 2> fds{{{link_.Descriptor(), POLLIN, 0}, {line, POLLRDHUP, 0}}};
  const std::int64_t capped = std::min<std::int64_t>(wait_ms, 24 * 3600 * 1000);
  timespec timeout{static_cast<time_t>(capped / 1000), static_cast<long>(capped % 1000) * 1000000};
  // The stop signals are let in only while waiting, so that one that comes
  // just before the wait still ends it.
  sigset_t blocked, during;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigprocmask(SIG_BLOCK, &blocked, &during);
  sigdelset(&during, SIGTERM);
  sigdelset(&during, SIGINT);
  const bool stop_came = !stopping_ && host::StopSignal() != 0;
  // What woke the wait for the broker is the link's to find out in Serve.
  const int ready = stop_came && wait_ms > 0 ? 0 : ::ppoll(fds.data(), fds.size(), &timeout, &during);
  sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
  link_.Serve();
  for (const service::MqttMessage& message :
       link_.TakeMessages(desk_.Running() ? kMessagesInExport : kMessagesBetween)) {
    Handle(message);
  }
  HandleLinkNews();
  if (ready > 0 && fds[1].revents != 0) line_.CheckLine();
  if (host::StopSignal() != 0) desk_.CancelRunning();
  FeedWatchdog();
}

// Each change of the broker's connection is logged once (a retry that
// fails as the last one did is no news) and shown in systemd's status. A
// broker that comes back may hold the last will as the state: the live
// one is published again.
void Daemon::BrokerChanged(const service::BrokerEvent& event) {
  const bool connected = event.kind == service::BrokerEvent::Kind::kConnected;
  if (connected) desk_.Connected();
  const std::string said = connected ? "broker connected" : "broker: " + event.reason;
  if (said == broker_said_) return;
  broker_said_ = said;
  log_.Note(said);
  ShowStatus();
}

void Daemon::ShowStatus() const { NotifyStatus("line " + desk_.StateSummary() + "; " + broker_said_); }

void Daemon::Handle(const service::MqttMessage& message) {
  if (message.topic == Topic("cmd") && message.oversize > 0) {
    desk_.ReceivedOversize(message.oversize);
  } else if (message.topic == Topic("cmd")) {
    desk_.Received(message.payload);
  } else if (message.topic == Topic("cancel")) {
    desk_.CancelAsked(message.payload);
  }
}

void Daemon::HandleLinkNews() {
  for (const Ticket ticket : link_.TakeAcknowledged()) desk_.Acknowledged(ticket);
  for (const service::BrokerEvent& event : link_.TakeEvents()) BrokerChanged(event);
}

// After SIGTERM: the transfer that ran is cancelled already (its result
// is out), the state says offline, the session ends cleanly (no will), the
// line closes.
void Daemon::Stop() {
  stopping_ = true;
  NotifyStopping();
  log_.Note("stopping");
  desk_.Stop();
  const std::int64_t until = host::SteadyMs() + kFlushMs;
  while (link_.Connected() && !link_.Settled() && host::SteadyMs() < until) {
    Serve(until - host::SteadyMs());
  }
  link_.Disconnect();
  fCloseComm();
}

}  // namespace tessaly::daemon
