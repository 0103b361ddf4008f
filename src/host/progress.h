// A transfer's progress as a person reads it: one status line redrawn in
// place on a terminal (a line per change of step or tenth into a pipe, a
// line per change of the dialog with --verbose), saying what runs on which program, how
// far it is (blocks, and bytes of the total when known), how fast and how
// long still; for a send and a receive alike.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "steady_clock.h"
#include "tessalydnc_ids.h"

namespace tessaly::host {

// What the communication dialog shows: its words for the person, and the
// codes of its step, link status and reply (tessalydnc_ids.h) for the
// host's decisions.
struct CommView {
  std::string caption;  // "SENDING PART PROGRAM"
  std::string names;    // "O0042 -> O0042"
  std::string status;   // "LINK ACTIVE"
  std::string reply;    // "ACK_RESP"
  std::string counter_label;  // "Block:"
  std::string counter;        // "12"
  std::string file;           // the file name as the dialog has it, not shown
  std::string cnc;            // the controller's name as the dialog has it, not shown
  int step_code = DNC_STEP_NONE;
  int status_code = 0;  // DNC_LINK_*; 0 while none is shown
  int reply_code = 0;   // DNC_REPLY_*; 0 while none is shown
  bool operator==(const CommView&) const = default;
};

// Steps that bring the controller's data to the PC, and steps that take the
// PC's to the controller.
bool Receives(int step_code);
bool Sends(int step_code);

enum class ProgressMode { kInPlace, kLines, kVerbose };

// The in-place line is redrawn at most this often while only its figures
// change.
inline constexpr Millis kRedrawMs = 100;

// What the host can tell of the bytes a step moves.
struct StepMeasure {
  // The size, when the host knows it: the program file's for a send, the
  // directory's figure for a receive.
  std::optional<std::size_t> total;
  // The bytes a receive has written so far, as the library counts them;
  // none for a send, whose acknowledged blocks tell.
  std::function<std::size_t()> received;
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
    std::string key;  // caption, names and status: a new step when it changes
    Millis started = 0;
    StepMeasure measure;
    bool sending = false;
    std::size_t blocks = 0;  // acknowledged so far
    std::size_t received = 0;  // written so far, as last looked at
    bool failed = false;
  };
  // True when the step shows bytes done: a send, or a receive the host
  // can watch.
  bool CountsBytes() const { return stage_.sending || stage_.measure.received != nullptr; }
  void LookAtReceived();
  std::size_t Done(const CommView& view) const;
  std::string Line(const CommView& view, Millis now) const;
  std::string ByteProgress(const CommView& view, Millis now) const;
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
  int tenths_shown_ = 0;
};

// Figures for a status line: "20480/51200 bytes (40%)"; "0:26".
std::string ByteFigures(std::size_t done, std::optional<std::size_t> total);
std::string Duration(Millis ms);

}  // namespace tessaly::host
