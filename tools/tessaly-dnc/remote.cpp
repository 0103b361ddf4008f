#include "remote.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

#include "compared_text.h"
#include "console_text.h"
#include "host.h"
#include "exit_report.h"
#include "platform/clock.h"
#include "progress.h"
#include "service/broker_link.h"
#include "service/payloads.h"
#include "stop_signal.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

constexpr int kExitNoBroker = 5;
constexpr int kExitNoResult = 6;
constexpr int kSignalExitBase = 128;
// A machine's service keeps its state retained on the broker from its
// first connection on, and the broker hands it over with the
// subscription: a machine with none after this long has no service there.
constexpr platform::Millis kStateWaitMs = 5000;
const std::string kIndent = "   ";

// The broker connection's descriptor as a wait sees it: readable while the
// broker's thread has something for it.
class BrokerWait final : public platform::Waitable {
 public:
  explicit BrokerWait(const service::BrokerLink& broker) : broker_(broker) {}
  bool Ready() const override { return false; }
  int PollDescriptor() const override { return broker_.Descriptor(); }

 private:
  const service::BrokerLink& broker_;
};

// Ctrl-C or SIGTERM, until the run has acted on it: the stop pipe wakes the
// wait even when the signal comes just before it begins.
class StopWait final : public platform::Waitable {
 public:
  bool Ready() const override { return StopSignal() != 0 && !seen_; }
  int PollDescriptor() const override { return seen_ ? -1 : StopDescriptor(); }
  bool Take() {
    if (!Ready()) return false;
    seen_ = true;
    ClearStopDescriptor();
    return true;
  }

 private:
  bool seen_ = false;
};

service::MqttOptions BrokerOptions(const RemoteRequest& request) {
  service::MqttOptions options;
  options.broker = request.broker;
  options.client_id = "tessaly-dnc-" + request.id;
  // Nothing is kept for a command line tool once it is gone.
  options.clean_session = true;
  options.username = request.username;
  options.password = request.password;
  options.cafile = request.cafile;
  options.subscriptions = {request.Topic("state"), request.Topic("progress"),
                           request.Topic("result")};
  return options;
}

// What the service's progress says, as the communication dialog would
// show it, so the terminal host's status line draws it.
CommView ViewOf(const service::ProgressEvent& progress) {
  CommView view;
  view.caption = progress.step;
  view.names = progress.program;
  if (progress.block > 0) {
    view.counter_label = "Block:";
    view.counter = std::to_string(progress.block);
    view.block = progress.block;
  }
  return view;
}

// The exit status of the terminal host for the same outcome: an error
// shown (or a refusal) is 3, a Cancel or a question nobody answered 4.
ExitReport ExitReportOf(const service::CommandResult& result) {
  ExitReport report;
  switch (result.outcome) {
    case ExportOutcome::kCompleted:
      break;
    case ExportOutcome::kFailed:
    case ExportOutcome::kRefused:
      report.Error(PrintableMessage(result.reason.empty()
                                         ? std::string(OutcomeName(result.outcome))
                                         : result.reason));
      break;
    case ExportOutcome::kCancelled:
      report.Unanswered();
      break;
  }
  return report;
}

void ShowResult(const std::string& machine, const service::CommandResult& result) {
  for (const service::ResultMessage& message : result.messages) {
    const std::vector<std::string> lines = PrintableLines(message.text);
    for (std::size_t i = 0; i < lines.size(); ++i) Say(kIndent + (i == 0 ? "! " : "  ") + lines[i]);
  }
  for (const service::ProgramResult& program : result.programs) {
    // A compare's verdict and diff as `tessaly-dnc compare` prints them.
    if (program.compare) {
      WriteCompared(program, machine);
      continue;
    }
    std::string line = kIndent + Printable(program.name) + "  " +
                       std::string(OutcomeName(program.outcome));
    if (!program.path.empty()) {
      line += "  " + Printable(program.path) + "  " + std::to_string(program.bytes) + " bytes";
    }
    if (!program.commit.empty()) line += "  commit " + ShortCommit(program.commit);
    Say(line);
  }
  std::string end = "== " + machine + ": " + Printable(result.op) + " " +
                    std::string(OutcomeName(result.outcome));
  if (!result.reason.empty()) end += ": " + PrintableMessage(result.reason);
  Say(end);
}

class RemoteRun {
 public:
  explicit RemoteRun(const RemoteRequest& request)
      : request_(request),
        broker_(BrokerOptions(request), [this] { return clock_.NowMs(); }),
        progress_(OutputIsTerminal() ? ProgressMode::kInPlace : ProgressMode::kLines,
                  [this](const CommView&) {
                    return StepMeasure{size_, [this] { return bytes_; }};
                  }) {}

