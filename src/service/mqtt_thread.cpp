#include "service/mqtt_thread.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <netdb.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>

namespace tessaly::service {

namespace {

constexpr int kQos1 = 1;
constexpr const char* kSystemCertificates = "/etc/ssl/certs";
// The broker keeps a session whose client is away for as long as it keeps
// sessions at all (MQTT 3.1.1 knows nothing shorter).
constexpr std::uint32_t kSessionNeverExpires = std::numeric_limits<std::uint32_t>::max();
// What may wait for the loop before the thread stops reading the socket (a
// flood of commands waits in the broker, not in memory).
constexpr std::size_t kMostMessagesWaiting = 64;
constexpr std::size_t kMostBytesWaiting = 8 * 1024 * 1024;
// A stop writes the last packets (the Disconnect) while the socket takes
// them; a wait this long that saw nothing ends it.
constexpr int kLastWriteMs = 1000;
// MQTT 5 reason codes are 128 and above; libmosquitto's own errors below.
constexpr int kFirstReasonCode = 128;

// libmosquitto's own set-up, once for the process.
void InitLibrary() {
  static const int initialized = mosquitto_lib_init();
  (void)initialized;
}

// What the options ask of the client before its first connect; "" when
// all of it was taken.
std::string Configure(mosquitto* client, const MqttOptions& options) {
  int rc = MOSQ_ERR_SUCCESS;
  if (!options.username.empty()) {
    rc = mosquitto_username_pw_set(client, options.username.c_str(),
                                   options.password.Empty() ? nullptr : options.password.Reveal().c_str());
  }
  if (rc == MOSQ_ERR_SUCCESS && !options.will_topic.empty()) {
    rc = mosquitto_will_set(client, options.will_topic.c_str(), static_cast<int>(options.will_payload.size()),
                            options.will_payload.data(), kQos1, /*retain=*/true);
  }
  if (rc == MOSQ_ERR_SUCCESS && options.broker.tls) {
    const bool own_ca = !options.cafile.empty();
    rc = mosquitto_tls_set(client, own_ca ? options.cafile.c_str() : nullptr,
                           own_ca ? nullptr : kSystemCertificates, nullptr, nullptr, nullptr);
  }
  return rc == MOSQ_ERR_SUCCESS ? "" : mosquitto_strerror(rc);
}

// Why a connect could not even begin: the resolver's words for a name
// look-up, the system's for a socket.
std::string ConnectError(int rc, int error) {
  if (rc == MOSQ_ERR_EAI) return ::gai_strerror(error);
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(error);
  return mosquitto_strerror(rc);
}

}  // namespace

std::unique_ptr<MqttThread> MqttThread::Open(const MqttOptions& options, std::string& error) {
  InitLibrary();
  mosquitto* client = mosquitto_new(options.client_id.c_str(), options.clean_session, nullptr);
  if (client == nullptr) {
    error = "cannot make an MQTT client";
    return nullptr;
  }
  error = Configure(client, options);
  if (!error.empty()) {
    mosquitto_destroy(client);
    return nullptr;
  }
  std::unique_ptr<MqttThread> thread(new MqttThread(options, client));
  if (thread->to_loop_.Descriptor() < 0 || thread->to_thread_.Descriptor() < 0) {
    error = std::string("cannot make the broker thread's descriptors: ") + std::strerror(errno);
    return nullptr;
  }
  thread->thread_ = std::thread([raw = thread.get()] { raw->Run(); });
  return thread;
}

MqttThread::MqttThread(const MqttOptions& options, mosquitto* client) : options_(options), client_(client) {
  mosquitto_user_data_set(client_, this);
  mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_connect_v5_callback_set(client_, OnConnect);
  mosquitto_disconnect_v5_callback_set(client_, OnDisconnect);
  mosquitto_message_callback_set(client_, OnMessage);
  mosquitto_subscribe_callback_set(client_, OnSubscribe);
  mosquitto_publish_callback_set(client_, OnPublish);
  if (!options_.clean_session) {
    mosquitto_property_add_int32(&session_, MQTT_PROP_SESSION_EXPIRY_INTERVAL, kSessionNeverExpires);
  }
}

MqttThread::~MqttThread() {
  if (thread_.joinable()) {
    Ask([](Asked& asked) { asked.stop = true; });
    thread_.join();
  }
  mosquitto_property_free_all(&session_);
  mosquitto_destroy(client_);
}

// --- The loop's side ------------------------------------------------------------

void MqttThread::Ask(const std::function<void(Asked&)>& change) {
  {
    const std::lock_guard lock(mutex_);
    change(asked_);
  }
  to_thread_.Raise();
}

void MqttThread::Connect() {
  Ask([](Asked& asked) { asked.connect = true; });
}

void MqttThread::Publish(Outgoing message) {
  Ask([&message](Asked& asked) { asked.outbox.push_back(std::move(message)); });
}

void MqttThread::Disconnect() {
  Ask([](Asked& asked) { asked.disconnect = true; });
}

// Lowered once nothing waits for the loop; the thread raises it again with
// whatever it tells.
void MqttThread::ReconsiderWake() {
  const ThreadNews& news = told_.news;
  if (told_.messages.empty() && news.events.empty() && news.acknowledged.empty() && news.dropped.empty()) {
    to_loop_.Lower();
  }
}

ThreadNews MqttThread::TakeNews() {
  const std::lock_guard lock(mutex_);
  ThreadNews news = std::exchange(told_.news, {});
  ReconsiderWake();
  return news;
}

std::vector<MqttMessage> MqttThread::TakeMessages(std::size_t most) {
  std::vector<MqttMessage> taken;
  bool room_made = false;
  {
    const std::lock_guard lock(mutex_);
    const bool was_full = !HasRoom();
    while (taken.size() < most && !told_.messages.empty()) {
      told_.message_bytes -= told_.messages.front().payload.size();
      taken.push_back(std::move(told_.messages.front()));
      told_.messages.pop_front();
    }
    ReconsiderWake();
    room_made = was_full && HasRoom();
  }
  // The thread stopped reading the socket while the mailbox was full.
  if (room_made) to_thread_.Raise();
  return taken;
}

// Under mutex_.
bool MqttThread::HasRoom() {
  return told_.messages.size() < kMostMessagesWaiting && told_.message_bytes < kMostBytesWaiting;
}

// --- The thread's side ----------------------------------------------------------

void MqttThread::Tell(const std::function<void(Told&)>& change) {
  const std::lock_guard lock(mutex_);
  change(told_);
  to_loop_.Raise();
}

MqttThread::Asked MqttThread::TakeAsked() {
  const std::lock_guard lock(mutex_);
  to_thread_.Lower();
  Asked asked = std::exchange(asked_, {});
  asked_.stop = asked.stop;
  return asked;
}

void MqttThread::Run() {
  for (;;) {
    Asked asked = TakeAsked();
    for (Outgoing& message : asked.outbox) Send(std::move(message));
    if (asked.disconnect && !disconnecting_) {
      disconnecting_ = true;
      phase_ = Phase::kIdle;
      mosquitto_disconnect(client_);
    }
    if (asked.connect && !disconnecting_) Attempt();
    // Without a Disconnect to write, a stop ends at once.
    const bool writing_last = disconnecting_ && mosquitto_socket(client_) >= 0;
    if (asked.stop && !writing_last) return;
    bool readable = false;
    bool writable = false;
    if (!Wait(asked.stop, readable, writable)) return;
    ServeSocket(readable, writable);
    if (phase_ == Phase::kReady) SendHeld();
    if (std::exchange(speak_older_, false)) Attempt();
  }
}

// Waits for the loop and the socket; false when a stop's last write saw
// nothing for a whole wait.
bool MqttThread::Wait(bool stopping, bool& readable, bool& writable) {
  const int socket = mosquitto_socket(client_);
  bool room = false;
  {
    const std::lock_guard lock(mutex_);
    room = HasRoom();
  }
  pollfd fds[2] = {{to_thread_.Descriptor(), POLLIN, 0},
                   {socket, static_cast<short>((room ? POLLIN : 0) | (mosquitto_want_write(client_) ? POLLOUT : 0)), 0}};
  // Keep-alive pings: a few times per keep-alive period is enough.
  const int timeout = socket < 0 ? -1 : stopping ? kLastWriteMs : options_.keepalive_s * 1000 / 4;
  const int ready = ::poll(fds, socket < 0 ? 1 : 2, timeout);
  if (ready == 0 && stopping) return false;
  // A hang-up shows whether or not reading was asked for.
  readable = ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  writable = ready > 0 && (fds[1].revents & POLLOUT) != 0;
  return true;
}

void MqttThread::ServeSocket(bool readable, bool writable) {
  if (mosquitto_socket(client_) < 0) return;
  int rc = MOSQ_ERR_SUCCESS;
  if (readable) rc = mosquitto_loop_read(client_, 1);
  if (rc == MOSQ_ERR_SUCCESS && writable && mosquitto_socket(client_) >= 0) rc = mosquitto_loop_write(client_, 1);
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(client_) >= 0) rc = mosquitto_loop_misc(client_);
  if (rc != MOSQ_ERR_SUCCESS) {
    End(BrokerEvent::Kind::kLost, std::string("the connection to the broker ended: ") + mosquitto_strerror(rc));
  }
}

