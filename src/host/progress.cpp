#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "terminal.h"

namespace tessaly::host {

namespace {

// A send fills every block but the last with this many bytes.
constexpr std::size_t kSendBlockBytes = 512;
// The in-place line is redrawn at most this often while only figures change.
constexpr Millis kRedrawMs = 250;
constexpr std::string_view kCompleted = "COMPLETED";
constexpr std::string_view kLinkActive = "LINK ACTIVE";
const std::string kIndent = "   ";

std::string Join(std::initializer_list<std::string> parts) {
  std::string line;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!line.empty()) line += "  ";
    line += part;
  }
  return line;
}

std::size_t BlockCount(const CommView& view) {
  std::size_t count = 0;
  for (const char c : view.counter) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + static_cast<std::size_t>(c - '0');
  }
  return count;
}

}  // namespace

std::string ByteFigures(std::size_t done, std::optional<std::size_t> total) {
  if (!total) return std::to_string(done) + " bytes";
  const std::size_t percent = *total == 0 ? 100 : std::min<std::size_t>(done * 100 / *total, 100);
  return std::to_string(done) + "/" + std::to_string(*total) + " bytes (" +
         std::to_string(percent) + "%)";
}

std::string Duration(Millis ms) {
  const long long seconds = std::max<long long>(ms, 0) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

ProgressReport::ProgressReport(ProgressMode mode, TotalOf total_of)
    : mode_(mode), total_of_(std::move(total_of)) {}

void ProgressReport::Update(const CommView& view) {
  if (view == CommView{}) return;
  const Millis now = SteadyMs();
  const std::string key = view.caption + '\n' + view.names;
  const bool new_step = key != stage_.key;
  if (new_step) {
    if (mode_ == ProgressMode::kInPlace) EndStatusLine();
    stage_ = Stage{key, now, total_of_(view), view.caption.starts_with("SENDING")};
    tenths_shown_ = 0;
  }
  if (const std::size_t blocks = BlockCount(view)) stage_.blocks = blocks;
  if (!Due(view, new_step, now)) return;
  const std::string line = Line(view, now);
  if (line.empty()) return;
  shown_ = view;
  drawn_at_ = now;
  if (mode_ == ProgressMode::kInPlace) {
    ShowStatusLine(line);
  } else {
    Say(line);
  }
}

void ProgressReport::Fail() { stage_.failed = true; }

void ProgressReport::Close() {
  // The dialog closes right after its last steps, so the last blocks and the
  // link's COMPLETED are seldom seen; a send that ended without an error
  // message (the library reports every failed send) has completed.
  const bool all_sent = stage_.sending && !stage_.failed && shown_.status == kLinkActive;
  if (all_sent) {
    CommView completed = shown_;
    completed.status = std::string(kCompleted);
    completed.reply.clear();
    completed.counter.clear();
    const std::string line = Line(completed, SteadyMs());
    if (mode_ == ProgressMode::kInPlace) {
      ShowStatusLine(line);
    } else {
      Say(line);
    }
  }
  if (mode_ == ProgressMode::kInPlace) EndStatusLine();
  stage_ = Stage{};
  shown_ = CommView{};
}

bool ProgressReport::Due(const CommView& view, bool new_step, Millis now) {
  if (view == shown_) return false;
  const bool status_changed = new_step || view.status != shown_.status;
  switch (mode_) {
    case ProgressMode::kVerbose:
      return true;
    case ProgressMode::kInPlace:
      return status_changed || now - drawn_at_ >= kRedrawMs;
    case ProgressMode::kLines: {
      if (!stage_.total || *stage_.total == 0 || !stage_.sending) return status_changed;
      const std::size_t done = Done(view);
      const int tenths = static_cast<int>(done * 10 / *stage_.total);
      if (!status_changed && tenths <= tenths_shown_) return false;
      tenths_shown_ = std::max(tenths_shown_, tenths);
      return true;
    }
  }
  return false;
}

// Bytes sent: every block acknowledged but the last is full; all of them
// once the link says the exchange completed.
std::size_t ProgressReport::Done(const CommView& view) const {
  const std::size_t total = stage_.total.value_or(SIZE_MAX);
  if (view.status == kCompleted) return stage_.total.value_or(stage_.blocks * kSendBlockBytes);
  return std::min(stage_.blocks * kSendBlockBytes, total);
}

// "7168/51200 bytes (14%)  947 B/s  0:46 left" while a send runs,
// "51200/51200 bytes (100%)  in 0:55" when it is done.
std::string ProgressReport::SendFigures(const CommView& view, Millis now) const {
  const std::size_t done = Done(view);
  const Millis elapsed = now - stage_.started;
  std::string figures = ByteFigures(done, stage_.total);
  if (stage_.total && done >= *stage_.total) return figures + "  in " + Duration(elapsed);
  if (elapsed <= 0 || done == 0) return figures;
  const std::size_t rate = done * 1000 / static_cast<std::size_t>(elapsed);
  figures += "  " + std::to_string(rate) + " B/s";
  if (!stage_.total || rate == 0) return figures;
  const auto left_ms = static_cast<Millis>((*stage_.total - done) * 1000 / rate);
  return figures + "  " + Duration(left_ms) + " left";
}

std::string ProgressReport::Line(const CommView& view, Millis now) const {
  std::string head = view.caption.empty() ? view.names : "[" + view.caption + "]";
  if (!view.caption.empty() && !view.names.empty()) head += " " + view.names;
  if (head.empty() && view.status.empty()) return {};
  const std::string counter = view.counter.empty() ? "" : view.counter_label + " " + view.counter;
  std::string figures;
  if (stage_.sending && stage_.blocks > 0) {
    figures = SendFigures(view, now);
  } else if (stage_.total && !view.counter.empty()) {
    figures = "of " + std::to_string(*stage_.total) + " bytes";
  }
  // The figures first, so that a narrow terminal cuts the rest.
  return kIndent + Join({head, figures, view.status, counter, view.reply});
}

}  // namespace tessaly::host
