// The console's link to the broker, on a thread of its own: the service's
// MQTT link with a persistent session (QoS 1, a fixed client id), so that
// results that come while the console is stopped wait in the broker. HTTP
// threads publish through it; what comes in is handed to `received` on the
// relay's thread, in order.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "service/broker_link.h"
#include "service/wake_signal.h"

namespace tessaly::web {

class BrokerRelay {
 public:
  using Received = std::function<void(const service::MqttMessage&)>;
  using Log = std::function<void(const std::string&)>;

  BrokerRelay(service::MqttOptions options, Received received, Log log);
  // Ends the session cleanly (waiting a little for what is still to go out)
  // and the thread.
  ~BrokerRelay();
  BrokerRelay(const BrokerRelay&) = delete;
  BrokerRelay& operator=(const BrokerRelay&) = delete;

  // False when the options cannot be used, with `error` said.
  bool Start(std::string& error);
  // QoS 1, not retained; held while the broker is away.
  void Publish(std::string topic, std::string payload);
  // Connected, with every subscription confirmed.
  bool Connected() const { return connected_; }

 private:
  void Run();
  void Serve();

  service::BrokerLink link_;
  Received received_;
  Log log_;
  service::WakeSignal wake_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> outbox_;  // under mutex_
  bool stopping_ = false;                                      // under mutex_
  std::atomic<bool> connected_ = false;
  std::string last_said_;  // the relay's thread's
  std::thread thread_;
};

}  // namespace tessaly::web
