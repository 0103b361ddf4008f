/*
 * Runs a libmosquitto client on its owner's event loop. After Start the owner waits on Socket
 * until NextDeadlineMs and passes what it saw to Serve, which drives the library; the library's
 * callbacks change state_ and fill the queues that the Take methods empty. The link counts as
 * connected only when its subscriptions have been answered. A failed or ended connection goes
 * through Lost, which sets the time of the next try, and messages that must not be dropped wait in
 * pending_ until the link is ready again.
 */
#include "service/mqtt_link.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace tessaly::service {

namespace {

constexpr int kQos1 = 1;
constexpr const char* kSystemCertificates = "/etc/ssl/certs";

// libmosquitto's own set-up, once for the process.
void InitLibrary() {
  // The static's initializer runs at the first call only, and the constructor makes that call
  // before mosquitto_new, as the library needs its set-up first.
  static const int initialized = mosquitto_lib_init();
  (void)initialized;
}

}  // namespace

MqttLink::MqttLink(MqttOptions options, Clock now_ms)
    : options_(std::move(options)),
      now_ms_(std::move(now_ms)),
      backoff_(options_.first_retry_ms, options_.longest_retry_ms) {
  InitLibrary();
  // The callbacks get this pointer back as self, so the link must stay at one address while the
  // client lives. A null client is reported later, by Configure.
  client_ = mosquitto_new(options_.client_id.c_str(), options_.clean_session, this);
}

MqttLink::~MqttLink() { mosquitto_destroy(client_); }

bool MqttLink::Configure() {
  if (client_ == nullptr) {
    error_ = "cannot make an MQTT client";
    return false;
  }
  mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_connect_callback_set(client_, OnConnect);
  mosquitto_disconnect_callback_set(client_, OnDisconnect);
  mosquitto_message_callback_set(client_, OnMessage);
  mosquitto_subscribe_callback_set(client_, OnSubscribe);
  mosquitto_publish_callback_set(client_, OnPublish);
  // Each step below runs only while rc is still a success, so error_ names the first step that
  // failed. These settings must be in place before the connect that uses them.
  int rc = MOSQ_ERR_SUCCESS;
  if (!options_.username.empty()) {
    rc = mosquitto_username_pw_set(client_, options_.username.c_str(),
                                   options_.password.Empty() ? nullptr
                                                             : options_.password.Reveal().c_str());
  }
  if (rc == MOSQ_ERR_SUCCESS && !options_.will_topic.empty()) {
    rc = mosquitto_will_set(client_, options_.will_topic.c_str(),
                            static_cast<int>(options_.will_payload.size()),
                            options_.will_payload.data(), kQos1, /*retain=*/true);
  }
  if (rc == MOSQ_ERR_SUCCESS && options_.broker.tls) {
    // The library takes a CA file or a directory of CA certificates; exactly one of the two is
    // passed and the other is null.
    const bool own_ca = !options_.cafile.empty();
    rc = mosquitto_tls_set(client_, own_ca ? options_.cafile.c_str() : nullptr,
                           own_ca ? nullptr : kSystemCertificates, nullptr, nullptr, nullptr);
  }
  if (rc != MOSQ_ERR_SUCCESS) error_ = mosquitto_strerror(rc);
  return rc == MOSQ_ERR_SUCCESS;
}

bool MqttLink::Start() {
  if (!Configure()) return false;
  Connect();
  return true;
}

void MqttLink::Connect() {
  state_ = State::kConnecting;
  // Due at once, so the next Serve also runs the library's housekeeping.
  next_misc_at_ = now_ms_();
  const int rc = mosquitto_connect_async(client_, options_.broker.host.c_str(), options_.broker.port,
                                         options_.keepalive_s);
  if (rc != MOSQ_ERR_SUCCESS) {
    Lost(LinkEvent::Kind::kLost, options_.broker.host + ":" + std::to_string(options_.broker.port) + ": " +
         (rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc)));
  }
}

// Moving to kWaiting hides the socket from the owner and leaves Serve nothing to do until
// retry_at_, when it connects again.
void MqttLink::Lost(LinkEvent::Kind kind, const std::string& why) {
  error_ = why;
  events_.push_back({kind, why});
  state_ = State::kWaiting;
  retry_at_ = now_ms_() + backoff_.Next();
}

void MqttLink::OnConnect(mosquitto*, void* self, int code) {
  auto& link = *static_cast<MqttLink*>(self);
  if (code != 0) {
    link.Lost(LinkEvent::Kind::kRefused,
              std::string("the broker refused the connection: ") + mosquitto_connack_string(code));
    return;
  }
  link.error_.clear();
  link.backoff_.Reset();
  // Set before subscribing, as each OnSubscribe takes one off: with two topics, the second answer
  // makes the link ready. This runs on every accepted connection, so the subscriptions are renewed
  // after a loss.
  link.unconfirmed_subscriptions_ = link.options_.subscriptions.size();
  for (const std::string& topic : link.options_.subscriptions) {
    mosquitto_subscribe(link.client_, nullptr, topic.c_str(), kQos1);
  }
  // Without topics no OnSubscribe will come, so the link is ready now.
  if (link.unconfirmed_subscriptions_ == 0) link.Ready();
}

void MqttLink::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto& link = *static_cast<MqttLink*>(self);
  if (link.unconfirmed_subscriptions_ > 0 && --link.unconfirmed_subscriptions_ == 0) link.Ready();
}

