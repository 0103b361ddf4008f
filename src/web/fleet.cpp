/*
 * Holds what the console knows of the plant in memory: for each machine its latest state,
 * progress, directory, last result and figures, and the commands sent with their results. Apply
 * feeds it from the broker and Sent from the side that issues commands; a result finds its command
 * by id. The methods that read or change this shared state from outside take the mutex, while
 * helpers such as ViewOf, ApplyResult, Row and Pending rely on the caller holding it.
 */
#include "web/fleet.h"

#include "service/name_table.h"

namespace tessaly::web {

namespace {

// Ids kept per machine to know a result delivered again, and commands kept
// until they are forgotten: enough for hours of a busy plant.
constexpr std::size_t kRecentResults = 1000;
// The oldest command goes first, whether or not its result has come.
constexpr std::size_t kSentCommands = 10000;

constexpr service::NameTable<Topic, 4> kTopicNames = {{
    {Topic::kState, "state"},
    {Topic::kProgress, "progress"},
    {Topic::kResult, "result"},
    {Topic::kDirectory, "directory"},
}};

std::optional<std::int64_t> IntegerOf(const Json& object, const char* key) {
  const Json value = FieldOf(object, key);
  if (!value.is_number_integer()) return std::nullopt;
  return value.get<std::int64_t>();
}

std::optional<service::UtcSeconds> TimeOf(const Json& object, const char* key) {
  const Json value = FieldOf(object, key);
  if (!value.is_string()) return std::nullopt;
  return service::ParseIsoUtc(value.get<std::string>());
}

// The directory without its list of programs, for the rows of all machines; Machine gives it
// whole.
Json DirectorySummary(const Json& directory) {
  if (!directory.is_object()) return nullptr;
  Json summary = directory;
  summary.erase("programs");
  return summary;
}

}  // namespace

std::string_view TopicName(Topic topic) { return service::NameIn(kTopicNames, topic); }

std::optional<Topic> TopicNamed(std::string_view name) { return service::ValueNamed(kTopicNames, name); }

// Works on a copy, so the caller's result keeps its texts. The programs' other fields stay, and
// entries of an unexpected type are left as they are.
Json Fleet::WithoutTexts(const Json& result) {
  Json kept = result;
  if (kept.is_object() && kept.contains("programs") && kept["programs"].is_array()) {
    for (Json& program : kept["programs"]) {
      if (program.is_object()) program.erase("text");
    }
  }
  return kept;
}

// The first message from a machine creates its view, and from then on the machine is known.
Fleet::MachineView& Fleet::ViewOf(const std::string& machine) {
  MachineView& view = machines_[machine];
  view.figures.machine = machine;
  return view;
}

// True when the payload changed the view and is worth passing on; false for a payload that is not
// an object, which creates no view, and for a result already seen.
bool Fleet::Apply(const std::string& machine, Topic topic, const Json& payload,
                  service::UtcSeconds when) {
  if (!payload.is_object()) return false;
  const std::lock_guard lock(mutex_);
  MachineView& view = ViewOf(machine);
  switch (topic) {
    case Topic::kState:
      view.state = payload;
      view.figures.link = TextOf(payload, "link");
      // Progress belongs to a running command, so it is cleared once the link is no longer busy,
      // even if no result came.
      if (view.figures.link != "busy") view.progress = nullptr;
      return true;
    case Topic::kProgress:
      view.progress = payload;
      return true;
    case Topic::kDirectory:
      view.directory = payload;
      return true;
    case Topic::kResult:
      return ApplyResult(view, payload, when);
  }
  return false;
}

bool Fleet::ApplyResult(MachineView& view, const Json& result, service::UtcSeconds when) {
  const std::string id = TextOf(result, "id");
  if (!id.empty()) {
    // The insert fails for an id already held, which marks a repeated delivery before anything is
    // counted. A result without an id cannot be recognised and is taken each time.
    if (!view.results_seen.insert(id).second) return false;
    view.results_order.push_back(id);
    // The set and the queue hold the same ids. The 1001st drops the first from both, after which
    // that one would count as new.
    if (view.results_order.size() > kRecentResults) {
      view.results_seen.erase(view.results_order.front());
      view.results_order.pop_front();
    }
  }
  Json kept = WithoutTexts(result);
  // Only this command's progress is cleared; a late result leaves the progress of a newer command
  // in place.
  if (TextOf(view.progress, "id") == id) view.progress = nullptr;
  Count(view, kept);
  view.figures.last_result_at = TimeOf(kept, "ended").value_or(when);
  // Copied here because the next line moves `kept` away.
  if (const auto sent = sent_.find(id); !id.empty() && sent != sent_.end()) sent->second.result = kept;
  view.last_result = std::move(kept);
  return true;
}

// Adds one result to the machine's running totals. Programs of 1200 and 800 bytes under an op that
// begins with Send add 2000 to bytes_sent, and a program without a whole number of bytes adds 0.
// Other ops are counted by op and outcome but move no bytes.
void Fleet::Count(MachineView& view, const Json& result) {
  MachineFigures& figures = view.figures;
  const std::string op = TextOf(result, "op");
  ++figures.commands[{op, TextOf(result, "outcome")}];
  const auto started = TimeOf(result, "started");
  const auto ended = TimeOf(result, "ended");
  // Without both times the figure of the command before stays.
  if (started && ended) figures.last_command_seconds = *ended - *started;
  std::int64_t* direction = op.starts_with("Send")      ? &figures.bytes_sent
                            : op.starts_with("Receive") ? &figures.bytes_received
                                                        : nullptr;
  const Json programs = FieldOf(result, "programs");
  if (direction == nullptr || !programs.is_array()) return;
  for (const Json& program : programs) *direction += IntegerOf(program, "bytes").value_or(0);
}

bool Fleet::Known(const std::string& machine) {
  const std::lock_guard lock(mutex_);
  return machines_.contains(machine);
}

Json Fleet::Row(const MachineView& view, bool whole_directory) const {
  return Json{{"machine", view.figures.machine},
              {"link", FieldOf(view.state, "link")},
              {"command", FieldOf(view.state, "command")},
              {"op", FieldOf(view.state, "op")},
              {"reason", FieldOf(view.state, "reason")},
              {"since", FieldOf(view.state, "since")},
              {"progress", view.progress},
              {"last_result", view.last_result},
              {"directory", whole_directory ? view.directory : DirectorySummary(view.directory)}};
}

Json Fleet::Machines() {
  const std::lock_guard lock(mutex_);
  Json rows = Json::array();
  for (const auto& [name, view] : machines_) rows.push_back(Row(view, false));
  return rows;
}

std::optional<Json> Fleet::Machine(const std::string& machine) {
  const std::lock_guard lock(mutex_);
  const auto found = machines_.find(machine);
  if (found == machines_.end()) return std::nullopt;
  Json row = Row(found->second, true);
  row["pending"] = Pending(machine);
  return row;
}

// A command runs when the machine's latest state names it, so the answer is only as fresh as that
// state.
bool Fleet::Running(const std::string& machine, const std::string& id) const {
  const auto found = machines_.find(machine);
  return found != machines_.end() && TextOf(found->second.state, "command") == id;
}

// In the order they were sent.
Json Fleet::Pending(const std::string& machine) const {
  Json pending = Json::array();
  for (const std::string& id : sent_order_) {
    // at throws for an id that is missing, so sent_ and sent_order_ have to be trimmed together,
    // as Sent does.
    const SentCommand& sent = sent_.at(id);
    if (sent.machine != machine || !sent.result.is_null()) continue;
    pending.push_back(Json{{"id", id}, {"op", sent.op}, {"user", sent.user},
                           {"state", Running(machine, id) ? "running" : "sent"}});
  }
  return pending;
}

// Has to come before the command's result: ApplyResult attaches a result only to an id recorded
// here. The null result marks the command as still open.
void Fleet::Sent(const std::string& id, const std::string& machine, const std::string& op,
                 const std::string& user) {
  const std::lock_guard lock(mutex_);
  sent_[id] = SentCommand{machine, op, user, nullptr};
  sent_order_.push_back(id);
  if (sent_order_.size() > kSentCommands) {
    sent_.erase(sent_order_.front());
    sent_order_.pop_front();
  }
}

// Gives the result once there is one and until then a short running or sent state. An id that was
// never sent, or was dropped as one of the oldest, gives nothing.
std::optional<Json> Fleet::Command(const std::string& id) {
  const std::lock_guard lock(mutex_);
  const auto found = sent_.find(id);
  if (found == sent_.end()) return std::nullopt;
  if (!found->second.result.is_null()) return found->second.result;
  return Json{{"id", id}, {"state", Running(found->second.machine, id) ? "running" : "sent"}};
}

// Hands out copies, so the caller can work on them without the lock.
std::vector<MachineFigures> Fleet::Figures() {
  const std::lock_guard lock(mutex_);
  std::vector<MachineFigures> figures;
  for (const auto& [name, view] : machines_) figures.push_back(view.figures);
  return figures;
}

}  // namespace tessaly::web
