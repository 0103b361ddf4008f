// The service's command policy, whatever carries the commands: each
// payload parsed and a bad one refused with its reason, an id seen before
// answered from the journal, commands queued and run one at a time on the
// line, a waiting or running one cancelled, every command kept in the
// journal, and the machine's state. The journal is the outbox as well: a
// result is written before it is published and kept until the broker
// acknowledged it, so that a result is never lost and never contradicted.
//
// A transport (MQTT in the service) hands the desk the payloads it
// receives, says which of its tickets the broker acknowledged and when a
// connection came, and publishes what the desk gives its sink.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/command.h"
#include "service/command_queue.h"
#include "service/journal.h"
#include "service/line_keeper.h"
#include "service/payloads.h"
#include "service/result.h"
#include "service/state_publisher.h"

namespace tessaly::service {

// Where the desk's results and events go: the transport publishes each and
// returns its ticket, which it names again once the broker has the message
// (0 when no acknowledgement will come).
class DeskSink {
 public:
  using Ticket = std::uint64_t;
  virtual ~DeskSink() = default;
  virtual Ticket PublishResult(const CommandResult& result) = 0;
  virtual Ticket PublishState(const StateEvent& state) = 0;
  virtual Ticket PublishProgress(const ProgressEvent& progress) = 0;
  virtual Ticket PublishDirectory(const DirectoryEvent& directory) = 0;
  // A command's result, once, as it ends: for the service's log.
  virtual void Ended(const CommandResult& result) = 0;
  // A line about the service itself (the line down, the journal refusing).
  virtual void Note(const std::string& text) = 0;
};

// What runs a command on the line: the library's exports in the service.
// While Run runs, the transport keeps being served, so the desk may be
// handed commands and cancels meanwhile.
class CommandRunning {
 public:
  virtual ~CommandRunning() = default;
  virtual CommandResult Run(const Command& command) = 0;
  // Presses Cancel in the command that runs now.
  virtual void Cancel() = 0;
};

class CommandDesk {
 public:
  using Ticket = DeskSink::Ticket;
  using Clock = std::function<UtcSeconds()>;

  CommandDesk(std::string machine, Journal& journal, LineKeeper& line, CommandRunning& runner,
              DeskSink& sink, Clock now);

  // Before the first command: the results the broker never acknowledged go
  // out again, and commands a run before this one left unfinished end as
  // failed. False when the journal cannot be read (Note says why).
  bool Start();

  // A payload from the command topic, and one from the cancel topic.
  void Received(std::string_view payload);
  void CancelAsked(std::string_view payload);
  // A command the transport did not take for its size: refused with it,
  // under no id (none could be read).
  void ReceivedOversize(std::size_t bytes);

  // Runs the next waiting command to its end (refusing those that wait
  // while the line is down), after writing what the journal did not take
  // before. While it runs, no write waits for a journal another process
  // holds.
  void RunNext();
  bool Waiting() const { return !queue_.Empty(); }
  bool Running() const { return running_.has_value(); }
  // Presses Cancel in the running command (the service is stopping).
  void CancelRunning();

  // From the runner, while a command runs.
  void Progress(const ProgressEvent& progress);
  void Directory(const DirectoryEvent& directory);

  // The transport: the broker has the message of `ticket`; a connection to
  // the broker came (the state, and every result it has not acknowledged
  // that the transport does not hold, are published again).
  void Acknowledged(Ticket ticket);
  void Connected();

  // The state as the line and the running command make it.
  void ShowState();
  // The state last shown, in words (systemd's status).
  std::string StateSummary() const { return state_.Summary(); }
  // The service stops: the waiting commands end as cancelled, the state
  // says offline.
  void Stop();

 private:
  void Refuse(const ParsedCommand& parsed, std::string_view payload);
  // A refusal for a passing reason (the queue full, the line down): told,
  // never kept under the command's id, so the same id may come again.
  void RefusePassing(const std::string& id, const std::string& op, const std::string& reason);
  // Logged and published, and kept nowhere.
  void Tell(const CommandResult& result);
  void AnswerAgain(const std::string& id);
  // Ended: logged, journaled, then published.
  void Finish(const CommandResult& result);
  // Writes what the journal did not take before.
  void CatchUp();
  void Publish(const CommandResult& result);
  void Delivered(const std::string& id);
  bool InFlight(const std::string& id) const;
  void EndUnfinished(const std::vector<JournalEntry>& unfinished);

  Journal& journal_;
  LineKeeper& line_;
  CommandRunning& runner_;
  DeskSink& sink_;
  Clock now_;
  StatePublisher state_;
  CommandQueue queue_;
  std::optional<Command> running_;
  // Results the journal has not taken yet, in the order they ended, and
  // the ids of those the broker has that it has not noted yet.
  std::deque<CommandResult> unwritten_;
  std::deque<std::string> unrecorded_acknowledgements_;
  // The journaled results the transport holds, by ticket, until the broker
  // acknowledges them.
  std::map<Ticket, std::string> in_flight_;
  std::string line_reason_shown_;
};

}  // namespace tessaly::service
