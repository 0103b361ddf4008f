// One exchange with the controller as an operation describes it to the
// communication dialog.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/dos_file.h"

namespace tessaly {

struct Transfer {
  explicit Transfer(int operation = 0, std::unique_ptr<platform::DosFile> file = nullptr,
                    std::string cnc_name = {}, std::string file_name = {},
                    std::string header = {})
      : operation(operation),
        file(std::move(file)),
        cnc_name(std::move(cnc_name)),
        file_name(std::move(file_name)),
        header(std::move(header)) {}

  // The operation letter of the header block.
  int operation;
  // Sent from or received into; none: nothing is read or written.
  std::unique_ptr<platform::DosFile> file;
  // Shown after "CNC Name:", and beside it.
  std::string cnc_name;
  std::string file_name;
  // The data of the header block; at most 512 bytes of it go.
  std::string header;
  // Sent in front of the file's first byte (a program number the file lacks).
  std::string prefix;
};

}  // namespace tessaly
