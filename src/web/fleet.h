// What the console knows of every machine, from the events the services
// publish: its state, the running command's progress, its last result and
// its last directory, with the figures /metrics gives; and the commands
// this console sent, until their result came. Read by the HTTP threads
// while the broker's thread applies the events: every call takes one lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/utc_time.h"
#include "web/json_fields.h"

namespace tessaly::web {

// The topics the console reads under PREFIX/MACHINE/.
enum class Topic { kState, kProgress, kResult, kDirectory };
std::string_view TopicName(Topic topic);
std::optional<Topic> TopicNamed(std::string_view name);

// One machine's figures for /metrics.
struct MachineFigures {
  std::string machine;
  std::string link;  // "" while no state came
  std::map<std::pair<std::string, std::string>, std::int64_t> commands;  // (op, outcome) -> count
  std::int64_t bytes_sent = 0;
  std::int64_t bytes_received = 0;
  std::optional<std::int64_t> last_command_seconds;  // the last command's run, ended - started
  std::optional<service::UtcSeconds> last_result_at;
};

class Fleet {
 public:
  // Applies one event of `machine`; false for a result already applied (a
  // result delivered twice) or a payload that is not a JSON object, which
  // change nothing. `when` stands in for a result's missing end.
  bool Apply(const std::string& machine, Topic topic, const Json& payload, service::UtcSeconds when);

  bool Known(const std::string& machine);
  // Every machine by name: {"machine","link","command","op","reason","since",
  // "progress","last_result","directory"}, the directory without its
  // programs; one machine with its directory whole and "pending".
  Json Machines();
  std::optional<Json> Machine(const std::string& machine);

  // A command this console published. The machine's view lists it under
  // "pending" ({"id","op","user","state"}) until its result came.
  void Sent(const std::string& id, const std::string& machine, const std::string& op, const std::string& user);
  // Its result once it came, else {"id","state":"sent"|"running"}; nothing
  // for an id this console did not send (or has forgotten).
  std::optional<Json> Command(const std::string& id);

  std::vector<MachineFigures> Figures();

  // Results with their programs' texts left out: what the page and the
  // memory keep (the archive keeps the texts).
  static Json WithoutTexts(const Json& result);

 private:
  struct MachineView {
    Json state;
    Json progress;
    Json last_result;
    Json directory;
    MachineFigures figures;
    std::set<std::string> results_seen;  // ids, the latest kRecentResults
    std::deque<std::string> results_order;
  };
  struct SentCommand {
    std::string machine;
    std::string op;
    std::string user;
    Json result;  // null until it came
  };

  bool ApplyResult(MachineView& view, const Json& result, service::UtcSeconds when);
  void Count(MachineView& view, const Json& result);
  Json Row(const MachineView& view, bool whole_directory) const;
  Json Pending(const std::string& machine) const;
  bool Running(const std::string& machine, const std::string& id) const;
  MachineView& ViewOf(const std::string& machine);

  std::mutex mutex_;
  std::map<std::string, MachineView> machines_;
  std::map<std::string, SentCommand> sent_;
  std::deque<std::string> sent_order_;
};

}  // namespace tessaly::web