// One attempt; the name look-up blocks here.
void MqttThread::Attempt() {
  if (phase_ != Phase::kIdle) return;
  const int rc = std::exchange(introduced_, true) ? mosquitto_reconnect_async(client_) : FirstConnect();
  const int error = errno;
  phase_ = Phase::kConnecting;
  if (rc != MOSQ_ERR_SUCCESS) {
    End(BrokerEvent::Kind::kLost,
        options_.broker.host + ":" + std::to_string(options_.broker.port) + ": " + ConnectError(rc, error));
  }
}

// MQTT 5 asks for a session the broker keeps in the connect itself, and
// only libmosquitto's blocking connect takes what to say there (keeping it
// for the reconnects, which do not block): for such a session the first
// attempt's TCP connect blocks too.
int MqttThread::FirstConnect() {
  mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, mqtt5_ ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
  const char* host = options_.broker.host.c_str();
  if (session_ == nullptr) return mosquitto_connect_async(client_, host, options_.broker.port, options_.keepalive_s);
  return mosquitto_connect_bind_v5(client_, host, options_.broker.port, options_.keepalive_s, nullptr,
                                   mqtt5_ ? session_ : nullptr);
}

// The first word on a connection's end is the one told.
void MqttThread::End(BrokerEvent::Kind kind, const std::string& why) {
  if (phase_ == Phase::kIdle) return;
  phase_ = Phase::kIdle;
  Tell([&](Told& told) { told.news.events.push_back({kind, why}); });
}

