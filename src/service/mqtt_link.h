// The service's link to its MQTT broker (libmosquitto), served from the
// daemon's own wait: no thread of its own, and nothing that spins. The
// daemon polls Socket() (for writing too while WantsWrite()), wakes at
// NextDeadlineMs() at the latest, and calls Serve() after each wait.
//
// The session is persistent (clean session off, a fixed client id), so
// QoS 1 messages for its subscriptions wait in the broker while it is away.
// A lost connection is tried again after 1 s, doubling to 60 s; messages
// published meanwhile (QoS 1, and retained ones) go out once it is back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "service/backoff.h"
#include "service/broker_url.h"
#include "service/secret.h"

struct mosquitto;
struct mosquitto_message;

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
  int keepalive_s = 30;
  std::int64_t first_retry_ms = 1000;
  std::int64_t longest_retry_ms = 60000;
};

// What happened to the connection, for the log and for what must be said
// again on every connection (the retained state).
struct LinkEvent {
  enum class Kind {
    kConnected,  // connected, every subscription confirmed
    kRefused,    // the broker refused the login
    kLost,       // a connection attempt failed or the connection ended
  };
  Kind kind;
  std::string reason;  // "" for kConnected
  bool operator==(const LinkEvent&) const = default;
};

struct MqttMessage {
  std::string topic;
  std::string payload;
  bool operator==(const MqttMessage&) const = default;
};

class MqttLink {
 public:
  // Monotonic milliseconds: the clock of the daemon's waits.
  using Clock = std::function<std::int64_t()>;

  MqttLink(MqttOptions options, Clock now_ms);
  // Without Disconnect first the connection just ends, as if the process
  // died: the broker publishes the last will.
  ~MqttLink();
  MqttLink(const MqttLink&) = delete;
  MqttLink& operator=(const MqttLink&) = delete;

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

  int Socket() const;  // -1 while there is none
  bool WantsWrite() const;
  std::int64_t NextDeadlineMs() const;
  void Serve(bool readable, bool writable);

  // Messages received since the last call, in order.
  std::vector<MqttMessage> TakeMessages();
  // The QoS 1 messages the broker acknowledged since the last call.
  std::vector<Ticket> TakeAcknowledged();
  // What the connection did since the last call, in order.
  std::vector<LinkEvent> TakeEvents();
  // Every QoS 1 and retained message published so far is with the broker
  // (none waits, none is unacknowledged): a stop may disconnect now.
  bool Settled() const { return pending_.empty() && unacknowledged_.empty(); }
  // Connected, and every subscription confirmed by the broker.
  bool Connected() const { return state_ == State::kConnected; }
  // Why the last attempt failed or the connection ended; "" when none did.
  const std::string& LastError() const { return error_; }

 private:
  enum class State { kIdle, kConnecting, kConnected, kWaiting, kStopped };
  struct Pending {
    std::string topic;
    std::string payload;
    int qos;
    bool retain;
    Ticket ticket;
  };
  static void OnConnect(mosquitto* client, void* self, int code);
  static void OnDisconnect(mosquitto* client, void* self, int code);
  static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
  static void OnSubscribe(mosquitto* client, void* self, int mid, int count, const int* granted);
  static void OnPublish(mosquitto* client, void* self, int mid);
  // Hands a message to libmosquitto; false when it did not take it.
  bool Send(const Pending& message);
  // Connected with every subscription confirmed: what waited goes out.
  void Ready();

  bool Configure();
  void Connect();
  void Lost(LinkEvent::Kind kind, const std::string& why);
  void SendPending();

  MqttOptions options_;
  Clock now_ms_;
  mosquitto* client_ = nullptr;
  State state_ = State::kIdle;
  std::size_t unconfirmed_subscriptions_ = 0;
  Backoff backoff_;
  std::int64_t retry_at_ = 0;
  std::int64_t next_misc_at_ = 0;
  std::deque<Pending> pending_;
  std::map<int, Ticket> unacknowledged_;  // by libmosquitto's message id
  Ticket last_ticket_ = 0;
  std::vector<MqttMessage> received_;
  std::vector<Ticket> acknowledged_;
  std::vector<LinkEvent> events_;
  std::string error_;
};

}  // namespace tessaly::service
