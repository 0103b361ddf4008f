// A transfer's progress as a person reads it: one status line redrawn in
// place on a terminal (a line per change of step into a pipe, a line per
// block with --verbose), saying what runs on which program, how far it is
// (blocks, and bytes of the total when known), how fast and how long still.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "steady_clock.h"

namespace tessaly::host {

// What the communication dialog shows.
struct CommView {
  std::string caption;  // "SENDING PART PROGRAM"
  std::string names;    // "O0042 -> O0042"
  std::string status;   // "LINK ACTIVE"
  std::string reply;    // "ACK_RESP"
  std::string counter_label;  // "Block:"
  std::string counter;        // "12"
  std::string file;           // the file name as the dialog has it, not shown
  bool operator==(const CommView&) const = default;
};

enum class ProgressMode { kInPlace, kLines, kVerbose };

class ProgressReport {
 public:
  // The size of what a step moves, when the host knows it: the program
  // file's for a send, the directory's figure for a receive.
  using TotalOf = std::function<std::optional<std::size_t>(const CommView&)>;
  ProgressReport(ProgressMode mode, TotalOf total_of);

  void Update(const CommView& view);
  // An error was shown during the current step, or it was cancelled.
  void Fail();
  // The dialog closed: the last line stays on the screen.
  void Close();

 private:
  struct Stage {
    std::string key;  // caption, names and status: a new step when it changes
    Millis started = 0;
    std::optional<std::size_t> total;
    bool sending = false;
    std::size_t blocks = 0;  // acknowledged so far
    bool failed = false;
  };
  std::size_t Done(const CommView& view) const;
  std::string Line(const CommView& view, Millis now) const;
  std::string SendFigures(const CommView& view, Millis now) const;
  bool Due(const CommView& view, bool new_step, Millis now);

  ProgressMode mode_;
  TotalOf total_of_;
  Stage stage_;
  CommView shown_;
  Millis drawn_at_ = 0;
  int tenths_shown_ = 0;
};

// Figures for a status line: "20480/51200 bytes (40%)"; "0:26".
std::string ByteFigures(std::size_t done, std::optional<std::size_t> total);
std::string Duration(Millis ms);

}  // namespace tessaly::host
