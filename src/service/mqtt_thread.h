// The broker's own thread, the one place that calls libmosquitto once the
// client is made: the name look-up, the connect and the TLS handshake (which
// block), reading and writing the broker's socket, the keep-alive. Nothing
// the broker does can hold up the loop that serves the line.
//
// The loop asks (connect, publish, disconnect) and takes what came (events,
// acknowledgements, messages) through a mailbox under one lock; each side
// waits in poll() on a descriptor the other raises. When to try again after
// a failure is the loop's to decide (BrokerLink): this thread makes one
// attempt each time it is asked.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/broker_link.h"
#include "service/wake_signal.h"

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace tessaly::service {

struct Outgoing {
  std::string topic;
  std::string payload;
  int qos = 0;
  bool retain = false;
  std::uint64_t ticket = 0;  // 0: QoS 0, nobody waits for it
};

// What the thread told since the loop last took it.
struct ThreadNews {
  std::vector<BrokerEvent> events;
  std::vector<std::uint64_t> acknowledged;  // tickets the broker acknowledged
  // Tickets of messages that will never go out: a retained one replaced by
  // a later one before it went, or one libmosquitto refused.
  std::vector<std::uint64_t> dropped;
};

class MqttThread {
 public:
  // The client made and configured, its thread started and idle; nothing
  // when the options cannot be used, and `error` says why.
  static std::unique_ptr<MqttThread> Open(const MqttOptions& options, std::string& error);
  // Ends the thread once it has written a Disconnect asked for (waiting at
  // most a second at a time for the socket to take it) and frees the
  // client. Without a Disconnect the connection just ends: the broker
  // publishes the will. An attempt under way (a name look-up the resolver
  // has not answered yet) is waited for.
  ~MqttThread();
  MqttThread(const MqttThread&) = delete;
  MqttThread& operator=(const MqttThread&) = delete;

  // Readable while there is news or a message to take.
  int Descriptor() const { return to_loop_.Descriptor(); }

  void Connect();
  // Sent once connected with every subscription confirmed; held meanwhile
  // when QoS 1 or retained (only the latest retained message of a topic),
  // dropped when neither.
  void Publish(Outgoing message);
  void Disconnect();

  ThreadNews TakeNews();
  std::vector<MqttMessage> TakeMessages(std::size_t most);

 private:
  // Set under mutex_ by the loop, taken by the thread.
  struct Asked {
    std::deque<Outgoing> outbox;
    bool connect = false;
    bool disconnect = false;
    bool stop = false;
  };
  // Set under mutex_ by the thread, taken by the loop.
  struct Told {
    ThreadNews news;
    std::deque<MqttMessage> messages;
    std::size_t message_bytes = 0;
  };
  enum class Phase { kIdle, kConnecting, kReady };

  MqttThread(const MqttOptions& options, mosquitto* client);
  void Ask(const std::function<void(Asked&)>& change);
  void Tell(const std::function<void(Told&)>& change);
  bool HasRoom();
  void ReconsiderWake();

  void Run();
  Asked TakeAsked();
  bool Wait(bool stopping, bool& readable, bool& writable);
  void ServeSocket(bool readable, bool writable);
  void Attempt();
  int FirstConnect();
  void End(BrokerEvent::Kind kind, const std::string& why);
  void Ready();
  void SendHeld();
  void Send(Outgoing message);
  void Hold(Outgoing message);
  void Drop(const std::vector<std::uint64_t>& tickets);

  static void OnConnect(mosquitto* client, void* self, int code, int flags, const mqtt5__property* props);
  static void OnDisconnect(mosquitto* client, void* self, int code, const mqtt5__property* props);
  static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
  static void OnSubscribe(mosquitto* client, void* self, int mid, int count, const int* granted);
  static void OnPublish(mosquitto* client, void* self, int mid);

  const MqttOptions options_;
  WakeSignal to_loop_;
  WakeSignal to_thread_;
  std::mutex mutex_;
  Asked asked_;  // under mutex_
  Told told_;    // under mutex_

  // The thread's own (and the constructor's, before the thread starts).
  mosquitto* client_;
  mqtt5__property* session_ = nullptr;  // MQTT 5: the session outlives the connection
  bool mqtt5_ = true;                   // false once the broker said it speaks 3.1.1 only
  bool speak_older_ = false;            // the attempt to make at once in 3.1.1
  bool introduced_ = false;             // libmosquitto holds the broker and the connect's words
  bool disconnecting_ = false;
  Phase phase_ = Phase::kIdle;
  std::size_t unconfirmed_subscriptions_ = 0;
  std::deque<Outgoing> held_;
  std::map<int, std::uint64_t> unacknowledged_;  // by libmosquitto's message id

  std::thread thread_;  // last: started once everything above is made
};

}  // namespace tessaly::service
