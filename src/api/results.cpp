#include "api/results.h"

#include "api/copy_out.h"
#include "tessalydnc.h"

namespace tessaly {

void ExportResults::Start() {
  messages_.clear();
  unanswered_ = 0;
  ui::AddRunObserver(this);
}

void ExportResults::OnMessageShown(int code, std::string_view text, unsigned /*type*/) {
  messages_.push_back({code, std::string(text)});
}

void ExportResults::OnUnanswered() { ++unanswered_; }

ExportResults& TheResults() {
  static ExportResults results;
  return results;
}

namespace {

const ShownMessage* MessageAt(int index) {
  const std::vector<ShownMessage>& messages = TheResults().Messages();
  if (index < 0 || static_cast<std::size_t>(index) >= messages.size()) return nullptr;
  return &messages[static_cast<std::size_t>(index)];
}

}  // namespace

}  // namespace tessaly

extern "C" {

int DncResultMessageCount(void) {
  return static_cast<int>(tessaly::TheResults().Messages().size());
}

int DncResultMessageCode(int index) {
  const tessaly::ShownMessage* message = tessaly::MessageAt(index);
  return message == nullptr ? -1 : message->code;
}

int DncResultMessageText(int index, char* buf, int size) {
  const tessaly::ShownMessage* message = tessaly::MessageAt(index);
  if (message == nullptr) return -1;
  // Asked with no room, the length a buffer needs (without the terminator).
  if (buf == nullptr || size <= 0) return static_cast<int>(message->text.size());
  return tessaly::CopyOut(message->text, buf, size);
}

int DncResultUnanswered(void) { return tessaly::TheResults().Unanswered(); }

}  // extern "C"
