// The windowed backend on wxWidgets: its entry point, the toolkit's start,
// the windows of the open dialogs, message boxes and the file request.
#include <cctype>
#include <functional>
#include <clocale>
#include <map>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>

#include "dialog_units.h"
#include "dialog_window.h"
#include "message_box_window.h"
#include "platform/ui/build_identity.h"
#include "platform/ui/message_box.h"
#include "toolkit.h"

namespace tessaly::ui::wx {

namespace {

// The pattern matching names whatever their case, as the file names of the
// original platform do: "*.skd" also finds J0042.SKD.
std::string AnyCase(std::string_view pattern) {
  std::string any;
  for (char c : pattern) {
    const unsigned char letter = static_cast<unsigned char>(c);
    if (std::isalpha(letter)) {
      any += '[';
      any += static_cast<char>(std::tolower(letter));
      any += static_cast<char>(std::toupper(letter));
      any += ']';
    } else {
      any += c;
    }
  }
  return any;
}

// The desktop's open dialog lays itself out only as it shows. Once it has,
// a text `scale` at which it would not fit the screen's work area is
// lowered, and the dialog looked at again after it took the new font.
void FitOnScreen(wxFileDialog& dialog, double scale) {
  const wxRect area = wxDisplay().GetClientArea();
  const double lower = LowerScaleToFit(scale, LeastSize(dialog), area.GetSize());
  if (lower == scale) {
    KeepWithin(dialog, area);
    return;
  }
  dialog.SetFont(DesktopFont(lower));
  dialog.CallAfter([&dialog, lower] { FitOnScreen(dialog, lower); });
}

class WxBackend final : public WindowBackend {
 public:
  void OpenWindow(DialogView& dialog, DialogView* owner) override {
    DialogWindow* outer = WindowOf(owner);
    if (outer != nullptr) outer->Suspend();
    windows_[&dialog] = new DialogWindow(dialog, outer, text_scale_.Now());
    owners_[&dialog] = outer;
  }

  void CloseWindow(DialogView& dialog) override {
    auto window = windows_.find(&dialog);
    if (window == windows_.end()) return;
    // Out of sight now; the toolkit deletes it when it is idle.
    window->second->Hide();
    window->second->Destroy();
    windows_.erase(window);
    if (DialogWindow* outer = owners_[&dialog]) outer->Resume();
    owners_.erase(&dialog);
  }

  void Mirror(DialogView& dialog) override {
    if (DialogWindow* window = WindowOf(&dialog)) window->Mirror();
  }

  void DispatchEvents() override {
    events_.Dispatch([this] { return watch_.Lost(); });
  }
  bool DisplayLost() const override { return watch_.Lost(); }
  platform::Waitable& Events() override { return events_; }
  platform::Millis MillisToNextEvent() override { return events_.Prepare(); }

  int MessageBox(std::string_view text, unsigned type, DialogView* owner) override {
    MessageBoxWindow box(WindowOf(owner), text, kAppName, type, text_scale_.Now());
    const ModalRun run(end_modal_, [&box] { box.EndModal(wxID_CANCEL); });
    const int answer = box.Ask();
    return watch_.Lost() ? 0 : answer;
  }

  bool FileOpen(std::string_view directory, std::string_view pattern,
                std::string& chosen) override {
    const wxString filter =
        wxString::FromUTF8(std::string(pattern)) + "|" + wxString::FromUTF8(AnyCase(pattern));
    wxFileDialog dialog(nullptr, "Open", wxString::FromUTF8(std::string(directory)), wxString(),
                        filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The desktop's own dialog, in the desktop's font at the host's scale.
    const double scale = text_scale_.Now();
    dialog.SetFont(DesktopFont(scale));
    WhenMapped(dialog, [&dialog, scale] { FitOnScreen(dialog, scale); });
    const ModalRun run(end_modal_, [&dialog] { dialog.EndModal(wxID_CANCEL); });
    if (dialog.ShowModal() != wxID_OK || watch_.Lost()) return false;
    chosen = dialog.GetPath().utf8_string();
    return true;
  }

 private:
  // How to end the toolkit's modal loop that runs now (a message box, the
  // file request): a lost display ends it as cancelled.
  class ModalRun {
   public:
    ModalRun(std::function<void()>& slot, std::function<void()> end) : slot_(slot) {
      slot_ = std::move(end);
    }
    ~ModalRun() { slot_ = nullptr; }
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

   private:
    std::function<void()>& slot_;
  };

  void EndModalRun() {
    if (end_modal_) end_modal_();
  }

  DialogWindow* WindowOf(DialogView* dialog) const {
    auto window = windows_.find(dialog);
    return window == windows_.end() ? nullptr : window->second;
  }

  ToolkitEvents events_;
  HostTextScale text_scale_;
  std::function<void()> end_modal_;
  DisplayWatch watch_{[this] { EndModalRun(); }};
  std::map<const DialogView*, DialogWindow*> windows_;
  std::map<const DialogView*, DialogWindow*> owners_;
};

// Starts the toolkit unless the host has already (a host that is itself a
// wxWidgets program keeps its own application object).
bool StartToolkit(std::string& why) {
  if (wxTheApp != nullptr) {
    if (!wxTheApp->IsGUI()) why = "the host runs wxWidgets without its windows";
    return wxTheApp->IsGUI();
  }
  static char name[] = "tessalydnc";
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  // The toolkit takes the environment's locale; the library's numbers and
  // files keep the host's.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  wxApp::SetInstance(new wxApp());
  const bool started = wxEntryStart(argc, argv);
  std::setlocale(LC_ALL, locale.c_str());
  if (!started) {
    why = "the display cannot be opened";
    return false;
  }
  wxTheApp->CallOnInit();
  wxTheApp->SetExitOnFrameDelete(false);
  // wxWidgets runs its events as inside a loop of its own; the library's
  // loops dispatch them.
  static wxGUIEventLoop loop;
  wxEventLoopBase::SetActive(&loop);
  return true;
}

}  // namespace

}  // namespace tessaly::ui::wx

extern "C" __attribute__((visibility("default"))) const char* const TessalyWindowBackendIdentity =
    tessaly::ui::kBuildIdentity;

extern "C" __attribute__((visibility("default"))) tessaly::ui::WindowBackend*
TessalyCreateWindowBackend(int abi, std::string* why) {
  std::string reason;
  tessaly::ui::WindowBackend* backend = nullptr;
  try {
    if (abi != tessaly::ui::kWindowBackendAbi) {
      reason = "libtessalydnc-wx.so was built for another version of the library";
    } else if (tessaly::ui::wx::StartToolkit(reason)) {
      backend = new tessaly::ui::wx::WxBackend();
    }
  } catch (const std::exception& error) {
    reason = error.what();
  }
  if (why != nullptr) *why = reason;
  return backend;
}
