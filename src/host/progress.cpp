#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "terminal.h"

namespace tessaly::host {

namespace {

// A send fills every block but the last with this many bytes.
constexpr std::size_t kSendBlockBytes = 512;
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

std::size_t BlockCount(const CommView& view) {
  std::size_t count = 0;
  for (const char c : view.counter) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + static_cast<std::size_t>(c - '0');
  }
  return count;
}

}  // namespace

bool Receives(int step_code) {
  return step_code >= DNC_STEP_RECEIVING_PROGRAM && step_code <= DNC_STEP_RECEIVING_DIRECTORY;
}

bool Sends(int step_code) {
  return step_code >= DNC_STEP_SENDING_PROGRAM && step_code <= DNC_STEP_SENDING_DIRECTORY;
}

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
    if (stage_.measure.received) ShowCompletion();
    if (mode_ == ProgressMode::kInPlace) EndStatusLine();
    stage_ = Stage{key, now, measure_of_(view), Sends(view.step_code)};
    tenths_shown_ = 0;
  }
  if (const std::size_t blocks = BlockCount(view)) stage_.blocks = blocks;
  LookAtReceived();
  if (!Due(view, new_step, now)) return;
  const std::string line = Line(view, now);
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
  if (stage_.failed || shown_ == CommView{}) return;
  if (stage_.measure.received) {
    LookAtReceived();
    const std::optional<std::size_t>& total = stage_.measure.total;
    if (stage_.blocks == 0 || !total || stage_.received < *total) return;
  } else if (!stage_.sending || shown_.status_code != DNC_LINK_ACTIVE) {
    return;
  }
  CommView completed = shown_;
  completed.status = std::string(kCompleted);
  completed.status_code = DNC_LINK_COMPLETED;
  completed.reply.clear();
  completed.reply_code = 0;
  completed.counter.clear();
  const std::string line = Line(completed, SteadyMs());
  if (line != drawn_) Draw(line);
}

void ProgressReport::LookAtReceived() {
  if (!stage_.measure.received) return;
  // The count starts again with the next step: what was seen stays.
  stage_.received = std::max(stage_.received, stage_.measure.received());
}

bool ProgressReport::Due(const CommView& view, bool new_step, Millis now) {
  if (view == shown_) return false;
  const bool status_changed = new_step || view.status != shown_.status;
  const std::optional<std::size_t>& total = stage_.measure.total;
  switch (mode_) {
    case ProgressMode::kVerbose:
      return true;
    case ProgressMode::kInPlace:
      return status_changed || (view.reply != shown_.reply && Unusual(view.reply_code)) ||
             now - drawn_at_ >= kRedrawMs;
    case ProgressMode::kLines: {
      if (!total || *total == 0 || !CountsBytes()) return status_changed;
      const std::size_t done = Done(view);
      const int tenths = static_cast<int>(done * 10 / *total);
      if (!status_changed && tenths <= tenths_shown_) return false;
      tenths_shown_ = std::max(tenths_shown_, tenths);
      return true;
    }
  }
  return false;
}

// Bytes sent: every block acknowledged but the last is full; all of them
// once the link says the exchange completed. Bytes received: what the
// library wrote into the file.
std::size_t ProgressReport::Done(const CommView& view) const {
  const std::optional<std::size_t>& measured_total = stage_.measure.total;
  const std::size_t total = measured_total.value_or(SIZE_MAX);
  if (stage_.measure.received) return std::min(stage_.received, total);
  if (view.status_code == DNC_LINK_COMPLETED) {
    return measured_total.value_or(stage_.blocks * kSendBlockBytes);
  }
  return std::min(stage_.blocks * kSendBlockBytes, total);
}

// "7168/51200 bytes (14%)  947 B/s  0:46 left" while a transfer runs,
// "51200/51200 bytes (100%)  in 0:55" when it is done.
std::string ProgressReport::ByteProgress(const CommView& view, Millis now) const {
  const std::optional<std::size_t>& total = stage_.measure.total;
  const std::size_t done = Done(view);
  const Millis elapsed = now - stage_.started;
  std::string figures = ByteFigures(done, total);
  if (total && done >= *total) return figures + "  in " + Duration(elapsed);
  if (elapsed <= 0 || done == 0) return figures;
  const std::size_t rate = done * 1000 / static_cast<std::size_t>(elapsed);
  figures += "  " + std::to_string(rate) + " B/s";
  if (!total || rate == 0) return figures;
  const auto left_ms = static_cast<Millis>((*total - done) * 1000 / rate);
  return figures + "  " + Duration(left_ms) + " left";
}

std::string ProgressReport::Line(const CommView& view, Millis now) const {
  std::string head = view.caption.empty() ? view.names : "[" + view.caption + "]";
  if (!view.caption.empty() && !view.names.empty()) head += " " + view.names;
  if (head.empty() && view.status.empty()) return {};
  const std::string counter = view.counter.empty() ? "" : view.counter_label + " " + view.counter;
  const std::optional<std::size_t>& total = stage_.measure.total;
  std::string figures;
  if (CountsBytes() && stage_.blocks > 0) {
    figures = ByteProgress(view, now);
  } else if (total && !view.counter.empty()) {
    figures = "of " + std::to_string(*total) + " bytes";
  }
  // The figures first, so that a narrow terminal cuts the rest.
  return kIndent + Join({head, figures, view.status, counter, view.reply});
}

}  // namespace tessaly::host
