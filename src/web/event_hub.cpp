/*
 * Passes each published event to the open streams, where it waits as text until the stream's
 * reader calls Next. The hub keeps only weak pointers, so a reader leaves by dropping its stream.
 * Locks are taken in one order, the hub's and then the stream's.
 */
#include "web/event_hub.h"

#include <algorithm>

namespace tessaly::web {

std::string ServerSentEvent(std::string_view name, std::string_view data) {
  std::string event = "event: ";
  event.append(name).append("\ndata: ").append(data).append("\n\n");
  return event;
}

void EventStream::Add(std::string_view event) {
  const std::lock_guard lock(mutex_);
  if (ended_) return;
  // The event that would pass the limit is dropped with all that waits, and the next call of Next
  // reports the end.
  if (pending_.size() + event.size() > kMostPending) {
    ended_ = true;
    pending_.clear();
    changed_.notify_all();
    return;
  }
  const bool first = pending_.empty();
  pending_.append(event);
  if (first) {
    first_at_ = Clock::now();
    changed_.notify_all();
  }
}

void EventStream::End() {
  const std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

// With events at 0, 30 and 90 ms, a waiting reader gets all three in one text at about 100 ms. A
// reader that comes later than that does not wait. Once the stream has ended, events still pending
// are not given out.
std::optional<std::string> EventStream::Next(std::chrono::milliseconds quiet) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, quiet, [this] { return ended_ || !pending_.empty(); })) return "";
  // More may come before the gathering time is up; Add wakes nobody for it.
  changed_.wait_until(lock, first_at_ + kGather, [this] { return ended_; });
  if (ended_) return std::nullopt;
  std::string events;
  events.swap(pending_);
  return events;
}

std::shared_ptr<EventStream> EventHub::Subscribe() {
  auto stream = std::make_shared<EventStream>();
  const std::lock_guard lock(mutex_);
  // Checked under the lock that Close takes, so no stream can slip in between and stay open.
  if (closed_) stream->End();
  std::erase_if(streams_, [](const auto& weak) { return weak.expired(); });
  streams_.push_back(stream);
  return stream;
}

void EventHub::Publish(std::string_view event) {
  const std::lock_guard lock(mutex_);
  bool gone = false;
  for (const auto& weak : streams_) {
    if (const auto stream = weak.lock()) {
      stream->Add(event);
    } else {
      gone = true;
    }
  }
  if (gone) std::erase_if(streams_, [](const auto& weak) { return weak.expired(); });
}

void EventHub::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  for (const auto& weak : streams_) {
    if (const auto stream = weak.lock()) stream->End();
  }
}

}  // namespace tessaly::web
