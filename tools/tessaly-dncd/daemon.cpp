#include "daemon.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <ctime>

#include "service/names.h"
#include "service/payloads.h"
#include "steady_clock.h"
#include "stop_signal.h"
#include "tessalydnc.h"

namespace tessaly::daemon {

namespace {

using service::Command;
using service::CommandResult;
using service::Outcome;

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

host::LibraryFiles FilesOf(const service::MachineConfig& machine) {
  return {machine.program_dir, machine.extension, machine.job_dir, machine.work_dir};
}

// The command as the journal keeps it: whole, unless it was refused for
// its size.
std::string AsJournaled(const std::string& payload) {
  if (payload.size() <= service::kLargestCommand) return payload;
  return "(" + std::to_string(payload.size()) + " bytes, not kept)";
}

// The result of a command that did not run (refused, cancelled waiting).
CommandResult NotRun(const std::string& id, const std::string& op, Outcome outcome,
                     const std::string& reason) {
  CommandResult result;
  result.id = id;
  result.op = op;
  result.outcome = outcome;
  result.reason = reason;
  return result;
}

}  // namespace

Daemon::Daemon(const service::ServiceConfig& config, std::unique_ptr<service::Journal> journal)
    : config_(config),
      journal_(std::move(journal)),
      log_(config.machine.machine),
      link_(LinkOptions(config), host::SteadyMs),
      state_(config.machine.machine,
             [this](const std::string& payload) {
               link_.Publish(Topic("state"), payload, kQos1, true);
               ShowStatus();
             },
             service::NowUtc),
      line_([this] { return OpenLine(config_.machine); }, [] { fCloseComm(); }, LineGone,
            host::SteadyMs),
      runner_(FilesOf(config.machine),
              {[this] {
                 host::ClearStopDescriptor();
                 Serve(0);
               },
               [this](const service::ProgressEvent& progress) {
                 link_.Publish(Topic("progress"), service::ProgressPayload(progress), kQos0, false);
               },
               [this](const service::DirectoryEvent& directory) {
                 link_.Publish(Topic("directory"), service::DirectoryPayload(directory), kQos1, true);
               },
               host::SteadyMs, WatchdogIntervalMs().value_or(0)}),
      watchdog_ms_(WatchdogIntervalMs()) {}

std::string Daemon::Topic(const char* leaf) const {
  return config_.mqtt.prefix + "/" + config_.machine.machine + "/" + leaf;
}

int Daemon::Run() {
  host::CatchStopSignals();
  if (!link_.Start()) {
    log_.Note("the broker cannot be used: " + link_.LastError());
    return 1;
  }
  line_.Start();
  ShowState();
  EndUnfinished();
  NotifyReady();
  log_.Note("started");
  watchdog_due_ = host::SteadyMs();
  while (host::StopSignal() == 0) {
    const std::int64_t wait = std::max<std::int64_t>(NextDeadlineMs() - host::SteadyMs(), 0);
    Serve(wait);
    line_.Serve();
    ShowState();
    RunNext();
  }
  Stop();
  return 0;
}

std::int64_t Daemon::NextDeadlineMs() const {
  std::int64_t deadline = std::min(link_.NextDeadlineMs(), line_.NextDeadlineMs());
  if (watchdog_ms_) deadline = std::min(deadline, watchdog_due_);
  // Commands waiting are run (or refused) at once.
  return queue_.Empty() ? deadline : host::SteadyMs();
}

void Daemon::FeedWatchdog() {
  if (!watchdog_ms_ || host::SteadyMs() < watchdog_due_) return;
  NotifyWatchdog();
  watchdog_due_ = host::SteadyMs() + *watchdog_ms_;
}

void Daemon::Serve(std::int64_t wait_ms) {
  // The held line wakes the wait only when it hangs up, and only while no
  // export uses it.
  const int line = running_ || !line_.Up() ? -1 : DncPortDescriptor();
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
  for (const service::LinkEvent& event : link_.TakeEvents()) BrokerChanged(event);
  for (const service::MqttMessage& message : link_.TakeMessages(running_ ? kMessagesInExport : kMessagesBetween)) {
    Handle(message);
  }
  if (ready > 0 && fds[1].revents != 0) line_.CheckLine();
  if (running_ && host::StopSignal() != 0) runner_.Cancel();
  FeedWatchdog();
}

// Each change of the broker's connection is logged once (a retry that
// fails as the last one did is no news) and shown in systemd's status. A
// broker that comes back may hold the last will as the state: the live
// one is published again.
void Daemon::BrokerChanged(const service::LinkEvent& event) {
  const bool connected = event.kind == service::LinkEvent::Kind::kConnected;
  if (connected) state_.Republish();
  const std::string said = connected ? "broker connected" : "broker: " + event.reason;
  if (said == broker_said_) return;
  broker_said_ = said;
  log_.Note(said);
  ShowStatus();
}

void Daemon::ShowStatus() const { NotifyStatus("line " + state_.Summary() + "; " + broker_said_); }

void Daemon::Handle(const service::MqttMessage& message) {
  if (message.topic == Topic("cmd") && message.oversize > 0) {
    Refuse({}, {}, {}, service::OversizeReason(message.oversize));
  } else if (message.topic == Topic("cmd")) {
    Received(message.payload);
  } else if (message.topic == Topic("cancel")) {
    CancelAsked(message.payload);
  }
}

void Daemon::Received(const std::string& payload) {
  const service::ParsedCommand parsed = service::ParseCommand(payload);
  if (!parsed.command) {
    Refuse(parsed.id, parsed.op, payload, parsed.reason);
    return;
  }
  const Command& command = *parsed.command;
  const std::string op(service::OpName(command.op));
  switch (journal_->Receive(command.id, op, payload, service::NowUtc())) {
    case service::Journal::Receipt::kSeen:
      PublishJournaled(command.id);
      return;
    case service::Journal::Receipt::kFailed:
      log_.Note("the journal refused command " + command.id + ": " + journal_->Error());
      Finish(NotRun(command.id, op, Outcome::kRefused, "the journal refused the command: " + journal_->Error()));
      return;
    case service::Journal::Receipt::kNew:
      break;
  }
  if (!queue_.Push(command)) {
    Finish(NotRun(command.id, op, Outcome::kRefused, "queue full"));
  }
}

// A refusal is journaled like any command, unless it has no id to keep it
// under; an id seen before is answered from the journal.
void Daemon::Refuse(const std::string& id, const std::string& op, const std::string& payload,
                    const std::string& reason) {
  const CommandResult refused = NotRun(id, op, Outcome::kRefused, reason);
  if (id.empty()) {
    log_.Result(refused);
    link_.Publish(Topic("result"), service::ResultPayload(refused), kQos1, false);
    return;
  }
  const auto receipt = journal_->Receive(id, op, AsJournaled(payload), service::NowUtc());
  if (receipt == service::Journal::Receipt::kSeen) {
    PublishJournaled(id);
    return;
  }
  Finish(refused);
}

void Daemon::PublishJournaled(const std::string& id) {
  const std::optional<service::JournalEntry> entry = journal_->Find(id);
  // One still waiting or running gets its result when it ends.
  if (!entry || !entry->result) return;
  link_.Publish(Topic("result"), service::ResultPayload(*entry->result), kQos1, false);
}

void Daemon::CancelAsked(const std::string& payload) {
  std::string reason;
  const std::optional<std::string> id = service::ParseCancel(payload, reason);
  if (!id) {
    log_.Note("cancel refused: " + reason);
    return;
  }
  if (running_ && running_->id == *id) {
    runner_.Cancel();
    return;
  }
  const std::optional<service::JournalEntry> entry = journal_->Find(*id);
  if (entry && queue_.Remove(*id)) {
    Finish(NotRun(*id, entry->op, Outcome::kCancelled, "cancelled before it ran"));
  }
}

void Daemon::RunNext() {
  if (running_) return;
  while (!queue_.Empty() && !line_.Up()) {
    const Command command = *queue_.Pop();
    Finish(NotRun(command.id, std::string(service::OpName(command.op)), Outcome::kRefused,
            "the line is down: " + line_.Reason()));
  }
  if (queue_.Empty()) return;
  running_ = queue_.Pop();
  const std::string op(service::OpName(running_->op));
  journal_->Start(running_->id, service::NowUtc());
  state_.Busy(running_->id, op);
  // The export's waits end for the broker and the stop signals, and only
  // for them (and the watchdog's idle events): the service is not woken
  // for nothing while a transfer runs.
  DncAddWaitDescriptor(link_.Descriptor());
  DncAddWaitDescriptor(host::StopDescriptor());
  const CommandResult result = runner_.Run(*running_);
  DncRemoveWaitDescriptor(host::StopDescriptor());
  DncRemoveWaitDescriptor(link_.Descriptor());
  running_.reset();
  Finish(result);
  if (result.outcome == Outcome::kFailed) line_.Failed();
  ShowState();
}

// Journaled first, then published and logged.
void Daemon::Finish(const CommandResult& result) {
  if (!journal_->End(result)) log_.Note("the journal did not take " + result.id + ": " + journal_->Error());
  link_.Publish(Topic("result"), service::ResultPayload(result), kQos1, false);
  log_.Result(result);
}

// Commands the service stopped on (killed, or the machine lost power):
// they end as failed, so that the MES is told.
void Daemon::EndUnfinished() {
  for (const service::JournalEntry& entry : journal_->Unfinished()) {
    CommandResult result =
        NotRun(entry.id, entry.op, Outcome::kFailed, "the service stopped before the command ended");
    result.started = entry.started;
    result.ended = service::NowUtc();
    Finish(result);
  }
}

void Daemon::ShowState() {
  if (running_) return;
  if (line_.Up()) {
    if (!line_reason_shown_.empty()) log_.Note("the line is open");
    line_reason_shown_.clear();
    state_.Idle();
    return;
  }
  if (line_.Reason() != line_reason_shown_) log_.Note("the line is down: " + line_.Reason());
  line_reason_shown_ = line_.Reason();
  state_.Down(line_.Reason());
}

// After SIGTERM: the transfer that ran is cancelled already (its result
// is out), the state says offline, the session ends cleanly (no will), the
// line closes.
void Daemon::Stop() {
  stopping_ = true;
  NotifyStopping();
  log_.Note("stopping");
  while (const std::optional<Command> waiting = queue_.Pop()) {
    Finish(NotRun(waiting->id, std::string(service::OpName(waiting->op)), Outcome::kCancelled,
            "the service stopped before it ran"));
  }
  state_.Offline();
  const std::int64_t until = host::SteadyMs() + kFlushMs;
  while (link_.Connected() && !link_.Settled() && host::SteadyMs() < until) {
    Serve(until - host::SteadyMs());
  }
  link_.Disconnect();
  fCloseComm();
}

}  // namespace tessaly::daemon
