// What the console does with each message from the broker, on the relay's
// thread: PREFIX/MACHINE/state|progress|result|directory applied to the
// fleet, a new result handed to the archive whole, and every change sent to
// the open event streams as {"machine", ...the payload} (a result without
// its programs' texts, which the page fetches from /api/programs/SHA256).
#pragma once

#include <functional>
#include <string>

#include "service/broker_link.h"
#include "web/event_hub.h"
#include "web/fleet.h"

namespace tessaly::web {

class EventIntake {
 public:
  // A result as it came (texts and all), the first time it came.
  using Archive = std::function<void(const std::string& machine, const Json& result)>;
  using Log = std::function<void(const std::string&)>;

  EventIntake(std::string prefix, Fleet& fleet, EventHub& hub, Archive archive, Log log);

  void Take(const service::MqttMessage& message);

 private:
  std::string prefix_;
  Fleet& fleet_;
  EventHub& hub_;
  Archive archive_;
  Log log_;
};

}  // namespace tessaly::web
