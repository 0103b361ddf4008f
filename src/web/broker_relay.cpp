/*
 * Runs the link to the broker on one thread, which sleeps in poll until the broker, the wake
 * signal or the link's next deadline calls, then sends what was queued and hands on what came in.
 * Publish, called from other threads, only queues under the mutex and raises the signal. The
 * destructor sets the stop flag the same way and waits for the thread, which first gives the last
 * commands time to settle.
 */
#include "web/broker_relay.h"

#include <poll.h>

#include <algorithm>
#include <array>

#include "host/steady_clock.h"

namespace tessaly::web {

namespace {
constexpr int kQos1 = 1;
// How long a stop waits for the broker to take the last commands.
constexpr std::int64_t kFlushMs = 3000;
}  // namespace

BrokerRelay::BrokerRelay(service::MqttOptions options, Received received, Log log)
    : link_(std::move(options), host::SteadyMs), received_(std::move(received)), log_(std::move(log)) {}

BrokerRelay::~BrokerRelay() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.Raise();
  thread_.join();
}

bool BrokerRelay::Start(std::string& error) {
  if (!link_.Start()) {
    error = link_.LastError();
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void BrokerRelay::Publish(std::string topic, std::string payload) {
  {
    const std::lock_guard lock(mutex_);
    outbox_.emplace_back(std::move(topic), std::move(payload));
  }
  wake_.Raise();
}

void BrokerRelay::Run() {
  for (;;) {
    // A deadline already past gives 0, because poll takes a negative timeout as no limit. The cap
    // of 60 s keeps the value within an int.
    const std::int64_t wait = std::max<std::int64_t>(link_.NextDeadlineMs() - host::SteadyMs(), 0);
    std::array<pollfd, 2> fds{{{link_.Descriptor(), POLLIN, 0}, {wake_.Descriptor(), POLLIN, 0}}};
    ::poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(wait, 60'000)));
    // Lowered before the outbox is taken: a Publish that comes after the swap raises it again, and
    // the next poll returns at once.
    wake_.Lower();
    bool stopping = false;
    std::vector<std::pair<std::string, std::string>> outbox;
    {
      const std::lock_guard lock(mutex_);
      // Read under the same lock as the outbox, so that what was queued before the stop is still
      // published before the loop ends.
      stopping = stopping_;
      outbox.swap(outbox_);
    }
    for (auto& [topic, payload] : outbox) link_.Publish(topic, payload, kQos1, false);
    Serve();
    if (stopping) break;
  }
  const std::int64_t until = host::SteadyMs() + kFlushMs;
  while (link_.Connected() && !link_.Settled() && host::SteadyMs() < until) {
    std::array<pollfd, 1> fds{{{link_.Descriptor(), POLLIN, 0}}};
    ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(until - host::SteadyMs(), 0)));
    Serve();
  }
  link_.Disconnect();
}

void BrokerRelay::Serve() {
  link_.Serve();
  for (const service::MqttMessage& message : link_.TakeMessages()) received_(message);
  link_.TakeAcknowledged();
  // Each loss and refusal is said once, however often it is tried again.
  for (const service::BrokerEvent& event : link_.TakeEvents()) {
    connected_ = event.kind == service::BrokerEvent::Kind::kConnected;
    const std::string said = connected_ ? "broker connected" : "broker: " + event.reason;
    // Only a repeat of the line before is dropped, so a loss after a new connection is logged
    // again.
    if (said != last_said_) log_(said);
    last_said_ = said;
  }
}

}  // namespace tessaly::web
