/*
 * Collects what an export shows and does, then answers the host's questions about it. Start
 * empties the record and registers the object as a run observer, and the On... callbacks then
 * append messages and programs and note cancels and unanswered questions. Nothing stores a
 * verdict: Outcome and Reason work it out from that record at each call. The C functions at the
 * end read the one session's results and turn an index out of range into -1.
 */
#include "api/results.h"

#include "api/copy_out.h"
#include "api/session.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {

namespace {

// The table's unused numbers show a blank, which tells nobody of an error.
bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

bool IsError(const ShownMessage& message) {
  // Tested before the text, so an unnumbered failure counts as an error even when its words are
  // blank.
  if (message.code == ui::kUnnumberedError) return true;
  return message.code >= 0 && !IsBlank(message.text);
}

void ExportResults::Start() {
  messages_.clear();
  programs_.clear();
  refusal_.clear();
  cut_short_.clear();
  unanswered_ = 0;
  cancelled_ = false;
  ui::AddRunObserver(this);
}

void ExportResults::Refuse(std::string reason) { refusal_ = std::move(reason); }

void ExportResults::CutShort(std::string reason) { cut_short_ = std::move(reason); }

void ExportResults::OnMessageShown(int code, std::string_view text, unsigned type) {
  messages_.push_back({code, std::string(text), type});
}

void ExportResults::OnUnanswered() { ++unanswered_; }

void ExportResults::OnProgramEnded(const ui::ProgramEnd& end) {
  Session& session = TheSession();
  const std::string path =
      end.path.empty() ? std::string() : session.Drives().ToNativePath(end.path);
  // The size is read as the program ends, so later changes to the file do not show. Without a path
  // no file is looked up and the size is -1.
  programs_.push_back(
      {end.name, end.outcome, path, path.empty() ? -1 : session.Files().FileSize(path)});
}

// Searches from the newest message back. The pointer leads into messages_, so it holds only until
// the next message is added or Start clears the list.
const ShownMessage* ExportResults::LastError() const {
  for (auto message = messages_.rbegin(); message != messages_.rend(); ++message) {
    if (IsError(*message)) return &*message;
  }
  return nullptr;
}

// The order of the tests is the ranking: an export that showed an error and was then cancelled is
// kFailed, not kCancelled. An empty reason counts as none, so Refuse and CutShort need a text to
// have effect.
ExportOutcome ExportResults::Outcome() const {
  if (!cut_short_.empty()) return ExportOutcome::kFailed;
  if (!refusal_.empty()) return ExportOutcome::kRefused;
  if (LastError() != nullptr) return ExportOutcome::kFailed;
  if (cancelled_ || unanswered_ > 0) return ExportOutcome::kCancelled;
  return ExportOutcome::kCompleted;
}

std::string ExportResults::Reason() const {
  switch (Outcome()) {
    case ExportOutcome::kRefused: return refusal_;
    // With cut_short_ empty, Outcome gives kFailed only when LastError found a message, so the
    // pointer is not null here.
    case ExportOutcome::kFailed: return cut_short_.empty() ? LastError()->text : cut_short_;
    case ExportOutcome::kCancelled: return unanswered_ > 0 ? "nobody answered" : "cancelled by the user";
    case ExportOutcome::kCompleted: break;
  }
  return {};
}


namespace {

// With 3 items the indexes 0 to 2 are good; 3 and -1 both give nullptr.
template <typename Item>
const Item* At(const std::vector<Item>& items, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  return &items[static_cast<std::size_t>(index)];
}

const ShownMessage* MessageAt(int index) { return At(TheSession().Results().Messages(), index); }
const ProgramResult* ProgramAt(int index) { return At(TheSession().Results().Programs(), index); }

// Errors are sorted out first, whatever their buttons. For the rest only the bits under
// DNC_MB_TYPEMASK decide, so an icon alone does not make a question.
int MessageKind(const ShownMessage& message) {
  if (IsError(message)) return DNC_MESSAGE_ERROR;
  return (message.type & DNC_MB_TYPEMASK) == 0 ? DNC_MESSAGE_INFORMATION : DNC_MESSAGE_QUESTION;
}

}  // namespace

}  // namespace tessaly

extern "C" {

int DncResultOutcome(void) { return static_cast<int>(tessaly::TheSession().Results().Outcome()); }

int DncResultReason(char* buf, int size) {
  return tessaly::TextOut(tessaly::TheSession().Results().Reason(), buf, size);
}

int DncResultMessageCount(void) {
  return static_cast<int>(tessaly::TheSession().Results().Messages().size());
}

int DncResultMessageCode(int index) {
  const tessaly::ShownMessage* message = tessaly::MessageAt(index);
  // Every negative code is reported as -1, the same value as for a bad index;
  // DncResultMessageCount tells the two apart.
  return message == nullptr || message->code < 0 ? -1 : message->code;
}

int DncResultMessageKind(int index) {
  const tessaly::ShownMessage* message = tessaly::MessageAt(index);
  return message == nullptr ? -1 : tessaly::MessageKind(*message);
}

int DncResultMessageText(int index, char* buf, int size) {
  const tessaly::ShownMessage* message = tessaly::MessageAt(index);
  return message == nullptr ? -1 : tessaly::TextOut(message->text, buf, size);
}

int DncResultUnanswered(void) { return tessaly::TheSession().Results().Unanswered(); }

int DncResultProgramCount(void) {
  return static_cast<int>(tessaly::TheSession().Results().Programs().size());
}

int DncResultProgramName(int index, char* buf, int size) {
  const tessaly::ProgramResult* program = tessaly::ProgramAt(index);
  return program == nullptr ? -1 : tessaly::TextOut(program->name, buf, size);
}

int DncResultProgramOutcome(int index) {
  const tessaly::ProgramResult* program = tessaly::ProgramAt(index);
  return program == nullptr ? -1 : static_cast<int>(program->outcome);
}

int DncResultProgramPath(int index, char* buf, int size) {
  const tessaly::ProgramResult* program = tessaly::ProgramAt(index);
  return program == nullptr ? -1 : tessaly::TextOut(program->path, buf, size);
}

long long DncResultProgramBytes(int index) {
  const tessaly::ProgramResult* program = tessaly::ProgramAt(index);
  return program == nullptr ? -1 : program->bytes;
}

}  // extern "C"
