// The C face of the automation driver: handlers installed by the host, and
// the window functions it operates dialogs with.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "api/copy_out.h"
#include "api/guard.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "tessalydnc.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

// A handle is the dialog's own address under an opaque type, with no table behind it. FromHandle
// is the way back, since an address alone doesn't tell whether the dialog is still open.
DncWindow* ToHandle(ui::Dialog* dialog) { return reinterpret_cast<DncWindow*>(dialog); }

// The dialog behind a handle, or nullptr when it is not an open dialog.
ui::Dialog* FromHandle(DncWindow* window) {
  // The liveness test comes before the cast, because a host may keep a handle after its dialog has
  // closed.
  return ui::IsLiveDialog(window) ? reinterpret_cast<ui::Dialog*>(window) : nullptr;
}

// A dead handle and an id that Find doesn't know both end as nullptr, so the -1 that the item
// functions return doesn't tell the two apart.
const ui::Control* FindControl(DncWindow* window, int id) {
  ui::Dialog* dialog = FromHandle(window);
  return dialog == nullptr ? nullptr : dialog->Find(id);
}

bool HasLines(const ui::Control& control) {
  return control.kind == ui::ControlKind::kListBox || control.kind == ui::ControlKind::kComboBox;
}

// Works on a copy, so upper-casing changes what the host reads and not the control. A list box
// reads as its current line, or as empty when current is negative; other kinds read as their text.
// With kUppercase set, "o12a" is handed out as "O12A".
std::string ShownText(const ui::Control& control) {
  std::string text = control.text;
  if (control.kind == ui::ControlKind::kListBox) {
    text = control.current >= 0 ? control.lines[static_cast<std::size_t>(control.current)] : "";
  }
  if (control.style & ui::style::kUppercase) {
    // Taking each character as unsigned char matters: std::toupper is undefined for negative
    // values other than EOF, which a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  }
  return text;
}

// Turns the library's driver callbacks into calls of C function pointers, passing the host's
// context back untouched. Each handler may be missing on its own, so each callback has its own
// answer for null.
class CDriver final : public ui::AutomationDriver {
 public:
  // Replaces all handlers and the context together: a null argument clears the handler set
  // earlier. The context alone doesn't count as a handler, so three null handlers uninstall the
  // driver.
  void Install(DncMessageBoxHandler message_box, DncDialogHandler dialog, DncFileHandler file,
               void* context) {
    message_box_ = message_box;
    dialog_ = dialog;
    file_ = file;
    context_ = context;
    const bool any = message_box != nullptr || dialog != nullptr || file != nullptr;
    ui::InstallDriver(any ? this : nullptr);
  }

  int OnMessageBox(std::string_view text, unsigned type, int question) override {
    // Reached when the host installed only a dialog or file handler: the driver is then active and
    // still gets the boxes.
    if (message_box_ == nullptr) return ui::SafeAnswer(type);
    // A string_view need not end in a zero, which the C handler expects. The copy lives only for
    // this call, so a host that wants the text later must copy it.
    const std::string shown(text);
    // Boxes do not nest: the handler's box is the one asked about.
    asked_ = question;
    const int answer = message_box_(context_, shown.c_str(), type);
    // The question is set just while the handler runs, so DncMessageBoxQuestion is meant to be
    // called from inside it; after this line it gives DNC_QUESTION_NONE again.
    asked_ = ui::kNoQuestion;
    return answer;
  }

  // The question of the box the host's handler is answering.
  int Asked() const { return asked_; }

  void OnDialog(ui::Dialog& dialog, int event) override {
    if (dialog_ != nullptr) dialog_(context_, ToHandle(&dialog), event);
  }

  bool OnFileOpen(std::string_view directory, std::string_view pattern,
                  std::string& chosen) override {
    if (file_ == nullptr) return false;
    const std::string dir(directory);
    const std::string pat(pattern);
    // Filled with zeros, so a handler that reports success without writing yields an empty name.
    // The last byte is forced to zero afterwards, which limits a name to 4095 characters.
    std::vector<char> out(4096, '\0');
    // Zero from the handler means no file was picked, and `chosen` is left as it was.
    if (file_(context_, dir.c_str(), pat.c_str(), out.data(), static_cast<int>(out.size())) == 0) {
      return false;
    }
    out.back() = '\0';
    chosen = out.data();
    return true;
  }

 private:
  DncMessageBoxHandler message_box_ = nullptr;
  DncDialogHandler dialog_ = nullptr;
  DncFileHandler file_ = nullptr;
  void* context_ = nullptr;
  int asked_ = ui::kNoQuestion;
};

// DncMessageBoxQuestion and DncItemCode hand internal numbers out unconverted, so both "none"
// values must equal the public ones or the build stops.
static_assert(ui::kNoQuestion == DNC_QUESTION_NONE && ui::kNoCode == DNC_STEP_NONE);

// The one driver is built on first use and lives until the program ends, so the pointer given to
// InstallDriver stays valid.
CDriver& TheCDriver() {
  static CDriver driver;
  return driver;
}

}  // namespace
}  // namespace tessaly

