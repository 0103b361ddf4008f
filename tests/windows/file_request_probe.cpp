// Opens the file request in the library's windows and prints what came of
// it once it returns: "chosen" or "none", and how often the run's observer
// heard that nobody answered.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/ui/message_box.h"
#include "platform/ui/run_observer.h"

namespace {

class Unanswered final : public tessaly::ui::RunObserver {
 public:
  void OnMessageShown(int /*code*/, std::string_view /*text*/, unsigned /*type*/) override {}
  void OnUnanswered() override { ++count; }
  int count = 0;
};

}  // namespace

int main() {
  Unanswered observer;
  tessaly::ui::AddRunObserver(&observer);
  std::string chosen;
  const bool answered = tessaly::ui::RequestFileOpen("/", "*.skd", chosen);
  tessaly::ui::RemoveRunObserver(&observer);
  std::printf("%s unanswered=%d\n", answered ? "chosen" : "none", observer.count);
  return 0;
}