void MqttLink::Ready() {
  state_ = State::kConnected;
  events_.push_back({LinkEvent::Kind::kConnected, ""});
  SendPending();
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int code) {
  auto& link = *static_cast<MqttLink*>(self);
  if (link.state_ == State::kConnecting || link.state_ == State::kConnected) {
    link.Lost(LinkEvent::Kind::kLost,
              std::string("the connection to the broker ended: ") + mosquitto_strerror(code));
  }
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto& link = *static_cast<MqttLink*>(self);
  const auto* bytes = static_cast<const char*>(message->payload);
  // The library frees the message after the callback, so topic and payload are copied. An empty
  // payload may come as a null pointer, which is then taken with length 0.
  link.received_.push_back(
      {message->topic, std::string(bytes, bytes == nullptr ? 0 : static_cast<std::size_t>(message->payloadlen))});
}

void MqttLink::OnPublish(mosquitto*, void* self, int mid) {
  auto& link = *static_cast<MqttLink*>(self);
  const auto sent = link.unacknowledged_.find(mid);
  // QoS 0 messages are reported here as well once they are sent, but have no entry, as Send stores
  // tickets only for a higher QoS.
  if (sent == link.unacknowledged_.end()) return;
  link.acknowledged_.push_back(sent->second);
  link.unacknowledged_.erase(sent);
}

bool MqttLink::Send(const Pending& message) {
  int mid = 0;
  if (mosquitto_publish(client_, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                        message.payload.data(), message.qos, message.retain) != MOSQ_ERR_SUCCESS) {
    return false;
  }
  if (message.qos > 0) unacknowledged_.emplace(mid, message.ticket);
  return true;
}

MqttLink::Ticket MqttLink::Publish(const std::string& topic, const std::string& payload, int qos,
                                   bool retain) {
  // Tickets count up from 1 and go only to messages with a QoS above 0; a ticket of 0 means that
  // no acknowledgement will be reported.
  const Pending message{topic, payload, qos, retain, qos > 0 ? ++last_ticket_ : 0};
  if (state_ == State::kConnected && Send(message)) return message.ticket;
  // A QoS 0 message that is not retained is dropped when it cannot go now; the others are queued.
  if (qos == 0 && !retain) return 0;
  // Only the latest retained message of a topic matters.
  if (retain) {
    std::erase_if(pending_, [&](const Pending& p) { return p.retain && p.topic == topic; });
  }
  // The new message joins at the back, so a retained one that replaced an older one goes out after
  // those queued in between.
  pending_.push_back(message);
  return message.ticket;
}

void MqttLink::SendPending() {
  while (!pending_.empty()) {
    // A message leaves the queue only once the library took it. The first failure stops the loop,
    // which keeps the queue's order, and the rest waits for the next Ready.
    if (!Send(pending_.front())) return;
    pending_.pop_front();
  }
}

void MqttLink::Disconnect() {
  if (state_ == State::kConnected) mosquitto_disconnect(client_);
  // In this state Serve returns at once and no deadline is given, so no reconnect follows.
  state_ = State::kStopped;
}

int MqttLink::Socket() const {
  const bool live = state_ == State::kConnecting || state_ == State::kConnected;
  return live ? mosquitto_socket(client_) : -1;
}

bool MqttLink::WantsWrite() const { return Socket() >= 0 && mosquitto_want_write(client_); }

std::int64_t MqttLink::NextDeadlineMs() const {
  switch (state_) {
    case State::kWaiting:
      return retry_at_;
    case State::kConnecting:
    case State::kConnected:
      return next_misc_at_;
    case State::kIdle:
    case State::kStopped:
      break;
  }
  // Nothing is due while idle or stopped, so the largest value sets the owner no time to wake.
  return std::numeric_limits<std::int64_t>::max();
}

void MqttLink::Serve(bool readable, bool writable) {
  const std::int64_t now = now_ms_();
  if (state_ == State::kWaiting) {
    if (now >= retry_at_) Connect();
    return;
  }
  if (state_ != State::kConnecting && state_ != State::kConnected) return;
  int rc = MOSQ_ERR_SUCCESS;
  if (readable) rc = mosquitto_loop_read(client_, 1);
  // Socket is asked again before each further step, because a callback run by the step before may
  // have ended the connection.
  if (rc == MOSQ_ERR_SUCCESS && writable && Socket() >= 0) rc = mosquitto_loop_write(client_, 1);
  if (rc == MOSQ_ERR_SUCCESS && now >= next_misc_at_ && Socket() >= 0) {
    // Keep-alive pings: a few times per keep-alive period is enough.
    rc = mosquitto_loop_misc(client_);
    // A keep-alive of 60 s gives 60 * 1000 / 4 = 15000 ms between calls.
    next_misc_at_ = now + options_.keepalive_s * 1000 / 4;
  }
  // A callback run by the calls above may have recorded the loss already; asking state_ again
  // keeps it from being reported, and the back-off advanced, twice.
  if (rc != MOSQ_ERR_SUCCESS && (state_ == State::kConnecting || state_ == State::kConnected)) {
    Lost(LinkEvent::Kind::kLost, std::string("the connection to the broker ended: ") + mosquitto_strerror(rc));
  }
}

// The exchange leaves an empty queue behind, so each message is handed out once.
std::vector<MqttMessage> MqttLink::TakeMessages() { return std::exchange(received_, {}); }

std::vector<MqttLink::Ticket> MqttLink::TakeAcknowledged() { return std::exchange(acknowledged_, {}); }

std::vector<LinkEvent> MqttLink::TakeEvents() { return std::exchange(events_, {}); }

}  // namespace tessaly::service