  int Run() {
    if (!broker_.Start()) return NoBroker();
    broker_.Publish(request_.Topic("cmd"), request_.payload, 1, false);
    const platform::Millis give_up = clock_.NowMs() + request_.timeout_s * 1000;
    while (!result_) {
      if (Unreachable()) return NoBroker();
      if (clock_.NowMs() >= give_up) return NoResult();
      const bool awaits_state = connected_ && !machine_known_;
      if (awaits_state && clock_.NowMs() >= state_due_) return NoMachine();
      Wait(std::min({give_up, awaits_state ? state_due_ : give_up, broker_.NextDeadlineMs()}));
      Serve();
      if (!stop_.Take()) continue;
      if (!connected_) return InterruptedUnsent();
      Cancel();
    }
    broker_.Disconnect();
    progress_.Close();
    if (request_.json) WriteResult(result_payload_);
    ShowResult(request_.machine, *result_);
    if (const int signal = StopSignal(); signal != 0) return kSignalExitBase + signal;
    const ExitReport report = ExitReportOf(*result_);
    if (!report.LastError().empty()) SayLastError(report);
    return report.Status();
  }

 private:
  void Wait(platform::Millis deadline) {
    const std::array<platform::Waitable*, 2> sources = {&broker_wait_, &stop_};
    clock_.WaitUntil(sources, deadline);
  }

  // The first connection failed: the broker is not there, or it refused
  // the login. (Once connected, a lost connection is tried again.)
  bool Unreachable() const { return !connected_ && !broker_.LastError().empty(); }

  void Serve() {
    broker_.Serve();
    if (!connected_ && broker_.Connected()) {
      connected_ = true;
      state_due_ = clock_.NowMs() + kStateWaitMs;
      Say("== " + request_.machine + ": " + request_.op + " sent as " + request_.id + " to " +
          request_.url);
    }
    for (const service::MqttMessage& message : broker_.TakeMessages()) Handle(message);
  }

  void Handle(const service::MqttMessage& message) {
    // Whatever the machine's service published tells that it is there.
    machine_known_ = true;
    std::string why;
    if (message.topic == request_.Topic("state")) return;
    if (message.topic == request_.Topic("progress")) {
      const auto progress = service::ParseProgressPayload(message.payload, why);
      if (!progress || progress->id != request_.id) return;
      size_ = progress->size > 0 ? std::optional<std::int64_t>(progress->size) : std::nullopt;
      bytes_ = std::max<std::int64_t>(progress->bytes, 0);
      progress_.Update(ViewOf(*progress));
      return;
    }
    const auto result = service::ParseResultPayload(message.payload, why);
    // Whose it was cannot be told: the wait goes on, and says what it passed over.
    if (!result) {
      SayError("tessaly-dnc remote: passed over a result that cannot be read: " + Printable(why));
      return;
    }
    if (result->id != request_.id) return;
    if (result->outcome != ExportOutcome::kCompleted) progress_.Fail();
    result_ = result;
    result_payload_ = message.payload;
  }

  // As the terminal host cancels its dialog: the service cancels the
  // command, and its result still comes.
  void Cancel() {
    broker_.Publish(request_.Topic("cancel"), nlohmann::json{{"id", request_.id}}.dump(), 1, false);
    Say(kIndent + "interrupted: cancel sent for " + request_.id);
  }

  static int InterruptedUnsent() {
    SayError("tessaly-dnc remote: interrupted before the broker was reached; nothing was sent");
    return kSignalExitBase + StopSignal();
  }

  int NoBroker() const {
    SayError("tessaly-dnc remote: cannot reach the broker: " + Printable(broker_.LastError()) +
             "; nothing was sent");
    return kExitNoBroker;
  }

  // Published QoS 1, the command waits in the broker for a service that
  // was there before; one that never connected gets nothing.
  int NoMachine() {
    broker_.Disconnect();
    progress_.Close();
    SayError("tessaly-dnc remote: the broker holds no state of " + Printable(request_.machine) +
             " under " + Printable(request_.prefix) + " (none came within " +
             std::to_string(kStateWaitMs / 1000) +
             " s): its service has never connected to this broker under this prefix, or the "
             "machine's name is wrong; " + request_.id + " was sent, but no service takes it");
    return kExitNoResult;
  }

  int NoResult() {
    broker_.Disconnect();
    progress_.Close();
    const std::string why = connected_ ? "the command was sent and may still run"
                                       : "the broker did not answer";
    SayError("tessaly-dnc remote: no result for " + request_.id + " within " +
             std::to_string(request_.timeout_s) + " s; " + why);
    return kExitNoResult;
  }

  const RemoteRequest& request_;
  platform::SteadyClock clock_;
  service::BrokerLink broker_;
  ProgressReport progress_;
  BrokerWait broker_wait_{broker_};
  StopWait stop_;
  std::optional<std::int64_t> size_;
  std::int64_t bytes_ = 0;
  bool connected_ = false;
  platform::Millis state_due_ = 0;  // when the machine's retained state should have come
  bool machine_known_ = false;
  std::optional<service::CommandResult> result_;
  std::string result_payload_;
};

}  // namespace

int RunRemote(const RemoteRequest& request) {
  // Comes before any line is written, so that standard output holds nothing but the JSON result.
  if (request.json) SendLinesToStandardError();
  CatchStopSignals();
  return RemoteRun(request).Run();
}

}  // namespace tessaly::host
