// The controller's memory, kept as plain files under one directory:
//   programs/NAME   part programs, bytes exactly as received
//   setup/NAME      setup texts under their header name (S0042)
//   schedules/NAME  received job schedule texts (J0012)
//   mail/NNNN.txt   one file per received mail message
//   schedule.dat    the job schedule the controller hands out: the one it
//                   last received, or one given to it
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "sim/directory_listing.h"

namespace tessaly::sim {

class Store {
 public:
  // Creates the directory and its subdirectories when they are missing.
  explicit Store(std::string root);

  // Keeps data received under header operation `operation` ('P', 'S', 'J',
  // 'L') and name `name`; false when it was not kept (unknown operation,
  // unsafe name, file error). A job schedule also becomes the one the
  // controller hands out.
  bool Save(char operation, const std::string& name, const std::string& data);

  // Makes the text of the file at `path` the job schedule handed out;
  // false when it cannot be read or kept.
  bool ImportSchedule(const std::string& path);

  // Removes the program and its setup text (S followed by the rest of the name).
  void DeleteProgram(const std::string& name);

  // What a request for item `name` of operation 'P', 'S' or 'J' is answered
  // with; nothing when the controller has no such item.
  std::optional<std::string> Item(char operation, const std::string& name) const;

  // Every stored program, in name order.
  std::vector<ProgramInfo> Programs() const;

 private:
  std::string NextMailPath() const;

  std::string root_;
  platform::DriveMap drives_;
  // Reading the store changes nothing of it, though the file system's
  // calls are not const.
  mutable platform::RealFileSystem files_{drives_};
};

// True when `name` stays inside the directory it is put in: not empty, not
// "." or "..", and without separators or control characters.
bool IsSafeName(const std::string& name);

}  // namespace tessaly::sim
