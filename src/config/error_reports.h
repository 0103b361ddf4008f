// Where a part of the library that shows nothing itself (the serial line,
// the port) hands the errors it meets: whoever runs it decides how the user
// learns of them. ShownErrorReports is the library's own answer, a message
// box for each.
#pragma once

#include <string_view>

#include "config/error_table.h"

namespace tessaly {

class ErrorReports {
 public:
  virtual ~ErrorReports() = default;
  // An error of the table, by its number.
  virtual void Report(Error error) = 0;
  // A failure the table has no number for, in its own words.
  virtual void ReportUnnumbered(std::string_view text) = 0;
};

// Each report in a modal box with an OK button, as ReportError shows it.
class ShownErrorReports final : public ErrorReports {
 public:
  void Report(Error error) override;
  void ReportUnnumbered(std::string_view text) override;
};

}  // namespace tessaly