void MqttThread::Ready() {
  phase_ = Phase::kReady;
  Tell([](Told& told) { told.news.events.push_back({BrokerEvent::Kind::kConnected, ""}); });
}

// Outside libmosquitto's callbacks, which hold its locks.
void MqttThread::SendHeld() {
  std::deque<Outgoing> waiting = std::exchange(held_, {});
  for (Outgoing& message : waiting) Send(std::move(message));
}

void MqttThread::Send(Outgoing message) {
  if (phase_ != Phase::kReady) {
    Hold(std::move(message));
    return;
  }
  int mid = 0;
  const int rc = mosquitto_publish(client_, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                   message.payload.data(), message.qos, message.retain);
  if (rc == MOSQ_ERR_NO_CONN) {
    Hold(std::move(message));
  } else if (rc != MOSQ_ERR_SUCCESS) {
    // It can never go (a payload beyond what MQTT carries): waiting for it
    // would keep every stop waiting.
    Drop({message.ticket});
  } else if (message.qos > 0) {
    unacknowledged_.emplace(mid, message.ticket);
  }
}

void MqttThread::Drop(const std::vector<std::uint64_t>& tickets) {
  std::vector<std::uint64_t> waited_for;
  std::copy_if(tickets.begin(), tickets.end(), std::back_inserter(waited_for), [](std::uint64_t t) { return t != 0; });
  if (waited_for.empty()) return;
  Tell([&](Told& told) { told.news.dropped.insert(told.news.dropped.end(), waited_for.begin(), waited_for.end()); });
}

