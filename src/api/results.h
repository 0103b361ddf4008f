// What the last export showed and what nobody answered, kept for the host
// until the next export starts.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/run_observer.h"

namespace tessaly {

struct ShownMessage {
  int code;  // the error table's number, or ui::kNoMessageCode
  std::string text;
};

class ExportResults final : public ui::RunObserver {
 public:
  // Forgets the last export's results and watches the run that begins.
  void Start();

  void OnMessageShown(int code, std::string_view text, unsigned type) override;
  void OnUnanswered() override;

  const std::vector<ShownMessage>& Messages() const { return messages_; }
  int Unanswered() const { return unanswered_; }

 private:
  std::vector<ShownMessage> messages_;
  int unanswered_ = 0;
};

// The results that the exports fill and the host reads.
ExportResults& TheResults();

}  // namespace tessaly
