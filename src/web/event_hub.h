// The events every open event stream (GET /api/events) gets, each in
// Server-Sent Events' form. A stream takes what came in one write at most
// every kGatherMs, so that 200 machines' progress costs a few writes a
// second per browser rather than hundreds; a stream that cannot keep up
// (its browser reads nothing) is ended once it holds kMostPending bytes,
// and the browser's EventSource opens a new one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::web {

// "event: NAME\ndata: DATA\n\n" (DATA holds no line break: it is JSON).
std::string ServerSentEvent(std::string_view name, std::string_view data);

class EventStream {
 public:
  static constexpr std::chrono::milliseconds kGather{100};
  static constexpr std::size_t kMostPending = 8 * 1024 * 1024;

  // The events that came, gathered for up to kGather after the first;
  // "" when none came within `quiet` (time for a keep-alive); nothing once
  // the stream has ended (the console stops, or the stream fell behind).
  std::optional<std::string> Next(std::chrono::milliseconds quiet);

 private:
  friend class EventHub;
  using Clock = std::chrono::steady_clock;
  void Add(std::string_view event);
  void End();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  Clock::time_point first_at_;
  bool ended_ = false;
};

class EventHub {
 public:
  std::shared_ptr<EventStream> Subscribe();
  void Publish(std::string_view event);
  // Every stream ends, and those subscribed later end at once.
  void Close();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<EventStream>> streams_;
  bool closed_ = false;
};

}  // namespace tessaly::web
