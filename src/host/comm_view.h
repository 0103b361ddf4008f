// What the communication dialog shows, read through the automation
// interface: its words for a person, and the codes of its step, link status
// and reply (tessalydnc_ids.h) for a host's decisions.
#pragma once

#include <cstdint>
#include <string>

#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly::host {

struct CommView {
  std::string caption;  // "SENDING PART PROGRAM"
  std::string names;    // "O0042 -> O0042", terminal-safe
  std::string status;   // "LINK ACTIVE"
  std::string reply;    // "ACK_RESP"
  std::string counter_label;  // "Block:"
  std::string counter;        // "12"
  std::string file;           // the file name as the dialog has it, not shown
  std::string cnc;            // the controller's name as the dialog has it, not shown
  std::int64_t block = 0;     // the counter as a number; 0 while it shows none
  int step_code = DNC_STEP_NONE;
  int status_code = 0;  // DNC_LINK_*; 0 while none is shown
  int reply_code = 0;   // DNC_REPLY_*; 0 while none is shown
  bool operator==(const CommView&) const = default;
};

// What the communication dialog `window` shows now, each text without the
// blanks around it.
CommView ReadCommView(DncWindow* window);

// Steps that bring the controller's data to the PC, and steps that take the
// PC's to the controller.
bool Receives(int step_code);
bool Sends(int step_code);

}  // namespace tessaly::host
