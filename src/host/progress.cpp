#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "terminal.h"

namespace tessaly::host {

namespace {

// The words of the last line of a step that completed unseen.
constexpr std::string_view kCompleted = "COMPLETED";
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

// Waiting for the controller and its acknowledgement alternate with every
// block; a NAK is drawn at once.
bool Unusual(int reply_code) { return reply_code == DNC_REPLY_NOT_ACKNOWLEDGED; }

}  // namespace

std::string ByteFigures(std::int64_t done, std::optional<std::int64_t> total) {
  if (!total) return std::to_string(done) + " bytes";
  const std::int64_t percent = *total == 0 ? 100 : std::min<std::int64_t>(done * 100 / *total, 100);
  return std::to_string(done) + "/" + std::to_string(*total) + " bytes (" +
         std::to_string(percent) + "%)";
}

std::string Duration(Millis ms) {
  const long long seconds = std::max<long long>(ms, 0) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

ProgressReport::ProgressReport(ProgressMode mode, MeasureOf measure_of)
    : mode_(mode), measure_of_(std::move(measure_of)) {}

void ProgressReport::Update(const CommView& view) {
  if (view == CommView{}) return;
  const Millis now = SteadyMs();
  const std::string key = view.caption + '\n' + view.names;
  const bool new_step = key != stage_.key;
  if (new_step) {
    // The next step follows a receive's last block at once: its figures
    // are drawn before the line moves on.
    if (!stage_.sending) ShowCompletion();
    if (mode_ == ProgressMode::kInPlace) EndStatusLine();
    stage_ = Stage{key, measure_of_(view), Sends(view.step_code), {}, false};
    stage_.meter.Begin(stage_.measure.total, now);
    tenths_shown_ = 0;
  }
  Look(view.block, now);
  if (!Due(view, new_step, now)) return;
  const std::string line = Line(view);
  if (line.empty()) return;
  shown_ = view;
  drawn_at_ = now;
  Draw(line);
}

void ProgressReport::Fail() { stage_.failed = true; }

void ProgressReport::Close() {
  ShowCompletion();
  if (mode_ == ProgressMode::kInPlace) EndStatusLine();
  stage_ = Stage{};
  shown_ = CommView{};
}

void ProgressReport::Draw(const std::string& line) {
  drawn_ = line;
  if (mode_ == ProgressMode::kInPlace) {
    ShowStatusLine(line);
  } else {
    Say(line);
  }
}

// The dialog closes right after its last steps, so the last blocks and the
// link's COMPLETED are seldom seen. A send that ended without an error
// message (the library reports every failed send) has completed; a receive
// has when its file holds the size the directory gave.
void ProgressReport::ShowCompletion() {
  if (stage_.failed || shown_ == CommView{} || !CountsBytes()) return;
  Look(shown_.block, SteadyMs());
  const bool completed =
      stage_.sending ? shown_.status_code == DNC_LINK_ACTIVE : stage_.meter.Complete();
  if (!completed) return;
  CommView view = shown_;
  view.status = std::string(kCompleted);
  view.status_code = DNC_LINK_COMPLETED;
  view.reply.clear();
  view.reply_code = 0;
  view.counter.clear();
  const std::string line = Line(view);
  if (line != drawn_) Draw(line);
}

void ProgressReport::Look(std::int64_t block, Millis now) {
  stage_.meter.Look(CountsBytes() ? stage_.measure.bytes() : 0, block, now);
}

bool ProgressReport::Due(const CommView& view, bool new_step, Millis now) {
  if (view == shown_) return false;
  const bool status_changed = new_step || view.status != shown_.status;
  const std::optional<std::int64_t>& total = stage_.measure.total;
  switch (mode_) {
    case ProgressMode::kVerbose:
      return true;
    case ProgressMode::kInPlace:
      return status_changed || (view.reply != shown_.reply && Unusual(view.reply_code)) ||
             now - drawn_at_ >= kRedrawMs;
    case ProgressMode::kLines: {
      if (!total || *total == 0 || !CountsBytes()) return status_changed;
      const std::int64_t tenths = Done() * 10 / *total;
      if (!status_changed && tenths <= tenths_shown_) return false;
      tenths_shown_ = std::max(tenths_shown_, tenths);
      return true;
    }
  }
  return false;
}

// The library's count, never beyond the size.
std::int64_t ProgressReport::Done() const {
  const std::int64_t bytes = stage_.meter.Bytes();
  const std::optional<std::int64_t>& total = stage_.measure.total;
  return total ? std::min(bytes, *total) : bytes;
}

// "7168/51200 bytes (14%)  947 B/s  0:46 left" while a transfer runs,
// "51200/51200 bytes (100%)  in 0:55" when it is done.
std::string ProgressReport::ByteProgress() const {
  const StepMeter& meter = stage_.meter;
  const std::optional<std::int64_t>& total = stage_.measure.total;
  const std::int64_t done = Done();
  std::string figures = ByteFigures(done, total);
  if (total && done >= *total) return figures + "  in " + Duration(meter.ElapsedMs());
  if (meter.ElapsedMs() <= 0 || done == 0) return figures;
  figures += "  " + std::to_string(meter.Rate()) + " B/s";
  const std::optional<std::int64_t> left = meter.SecondsLeft();
  if (!left) return figures;
  return figures + "  " + Duration(*left * 1000) + " left";
}

std::string ProgressReport::Line(const CommView& view) const {
  std::string head = view.caption.empty() ? view.names : "[" + view.caption + "]";
  if (!view.caption.empty() && !view.names.empty()) head += " " + view.names;
  if (head.empty() && view.status.empty()) return {};
  const std::string counter = view.counter.empty() ? "" : view.counter_label + " " + view.counter;
  const std::optional<std::int64_t>& total = stage_.measure.total;
  std::string figures;
  if (CountsBytes() && stage_.meter.Blocks() > 0) {
    figures = ByteProgress();
  } else if (total && !view.counter.empty()) {
    figures = "of " + std::to_string(*total) + " bytes";
  }
  // The figures first, so that a narrow terminal cuts the rest.
  return kIndent + Join({head, figures, view.status, counter, view.reply});
}

}  // namespace tessaly::host
