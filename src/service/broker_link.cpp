/*
 * Runs the broker connection as a small state machine over an MqttThread. Start() opens the thread
 * and asks for the first connect; after that Serve() takes the thread's news, settles tickets and
 * passes connection events to Apply(), which sets the state and the retry time. Acknowledgements
 * and retries therefore stand still unless Serve() keeps being called.
 */
#include "service/broker_link.h"

#include <utility>

#include "service/mqtt_thread.h"

namespace tessaly::service {

BrokerLink::BrokerLink(MqttOptions options, Clock now_ms)
    : options_(std::move(options)),
      now_ms_(std::move(now_ms)),
      backoff_(options_.first_retry_ms, options_.longest_retry_ms) {}

// Defined here because the unique_ptr needs the complete MqttThread to delete it, and the header
// only declares that class.
BrokerLink::~BrokerLink() = default;

bool BrokerLink::Start() {
  thread_ = MqttThread::Open(options_, error_);
  if (thread_ == nullptr) return false;
  state_ = State::kConnecting;
  thread_->Connect();
  return true;
}

BrokerLink::Ticket BrokerLink::Publish(const std::string& topic, const std::string& payload, int qos,
                                   bool retain) {
  // Counting starts at 1, since 0 means no acknowledgement. A stopped link still gives a number
  // but leaves it out of outstanding_.
  const Ticket ticket = qos > 0 ? ++last_ticket_ : 0;
  if (thread_ == nullptr || state_ == State::kStopped) return ticket;
  if (ticket != 0) outstanding_.insert(ticket);
  thread_->Publish({topic, payload, qos, retain, ticket});
  return ticket;
}

void BrokerLink::Disconnect() {
  if (thread_ != nullptr) thread_->Disconnect();
  state_ = State::kStopped;
}

int BrokerLink::Descriptor() const { return thread_ == nullptr ? -1 : thread_->Descriptor(); }

std::int64_t BrokerLink::NextDeadlineMs() const {
  return state_ == State::kWaiting ? retry_at_ : std::numeric_limits<std::int64_t>::max();
}

void BrokerLink::Serve() {
  if (thread_ == nullptr) return;
  ThreadNews news = thread_->TakeNews();
  // A dropped ticket no longer holds up Settled(), but TakeAcknowledged() does not report it.
  for (const Ticket ticket : news.dropped) outstanding_.erase(ticket);
  for (const Ticket ticket : news.acknowledged) {
    outstanding_.erase(ticket);
    acknowledged_.push_back(ticket);
  }
  for (const BrokerEvent& event : news.events) Apply(event);
  if (state_ == State::kWaiting && now_ms_() >= retry_at_) {
    state_ = State::kConnecting;
    thread_->Connect();
  }
}

void BrokerLink::Apply(const BrokerEvent& event) {
  events_.push_back(event);
  if (state_ == State::kStopped) return;
  if (event.kind == BrokerEvent::Kind::kConnected) {
    state_ = State::kConnected;
    error_.clear();
    backoff_.Reset();
    return;
  }
  error_ = event.reason;
  state_ = State::kWaiting;
  // With the default waits, a first failure at 5000 ms sets 6000; a second in a row at 6100 sets
  // 8100.
  retry_at_ = now_ms_() + backoff_.Next();
}

std::vector<MqttMessage> BrokerLink::TakeMessages(std::size_t most) {
  return thread_ == nullptr ? std::vector<MqttMessage>{} : thread_->TakeMessages(most);
}

std::vector<BrokerLink::Ticket> BrokerLink::TakeAcknowledged() { return std::exchange(acknowledged_, {}); }

std::vector<BrokerEvent> BrokerLink::TakeEvents() { return std::exchange(events_, {}); }

}  // namespace tessaly::service
