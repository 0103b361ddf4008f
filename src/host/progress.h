// A transfer's progress as a person reads it: one status line redrawn in
// place on a terminal (a line per change of step or tenth into a pipe, a
// line per change of the dialog with --verbose), saying what runs on which
// program, how far it is (blocks, and bytes of the total when known), how
// fast and how long still; for a send and a receive alike.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comm_view.h"
#include "steady_clock.h"
#include "step_meter.h"

namespace tessaly::host {

enum class ProgressMode { kInPlace, kLines, kVerbose };

// The in-place line is redrawn at most this often while only its figures
// change.
inline constexpr Millis kRedrawMs = 100;

// What the host can tell of the bytes a step moves.
struct StepMeasure {
  // The size, when the host knows it: the program file's or the setup
  // data's for a send, the directory's figure for a receive.
  std::optional<std::int64_t> total;
  // The bytes the step has moved so far, as the library counts them; none
  // for a step whose bytes the host does not show.
  std::function<std::int64_t()> bytes;
};

class ProgressReport {
 public:
  // Measures a step when it begins.
  using MeasureOf = std::function<StepMeasure(const CommView&)>;
  ProgressReport(ProgressMode mode, MeasureOf measure_of);

  void Update(const CommView& view);
  // An error was shown during the current step, or it was cancelled.
  void Fail();
  // The dialog closed: the last line stays on the screen.
  void Close();

 private:
  struct Stage {
    std::string key;  // caption and names: a new step when they change
    StepMeasure measure;
    bool sending = false;
    StepMeter meter;
    bool failed = false;
  };
  // True when the step shows the bytes it moved.
  bool CountsBytes() const { return stage_.measure.bytes != nullptr; }
  void Look(std::int64_t block, Millis now);
  std::int64_t Done() const;
  std::string Line(const CommView& view) const;
  std::string ByteProgress() const;
  bool Due(const CommView& view, bool new_step, Millis now);
  // The step's last figures, when it completed unseen.
  void ShowCompletion();
  void Draw(const std::string& line);

  ProgressMode mode_;
  MeasureOf measure_of_;
  Stage stage_;
  CommView shown_;
  std::string drawn_;  // the last line drawn
  Millis drawn_at_ = 0;
  std::int64_t tenths_shown_ = 0;
};

// Figures for a status line: "20480/51200 bytes (40%)"; "0:26".
std::string ByteFigures(std::int64_t done, std::optional<std::int64_t> total);
std::string Duration(Millis ms);

}  // namespace tessaly::host
