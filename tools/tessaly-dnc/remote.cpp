#include "remote.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

#include "console_text.h"
#include "host.h"
#include "outcome.h"
#include "platform/clock.h"
#include "progress.h"
#include "service/mqtt_link.h"
#include "service/payloads.h"
#include "stop_signal.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

constexpr int kExitNoBroker = 5;
constexpr int kExitNoResult = 6;
constexpr int kSignalExitBase = 128;
const std::string kIndent = "   ";

// The broker's socket as a wait sees it, for reading or for writing; what
// the wait's poll() reported stays until taken.
class SocketWait final : public platform::Waitable {
 public:
  SocketWait(const service::MqttLink& link, bool writing) : link_(link), writing_(writing) {}
  bool Ready() const override { return false; }
  int PollDescriptor() const override {
    return writing_ && !link_.WantsWrite() ? -1 : link_.Socket();
  }
  bool PollsForWriting() const override { return writing_; }
  void Polled(short revents) override { polled_ = polled_ || revents != 0; }
  bool Take() { return std::exchange(polled_, false); }

 private:
  const service::MqttLink& link_;
  bool writing_;
  bool polled_ = false;
};

// Ctrl-C or SIGTERM, until the run has acted on it.
class StopWait final : public platform::Waitable {
 public:
  bool Ready() const override { return StopSignal() != 0 && !seen_; }
  bool Take() {
    if (!Ready()) return false;
    seen_ = true;
    return true;
  }

 private:
  bool seen_ = false;
};

service::MqttOptions LinkOptions(const RemoteRequest& request) {
  service::MqttOptions options;
  options.broker = request.broker;
  options.client_id = "tessaly-dnc-" + request.id;
  // Nothing is kept for a command line tool once it is gone.
  options.clean_session = true;
  options.username = request.username;
  options.password = request.password;
  options.cafile = request.cafile;
  options.subscriptions = {request.Topic("progress"), request.Topic("result")};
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
  }
  return view;
}

// The exit status of the terminal host for the same outcome: an error
// shown (or a refusal) is 3, a Cancel or a question nobody answered 4.
Outcome HostOutcomeOf(const service::CommandResult& result) {
  Outcome outcome;
  switch (result.outcome) {
    case service::Outcome::kCompleted:
      break;
    case service::Outcome::kFailed:
    case service::Outcome::kRefused:
      outcome.Error(PrintableMessage(result.reason.empty()
                                         ? std::string(service::OutcomeName(result.outcome))
                                         : result.reason));
      break;
    case service::Outcome::kCancelled:
      outcome.Unanswered();
      break;
  }
  return outcome;
}

void ShowResult(const std::string& machine, const service::CommandResult& result) {
  for (const service::ResultMessage& message : result.messages) {
    const std::vector<std::string> lines = PrintableLines(message.text);
    for (std::size_t i = 0; i < lines.size(); ++i) Say(kIndent + (i == 0 ? "! " : "  ") + lines[i]);
  }
  for (const service::ProgramResult& program : result.programs) {
    std::string line = kIndent + Printable(program.name) + "  " +
                       std::string(service::OutcomeName(program.outcome));
    if (!program.path.empty()) {
      line += "  " + Printable(program.path) + "  " + std::to_string(program.bytes) + " bytes";
    }
    Say(line);
  }
  std::string end = "== " + machine + ": " + Printable(result.op) + " " +
                    std::string(service::OutcomeName(result.outcome));
  if (!result.reason.empty()) end += ": " + PrintableMessage(result.reason);
  Say(end);
}

class RemoteRun {
 public:
  explicit RemoteRun(const RemoteRequest& request)
      : request_(request),
        link_(LinkOptions(request), [this] { return clock_.NowMs(); }),
        progress_(OutputIsTerminal() ? ProgressMode::kInPlace : ProgressMode::kLines,
                  [this](const CommView&) {
                    return StepMeasure{size_, [this] { return bytes_; }};
                  }) {}

