#include "service/command_desk.h"

#include <algorithm>

namespace tessaly::service {

namespace {

// The command as the journal keeps it: whole, unless it was refused for
// its size.
std::string AsJournaled(std::string_view payload) {
  if (payload.size() <= kLargestCommand) return std::string(payload);
  return "(" + std::to_string(payload.size()) + " bytes, not kept)";
}

std::string OpOf(const Command& command) { return std::string(OpName(command.op)); }

// While the line runs nothing may wait for the journal: a write that finds
// it held by another process fails at once, and what it was for is caught
// up after the run.
class Impatient {
 public:
  explicit Impatient(Journal& journal) : journal_(journal), patience_ms_(journal.Patience()) {
    journal_.SetPatience(0);
  }
  ~Impatient() { journal_.SetPatience(patience_ms_); }
  Impatient(const Impatient&) = delete;
  Impatient& operator=(const Impatient&) = delete;

 private:
  Journal& journal_;
  std::int64_t patience_ms_;
};

}  // namespace

CommandDesk::CommandDesk(std::string machine, Journal& journal, LineKeeper& line,
                         CommandRunning& runner, DeskSink& sink, Clock now)
    : journal_(journal),
      line_(line),
      runner_(runner),
      sink_(sink),
      now_(std::move(now)),
      state_(std::move(machine), [this](const StateEvent& state) { sink_.PublishState(state); },
             now_) {}

bool CommandDesk::Start() {
  const std::optional<std::vector<JournalEntry>> outbox = journal_.Outbox();
  const std::optional<std::vector<JournalEntry>> unfinished = journal_.Unfinished();
  if (!outbox || !unfinished) {
    sink_.Note("the journal cannot be read: " + journal_.Error());
    return false;
  }
  for (const JournalEntry& entry : *outbox) Publish(*entry.result);
  EndUnfinished(*unfinished);
  ShowState();
  return true;
}

// Commands the service stopped on (killed, or the machine lost power): they
// end as failed, so that the MES is told.
void CommandDesk::EndUnfinished(const std::vector<JournalEntry>& unfinished) {
  for (const JournalEntry& entry : unfinished) {
    CommandResult result =
        BareResult(entry.id, entry.op, ExportOutcome::kFailed, "the service stopped before the command ended");
    result.started = entry.started;
    result.ended = now_();
    result.user = entry.user;
    Finish(result);
  }
}

void CommandDesk::Received(std::string_view payload) {
  const ParsedCommand parsed = ParseCommand(payload);
  if (!parsed.command) {
    Refuse(parsed, payload);
    return;
  }
  const Command& command = *parsed.command;
  switch (journal_.Receive(command.id, OpOf(command), std::string(payload), now_(), command.user)) {
    case Journal::Receipt::kSeen:
      AnswerAgain(command.id);
      return;
    case Journal::Receipt::kFailed:
      RefusePassing(command.id, OpOf(command), "the journal refused the command: " + journal_.Error());
      return;
    case Journal::Receipt::kNew:
      break;
  }
  if (!queue_.Push(command)) {
    journal_.Forget(command.id);
    RefusePassing(command.id, OpOf(command), "queue full");
  }
}

void CommandDesk::ReceivedOversize(std::size_t bytes) {
  Tell(BareResult("", "", ExportOutcome::kRefused, OversizeReason(bytes)));
}

// A refusal of the command itself is kept under its id like any command,
// so the same id gets the same answer; an id seen before is answered from
// the journal.
void CommandDesk::Refuse(const ParsedCommand& parsed, std::string_view payload) {
  const CommandResult refused = BareResult(parsed.id, parsed.op, ExportOutcome::kRefused, parsed.reason);
  // Without an id there is nothing to keep it under.
  if (parsed.id.empty()) {
    Tell(refused);
    return;
  }
  switch (journal_.Receive(parsed.id, parsed.op, AsJournaled(payload), now_())) {
    case Journal::Receipt::kSeen:
      AnswerAgain(parsed.id);
      return;
    case Journal::Receipt::kFailed:
      Tell(refused);
      return;
    case Journal::Receipt::kNew:
      Finish(refused);
      return;
  }
}

void CommandDesk::RefusePassing(const std::string& id, const std::string& op,
                                const std::string& reason) {
  Tell(BareResult(id, op, ExportOutcome::kRefused, reason));
}

void CommandDesk::Tell(const CommandResult& result) {
  sink_.Ended(result);
  sink_.PublishResult(result);
}

// A command still waiting or running gets its result when it ends.
void CommandDesk::AnswerAgain(const std::string& id) {
  const std::optional<JournalEntry> entry = journal_.Find(id);
  if (entry && entry->result) Publish(*entry->result);
}

void CommandDesk::CancelAsked(std::string_view payload) {
  std::string reason;
  const std::optional<std::string> id = ParseCancel(payload, reason);
  if (!id) {
    RefusePassing("", "", "cancel refused: " + reason);
    return;
  }
  if (running_ && running_->id == *id) {
    runner_.Cancel();
    return;
  }
  const std::optional<JournalEntry> entry = journal_.Find(*id);
  if (entry && queue_.Remove(*id)) {
    CommandResult cancelled =
        BareResult(*id, entry->op, ExportOutcome::kCancelled, "cancelled before it ran");
    cancelled.user = entry->user;
    Finish(cancelled);
  } else if (entry && entry->result) {
    // Too late to cancel: what it came to.
    Publish(*entry->result);
  } else {
    RefusePassing(*id, "", "cancel refused: no command " + *id + " waits or runs");
  }
}

void CommandDesk::RunNext() {
  CatchUp();
  if (running_) return;
  while (!queue_.Empty() && !line_.Up()) {
    const Command command = *queue_.Pop();
    journal_.Forget(command.id);
    RefusePassing(command.id, OpOf(command), "the line is down: " + line_.Reason());
  }
  if (queue_.Empty()) return;
  running_ = queue_.Pop();
  if (!journal_.Start(running_->id, now_())) {
    sink_.Note("the journal did not take the start of " + running_->id + ": " + journal_.Error());
  }
  state_.Busy(running_->id, OpOf(*running_));
  const CommandResult result = [this] {
    const Impatient impatient(journal_);
    return runner_.Run(*running_);
  }();
  running_.reset();
  Finish(result);
  if (result.outcome == ExportOutcome::kFailed) line_.Failed();
  ShowState();
}

void CommandDesk::CancelRunning() {
  if (running_) runner_.Cancel();
}

void CommandDesk::Progress(const ProgressEvent& progress) { sink_.PublishProgress(progress); }

void CommandDesk::Directory(const DirectoryEvent& directory) { sink_.PublishDirectory(directory); }

void CommandDesk::Finish(const CommandResult& result) {
  sink_.Ended(result);
  unwritten_.push_back(result);
  CatchUp();
  if (!unwritten_.empty() && unwritten_.back().id == result.id) {
    sink_.Note("the journal did not take the result of " + result.id + " (" + journal_.Error() +
               "); it is published once the journal has it");
  }
}

// Results in the order the commands ended (one the journal does not take
// waits, and those after it with it), then the acknowledgements.
void CommandDesk::CatchUp() {
  while (!unwritten_.empty() && journal_.End(unwritten_.front())) {
    Publish(unwritten_.front());
    unwritten_.pop_front();
  }
  while (!unrecorded_acknowledgements_.empty() &&
         journal_.Acknowledged(unrecorded_acknowledgements_.front())) {
    unrecorded_acknowledgements_.pop_front();
  }
}

void CommandDesk::Publish(const CommandResult& result) {
  const Ticket ticket = sink_.PublishResult(result);
  // A transport that acknowledges nothing has done all it will.
  if (ticket == 0) {
    Delivered(result.id);
    return;
  }
  in_flight_[ticket] = result.id;
}

bool CommandDesk::InFlight(const std::string& id) const {
  return std::ranges::any_of(in_flight_, [&id](const auto& sent) { return sent.second == id; });
}

void CommandDesk::Acknowledged(Ticket ticket) {
  const auto sent = in_flight_.find(ticket);
  if (sent == in_flight_.end()) return;
  Delivered(sent->second);
  in_flight_.erase(sent);
}

// Should the journal not take it before the service stops, the result goes
// out once more at the next start: twice the same result, never none.
void CommandDesk::Delivered(const std::string& id) {
  if (!journal_.Acknowledged(id)) unrecorded_acknowledgements_.push_back(id);
}

void CommandDesk::Connected() {
  state_.Republish();
  const std::optional<std::vector<JournalEntry>> outbox = journal_.Outbox();
  if (!outbox) return;
  for (const JournalEntry& entry : *outbox) {
    if (!InFlight(entry.id)) Publish(*entry.result);
  }
}

void CommandDesk::ShowState() {
  if (running_) return;
  if (line_.Up()) {
    if (!line_reason_shown_.empty()) sink_.Note("the line is open");
    line_reason_shown_.clear();
    state_.Idle();
    return;
  }
  if (line_.Reason() != line_reason_shown_) sink_.Note("the line is down: " + line_.Reason());
  line_reason_shown_ = line_.Reason();
  state_.Down(line_.Reason());
}

void CommandDesk::Stop() {
  while (const std::optional<Command> waiting = queue_.Pop()) {
    CommandResult cancelled = BareResult(waiting->id, OpOf(*waiting), ExportOutcome::kCancelled,
                                         "the service stopped before it ran");
    cancelled.user = waiting->user;
    Finish(cancelled);
  }
  CatchUp();
  for (const CommandResult& result : unwritten_) {
    sink_.Note("the journal never took the result of " + result.id + " (" + journal_.Error() +
               "); the log holds it");
  }
  state_.Offline();
}

}  // namespace tessaly::service
