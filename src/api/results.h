// What the last export came to and what it showed, kept for the host until
// the next export starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/run_observer.h"

namespace tessaly {

struct ShownMessage {
  int code;  // the error table's number, ui::kNoMessageCode or ui::kUnnumberedError
  std::string text;
  unsigned type;  // the box's buttons and icon
};

struct ProgramResult {
  std::string name;
  ProgramOutcome outcome;
  std::string path;  // the file written, on this machine; empty for none
  std::int64_t bytes;  // its size; -1 for none
};

class ExportResults final : public ui::RunObserver {
 public:
  // Forgets the last export's results and watches the run that begins.
  void Start();
  // The export touches neither the line nor the files, for `reason`.
  void Refuse(std::string reason);
  // An exception cut the export short, for `reason`: it failed, whatever it
  // showed.
  void CutShort(std::string reason);

  void OnMessageShown(int code, std::string_view text, unsigned type) override;
  void OnUnanswered() override;
  void OnCancelled() override { cancelled_ = true; }
  void OnProgramEnded(const ui::ProgramEnd& end) override;

  const std::vector<ShownMessage>& Messages() const { return messages_; }
  const std::vector<ProgramResult>& Programs() const { return programs_; }
  int Unanswered() const { return unanswered_; }
  ExportOutcome Outcome() const;
  // Why the export did not complete: what cut it short, the refusal, the
  // last error shown, or
  // who cancelled; empty when it completed.
  std::string Reason() const;

 private:
  const ShownMessage* LastError() const;

  std::vector<ShownMessage> messages_;
  std::vector<ProgramResult> programs_;
  std::string refusal_;
  std::string cut_short_;
  int unanswered_ = 0;
  bool cancelled_ = false;
};

// True for the library's error messages: those of its error table, and the
// file and port failures that carry no number.
bool IsError(const ShownMessage& message);

}  // namespace tessaly
