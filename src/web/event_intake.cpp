/*
 * Turns each broker message into an update of the fleet, an archived result and an event for the
 * browsers. The fleet decides first: what it does not accept goes no further, so a result
 * delivered twice is neither archived nor shown again.
 */
#include "web/event_intake.h"

#include "service/names.h"
#include "service/utc_time.h"

namespace tessaly::web {

namespace {

// The machine and topic of PREFIX/MACHINE/TOPIC; false for any other.
bool Split(const std::string& prefix, const std::string& topic, std::string& machine, Topic& which) {
  // With the prefix plant1/dnc, the topic plant1/dnc/mill1/state gives mill1 and kState. A deeper
  // topic fails, since the rest after the machine, such as state/x, names no topic.
  if (!topic.starts_with(prefix + "/")) return false;
  const std::string rest = topic.substr(prefix.size() + 1);
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos) return false;
  machine = rest.substr(0, slash);
  const std::optional<Topic> named = TopicNamed(rest.substr(slash + 1));
  if (!named || service::MachineNameProblem(machine)) return false;
  which = *named;
  return true;
}

// {"machine": MACHINE, ...the payload}: the topic names the machine, not
// what the payload says.
Json EventData(const std::string& machine, const Json& payload) {
  Json data = {{"machine", machine}};
  for (const auto& [key, value] : payload.items()) {
    if (key != "machine") data[key] = value;
  }
  return data;
}

}  // namespace

EventIntake::EventIntake(std::string prefix, Fleet& fleet, EventHub& hub, Archive archive, Log log)
    : prefix_(std::move(prefix)),
      fleet_(fleet),
      hub_(hub),
      archive_(std::move(archive)),
      log_(std::move(log)) {}

void EventIntake::Take(const service::MqttMessage& message) {
  std::string machine;
  Topic topic = Topic::kState;
  if (!Split(prefix_, message.topic, machine, topic)) return;
  // A retained message cleared by an empty payload says nothing.
  if (message.payload.empty()) return;
  // With exceptions turned off, broken JSON gives a discarded value, which is not an object and is
  // caught below.
  const Json payload = Json::parse(message.payload, nullptr, false);
  if (!payload.is_object()) {
    log_(message.topic + ": a payload that is not a JSON object was passed over");
    return;
  }
  if (!fleet_.Apply(machine, topic, payload, service::NowUtc())) return;
  // The archive gets the payload with its programs' texts, before they are taken out for the
  // streams.
  if (topic == Topic::kResult) archive_(machine, payload);
  const Json shown = topic == Topic::kResult ? Fleet::WithoutTexts(payload) : payload;
  hub_.Publish(ServerSentEvent(TopicName(topic),
                               Dumped(EventData(machine, shown))));
}

}  // namespace tessaly::web