void MqttThread::Hold(Outgoing message) {
  if (message.qos == 0 && !message.retain) return;
  if (message.retain) {
    std::vector<std::uint64_t> replaced;
    std::erase_if(held_, [&](const Outgoing& held) {
      const bool same = held.retain && held.topic == message.topic;
      if (same) replaced.push_back(held.ticket);
      return same;
    });
    Drop(replaced);
  }
  held_.push_back(std::move(message));
}

// --- libmosquitto's callbacks, on this thread -----------------------------------

void MqttThread::OnConnect(mosquitto*, void* self, int code, int, const mqtt5__property*) {
  auto& thread = *static_cast<MqttThread*>(self);
  if (code == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && thread.mqtt5_) {
    // A broker of MQTT 3.1.1 only: asked again in its own words at once.
    thread.mqtt5_ = false;
    thread.introduced_ = false;
    thread.phase_ = Phase::kIdle;
    thread.speak_older_ = true;
    return;
  }
  if (code != 0) {
    thread.End(BrokerEvent::Kind::kRefused,
               std::string("the broker refused the connection: ") +
                   (thread.mqtt5_ ? mosquitto_reason_string(code) : mosquitto_connack_string(code)));
    return;
  }
  thread.unconfirmed_subscriptions_ = thread.options_.subscriptions.size();
  for (const std::string& topic : thread.options_.subscriptions) {
    mosquitto_subscribe(thread.client_, nullptr, topic.c_str(), kQos1);
  }
  if (thread.unconfirmed_subscriptions_ == 0) thread.Ready();
}

void MqttThread::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto& thread = *static_cast<MqttThread*>(self);
  if (thread.unconfirmed_subscriptions_ > 0 && --thread.unconfirmed_subscriptions_ == 0) thread.Ready();
}

// `code` is the broker's reason when it said one (MQTT 5: "Session taken
// over"), libmosquitto's error otherwise.
void MqttThread::OnDisconnect(mosquitto*, void* self, int code, const mqtt5__property*) {
  auto& thread = *static_cast<MqttThread*>(self);
  if (thread.disconnecting_) return;
  thread.End(BrokerEvent::Kind::kLost,
             std::string("the connection to the broker ended: ") +
                 (code >= kFirstReasonCode ? mosquitto_reason_string(code) : mosquitto_strerror(code)));
}

// A payload over the limit is not copied: its size tells the loop enough.
void MqttThread::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto& thread = *static_cast<MqttThread*>(self);
  const auto size = static_cast<std::size_t>(std::max(message->payloadlen, 0));
  MqttMessage received{message->topic, {}, 0};
  if (thread.options_.largest_payload > 0 && size > thread.options_.largest_payload) {
    received.oversize = size;
  } else if (message->payload != nullptr) {
    received.payload.assign(static_cast<const char*>(message->payload), size);
  }
  thread.Tell([&received](Told& told) {
    told.message_bytes += received.payload.size();
    told.messages.push_back(std::move(received));
  });
}

void MqttThread::OnPublish(mosquitto*, void* self, int mid) {
  auto& thread = *static_cast<MqttThread*>(self);
  const auto sent = thread.unacknowledged_.find(mid);
  if (sent == thread.unacknowledged_.end()) return;
  const std::uint64_t ticket = sent->second;
  thread.unacknowledged_.erase(sent);
  thread.Tell([ticket](Told& told) { told.news.acknowledged.push_back(ticket); });
}

}  // namespace tessaly::service