  int Run() {
    if (!link_.Start()) return NoBroker();
    link_.Publish(request_.Topic("cmd"), request_.payload, 1, false);
    const platform::Millis give_up = clock_.NowMs() + request_.timeout_s * 1000;
    while (!result_) {
      if (Unreachable()) return NoBroker();
      if (clock_.NowMs() >= give_up) return NoResult();
      Wait(std::min(give_up, link_.NextDeadlineMs()));
      Serve();
      if (!stop_.Take()) continue;
      if (!connected_) return InterruptedUnsent();
      Cancel();
    }
    link_.Disconnect();
    progress_.Close();
    if (request_.json) WriteResult(result_payload_);
    ShowResult(request_.machine, *result_);
    if (const int signal = StopSignal(); signal != 0) return kSignalExitBase + signal;
    const Outcome outcome = HostOutcomeOf(*result_);
    if (!outcome.LastError().empty()) SayLastError(outcome);
    return outcome.Status();
  }

 private:
  void Wait(platform::Millis deadline) {
    const std::array<platform::Waitable*, 3> sources = {&read_, &write_, &stop_};
    clock_.WaitUntil(sources, deadline);
  }

  // The first connection failed: the broker is not there, or it refused
  // the login. (Once connected, a lost connection is tried again.)
  bool Unreachable() const { return !connected_ && !link_.LastError().empty(); }

  void Serve() {
    link_.Serve(read_.Take(), write_.Take());
    if (!connected_ && link_.Connected()) {
      connected_ = true;
      Say("== " + request_.machine + ": " + request_.op + " sent as " + request_.id + " to " +
          request_.url);
    }
    for (const service::MqttMessage& message : link_.TakeMessages()) Handle(message);
  }

  void Handle(const service::MqttMessage& message) {
    std::string why;
    if (message.topic == request_.Topic("progress")) {
      const auto progress = service::ParseProgressPayload(message.payload, why);
      if (!progress || progress->id != request_.id) return;
      size_ = progress->size > 0 ? std::optional<std::size_t>(progress->size) : std::nullopt;
      bytes_ = static_cast<std::size_t>(std::max<std::int64_t>(progress->bytes, 0));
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
    if (result->outcome != service::Outcome::kCompleted) progress_.Fail();
    result_ = result;
    result_payload_ = message.payload;
  }

  // As the terminal host cancels its dialog: the service cancels the
  // command, and its result still comes.
  void Cancel() {
    link_.Publish(request_.Topic("cancel"), nlohmann::json{{"id", request_.id}}.dump(), 1, false);
    Say(kIndent + "interrupted: cancel sent for " + request_.id);
  }

  static int InterruptedUnsent() {
    SayError("tessaly-dnc remote: interrupted before the broker was reached; nothing was sent");
    return kSignalExitBase + StopSignal();
  }

  int NoBroker() const {
    SayError("tessaly-dnc remote: cannot reach the broker: " + Printable(link_.LastError()) +
             "; nothing was sent");
    return kExitNoBroker;
  }

  int NoResult() {
    link_.Disconnect();
    progress_.Close();
    const std::string why = connected_ ? "the command was sent and may still run"
                                       : "the broker did not answer";
    SayError("tessaly-dnc remote: no result for " + request_.id + " within " +
             std::to_string(request_.timeout_s) + " s; " + why);
    return kExitNoResult;
  }

  const RemoteRequest& request_;
  platform::SteadyClock clock_;
  service::MqttLink link_;
  ProgressReport progress_;
  SocketWait read_{link_, false};
  SocketWait write_{link_, true};
  StopWait stop_;
  std::optional<std::size_t> size_;
  std::size_t bytes_ = 0;
  bool connected_ = false;
  std::optional<service::CommandResult> result_;
  std::string result_payload_;
};

}  // namespace

int RunRemote(const RemoteRequest& request) {
  if (request.json) SendLinesToStandardError();
  CatchStopSignals();
  return RemoteRun(request).Run();
}

}  // namespace tessaly::host
