// tessaly-dnc's --answers text and the answers typed at its prompts.
#include <string_view>

#include "answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly::host;
  // The view borrows the input and has no terminating zero, so its length alone marks the end.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedAnswers parsed = ParseAnswers(text);
  for (const Answer& answer : parsed.answers) {
    IsFinal(answer);
    // Feeding the description back makes the parser read text the program composed, besides the
    // raw input.
    ParseAnswers(Describe(answer));
  }
  for (Prompt prompt : {Prompt::kMessageBox, Prompt::kNumber, Prompt::kSelect, Prompt::kFile,
                        Prompt::kDialog}) {
    ParseTypedAnswers(text, prompt);
  }
  ParseSelection(text);
  ParseSwitch(text);
  return 0;
}