using tessaly::Guarded;

extern "C" {

void DncSetAutomation(DncMessageBoxHandler message_box, DncDialogHandler dialog,
                      DncFileHandler file, void* context) {
  Guarded([&] { tessaly::TheCDriver().Install(message_box, dialog, file, context); });
}

int DncSetIdleEvents(int idle_ms, int change_ms) {
  return tessaly::ui::SetIdleEvents({.idle_ms = idle_ms, .change_ms = change_ms}) ? 1 : 0;
}

int DncAddWaitDescriptor(int fd) {
  return Guarded(0, [fd] { return tessaly::ui::AddHostDescriptor(fd) ? 1 : 0; });
}

int DncRemoveWaitDescriptor(int fd) {
  return Guarded(0, [fd] { return tessaly::ui::RemoveHostDescriptor(fd) ? 1 : 0; });
}

// Nothing here may allocate or lock: it runs in signal handlers.
void DncInterrupt(void) { tessaly::ui::Interrupt(); }

int DncWindowTemplate(DncWindow* window) {
  tessaly::ui::Dialog* dialog = tessaly::FromHandle(window);
  return dialog == nullptr ? -1 : dialog->TemplateId();
}

// Returns the length written, cut to the buffer: "PROGRAM" with size 5 gives "PROG" and 4. An
// empty title or a missing buffer gives 0, a dead handle -1.
int DncWindowTitle(DncWindow* window, char* buf, int size) {
  return Guarded(-1, [&] {
    tessaly::ui::Dialog* dialog = tessaly::FromHandle(window);
    return dialog == nullptr ? -1 : tessaly::CopyOut(dialog->GetWindowText(), buf, size);
  });
}

int DncItemText(DncWindow* window, int id, char* buf, int size) {
  return Guarded(-1, [&] {
    const tessaly::ui::Control* control = tessaly::FindControl(window, id);
    return control == nullptr ? -1 : tessaly::CopyOut(tessaly::ShownText(*control), buf, size);
  });
}

// A null text clears the item, the same as an empty one.
int DncSetItemText(DncWindow* window, int id, const char* text) {
  return Guarded(-1, [&] {
    tessaly::ui::Dialog* dialog = tessaly::FromHandle(window);
    if (dialog == nullptr) return -1;
    return dialog->QueueSetText(id, text == nullptr ? "" : text);
  });
}

int DncClick(DncWindow* window, int id) {
  return Guarded(-1, [&] {
    tessaly::ui::Dialog* dialog = tessaly::FromHandle(window);
    return dialog == nullptr ? -1 : dialog->QueueClick(id);
  });
}

// An empty list gives 0; -1 means a dead handle, an unknown id or a control that is neither list
// box nor combo box.
int DncItemCount(DncWindow* window, int id) {
  const tessaly::ui::Control* control = tessaly::FindControl(window, id);
  if (control == nullptr || !tessaly::HasLines(*control)) return -1;
  return static_cast<int>(control->lines.size());
}

int DncItemLine(DncWindow* window, int id, int index, char* buf, int size) {
  return Guarded(-1, [&] {
    const tessaly::ui::Control* control = tessaly::FindControl(window, id);
    // Indexes start at 0. The control's kind isn't asked here: one without lines has size 0, so
    // every index fails the range test.
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->lines.size())) {
      return -1;
    }
    return tessaly::CopyOut(control->lines[static_cast<std::size_t>(index)], buf, size);
  });
}

int DncSelectLine(DncWindow* window, int id, int index) {
  return Guarded(-1, [&] {
    tessaly::ui::Dialog* dialog = tessaly::FromHandle(window);
    // The index is passed on unchecked, and the host gets QueueSelectLine's own result.
    return dialog == nullptr ? -1 : dialog->QueueSelectLine(id, index);
  });
}

int DncIsLineSelected(DncWindow* window, int id, int index) {
  const tessaly::ui::Control* control = tessaly::FindControl(window, id);
  if (control == nullptr || index < 0 || index >= static_cast<int>(control->lines.size())) {
    return -1;
  }
  // A combo box has a single selection, kept in current. A list box may have several, so its flags
  // are read per line, and line_selected must be as long as lines.
  if (control->kind == tessaly::ui::ControlKind::kComboBox) return control->current == index;
  return control->line_selected[static_cast<std::size_t>(index)] ? 1 : 0;
}

int DncIsChecked(DncWindow* window, int id) {
  const tessaly::ui::Control* control = tessaly::FindControl(window, id);
  if (control == nullptr) return -1;
  return control->checked ? 1 : 0;
}

int DncItemCode(DncWindow* window, int id) {
  const tessaly::ui::Control* control = tessaly::FindControl(window, id);
  return control == nullptr ? -1 : control->code;
}

int DncMessageBoxQuestion(void) { return tessaly::TheCDriver().Asked(); }

}  // extern "C"
