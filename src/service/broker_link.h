// The service's connection to its MQTT broker (libmosquitto), apart from
// the machine's serial line. The broker is
// served by a thread of its own (MqttThread): a name look-up, a connect or
// a TLS handshake that takes its time never holds up the loop that serves
// the line. The loop polls Descriptor(), wakes at NextDeadlineMs() at the
// latest, and calls Serve() after each wait.
//
// The session is persistent (clean session off, a fixed client id; with
// MQTT 5, which it speaks unless the broker knows only 3.1.1, it
// asks the broker to keep it), so QoS 1 messages for its subscriptions
// wait in the broker while it is away. A lost connection is tried again
// after 1 s, doubling to 60 s; messages published meanwhile (QoS 1, and
// retained ones) go out once it is back.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "service/backoff.h"
#include "service/broker_url.h"
#include "service/secret.h"

namespace tessaly::service {

struct MqttOptions {
  BrokerUrl broker;
  std::string client_id;  // PREFIX/MACHINE
  // A client that wants nothing kept for it while it is away (a command
  // line tool) asks for a clean session.
  bool clean_session = false;
  std::string username;   // empty: none
  Secret password;
  std::string cafile;     // for mqtts://; empty: the system's certificates
  std::string will_topic;  // empty: no last will
  std::string will_payload;
  std::vector<std::string> subscriptions;  // at QoS 1, made again on every connect
  // A message received with a larger payload is handed on without it (its
  // size only), so that nobody holds a copy; 0: no limit.
  std::size_t largest_payload = 0;
  int keepalive_s = 30;
  std::int64_t first_retry_ms = 1000;
  std::int64_t longest_retry_ms = 60000;
};

// What happened to the connection, for the log and for what must be said
// again on every connection (the retained state).
struct BrokerEvent {
  enum class Kind {
    kConnected,  // connected, every subscription confirmed
    kRefused,    // the broker refused the login
    kLost,       // a connection attempt failed or the connection ended
  };
  Kind kind;
  std::string reason;  // "" for kConnected
  bool operator==(const BrokerEvent&) const = default;
};

struct MqttMessage {
  std::string topic;
  std::string payload;
  // Over MqttOptions::largest_payload: the payload's size, and the payload
  // left empty; 0 otherwise.
  std::size_t oversize = 0;
  bool operator==(const MqttMessage&) const = default;
};

class MqttThread;

class BrokerLink {
 public:
  // Monotonic milliseconds: the clock of the daemon's waits.
  using Clock = std::function<std::int64_t()>;

  BrokerLink(MqttOptions options, Clock now_ms);
  // Without Disconnect first the connection just ends, as if the process
  // died: the broker publishes the last will.
  ~BrokerLink();
  BrokerLink(const BrokerLink&) = delete;
  BrokerLink& operator=(const BrokerLink&) = delete;

  // Starts connecting; false when the options cannot be used (LastError).
  bool Start();
  // Names a QoS 1 message published, so that its publisher learns when the
  // broker has it; 0 for a message that gets no acknowledgement.
  using Ticket = std::uint64_t;

  // Queues a message; while the broker is away, QoS 1 and retained ones
  // wait and QoS 0 ones are dropped.
  Ticket Publish(const std::string& topic, const std::string& payload, int qos, bool retain);
  // Ends the session cleanly (the broker drops the will); the link stays
  // down.
  void Disconnect();

  // Readable while the broker's thread has something for Serve() or
  // TakeMessages(); -1 before Start().
  int Descriptor() const;
  std::int64_t NextDeadlineMs() const;
  void Serve();

  // Messages received since the last call, in order, at most `most` of
  // them (the rest stay for the next call, and Descriptor() readable).
  std::vector<MqttMessage> TakeMessages(std::size_t most = std::numeric_limits<std::size_t>::max());
  // The QoS 1 messages the broker acknowledged since the last call.
  std::vector<Ticket> TakeAcknowledged();
  // What the connection did since the last call, in order.
  std::vector<BrokerEvent> TakeEvents();
  // Every QoS 1 message published so far is with the broker, or will never
  // go (replaced by a later retained one before it went, or refused by
  // libmosquitto): a stop may disconnect now.
  bool Settled() const { return outstanding_.empty(); }
  // Connected, and every subscription confirmed by the broker.
  bool Connected() const { return state_ == State::kConnected; }
  // Why the last attempt failed or the connection ended; "" when none did.
  const std::string& LastError() const { return error_; }

 private:
  enum class State { kIdle, kConnecting, kConnected, kWaiting, kStopped };
  void Apply(const BrokerEvent& event);

  MqttOptions options_;
  Clock now_ms_;
  std::unique_ptr<MqttThread> thread_;
  State state_ = State::kIdle;
  Backoff backoff_;
  std::int64_t retry_at_ = 0;
  Ticket last_ticket_ = 0;
  std::set<Ticket> outstanding_;  // published at QoS 1, not acknowledged yet
  std::vector<Ticket> acknowledged_;
  std::vector<BrokerEvent> events_;
  std::string error_;
};

}  // namespace tessaly::service
