// What the tests of real windows share: the virtual display and the
// backend, xdotool scripts run beside the test, the message boxes shown, a
// dialog that acts once its window is up, and a line to a controller.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/ui/dialog.h"
#include "platform/ui/windows.h"
#include "sim/controller.h"
#include "sim/drivers.h"
#include "support/xvfb.h"
#include "tessalydnc.h"

extern char** environ;

namespace tessaly::test {

// Ends the test program with a message instead of letting a window that
// never closes hang it.
class Watchdog {
 public:
  explicit Watchdog(std::string what) : what_(std::move(what)), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    thread_.join();
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    if (!done_changed_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
      std::fprintf(stderr, "still open after 60 s: %s\n", what_.c_str());
      std::_Exit(1);
    }
  }
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;
};

// A shell script of xdotool calls, run beside the test.
class Script {
 public:
  explicit Script(const std::string& text) {
    const char* argv[] = {"sh", "-c", text.c_str(), nullptr};
    if (posix_spawnp(&pid_, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
    }
  }
  ~Script() { Finish(); }
  // Its exit status; 0 when every step found its window.
  int Finish() {
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      pid_ = -1;
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 127;
};

inline std::string RegexOf(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// Script steps: find the window titled `title` (into $w). The search is
// repeated rather than left to xdotool's --sync, which gives up when a
// window closes while it walks the tree.
inline std::string FindWindow(const std::string& title) {
  return "for i in $(seq 200); do w=$(xdotool search --onlyvisible --name '" + RegexOf(title) +
         "' 2>/dev/null | head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; [ -n \"$w\" ]";
}

// ... and give it the keyboard, once the toolkit has seen it mapped.
inline std::string FocusWindow(const std::string& title) {
  return FindWindow(title) + " && timeout 20 xdotool windowfocus --sync \"$w\" && sleep 0.3";
}

// Waits until no window titled `title` is on the screen.
inline std::string WindowGone(const std::string& title) {
  return "for i in $(seq 200); do xdotool search --onlyvisible --name '" + RegexOf(title) +
         "' > /dev/null 2>&1 || break; sleep 0.1; done";
}

// Every message box the toolkit shows, with its caption. Boxes that are not
// expected are answered at once, so that a fault shows as a failure, not a
// hang.
class MessageBoxes final : public wxModalDialogHook {
 public:
  explicit MessageBoxes(bool show) : show_(show) { Register(); }
  ~MessageBoxes() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
      shown.emplace_back(box->GetCaption().utf8_string(), box->GetMessage().utf8_string());
    }
    return show_ ? wxID_NONE : wxID_OK;
  }
  void Exit(wxDialog*) override {}
  std::vector<std::pair<std::string, std::string>> shown;

 private:
  bool show_;
};

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const test::VirtualDisplay& display = VirtualDisplay::Get();
    if (!display.Started()) GTEST_SKIP() << "no X display for real windows: " << display.Why();
    ::setenv("TESSALY_UI", "windowed", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);  // no session bus to keep settings on
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(ui::windows::InUse(true)) << "libtessalydnc-wx.so did not load";
  }
};

// --- sizes -------------------------------------------------------------------

inline wxSize ExtentOf(const wxFont& font, const wxString& text) {
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(font);
  return dc.GetTextExtent(text);
}

struct Units {
  int x;
  int y;
};

// The average width of the 52 letters that span `letters_width` pixels,
// rounded half up.
inline int AverageLetterWidth(int letters_width) { return (letters_width / 26 + 1) / 2; }

// The dialog base units of a font: the letters' average width, rounded, and
// the line height.
inline Units BaseUnitsOf(const wxFont& font) {
  const wxSize letters = ExtentOf(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return {AverageLetterWidth(letters.x), letters.y};
}

inline int Scale(int value, int unit, int per) { return (value * unit + per / 2) / per; }

inline wxRect InPixels(const ui::Rect& rect, Units units) {
  return {Scale(rect.x, units.x, 4), Scale(rect.y, units.y, 8), Scale(rect.width, units.x, 4),
          Scale(rect.height, units.y, 8)};
}

// The least client width that shows `title` whole in a title bar: its text
// in the desktop's bold font, and three buttons of a line's width beside it.
inline int TitleNeeds(const std::string& title) {
  const wxSize text = ExtentOf(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold(),
                               wxString::FromUTF8(title));
  return text.x + 3 * text.y;
}

// --- dialogs on the screen ---------------------------------------------------

// A dialog on any template that acts once its window is on the screen.
class ShownDialog : public ui::Dialog {
 public:
  using ui::Dialog::Dialog;

 protected:
  virtual void Shown() = 0;
  bool OnInitDialog() override {
    SetTimer(1, 200);
    return true;
  }
  void OnTimer(unsigned id) override {
    KillTimer(id);
    Shown();
  }
};

// A dialog that looks at its own window once it is shown, and closes;
// `fill` gives its controls their contents first.
class Probe final : public ShownDialog {
 public:
  Probe(const ui::DialogTemplate& tpl, std::function<void()> look,
        std::function<void(ui::Dialog&)> fill = {})
      : ShownDialog(tpl), look_(std::move(look)), fill_(std::move(fill)) {}

 protected:
  bool OnInitDialog() override {
    if (fill_) fill_(*this);
    return ShownDialog::OnInitDialog();
  }
  void Shown() override {
    look_();
    EndDialog(ui::IDOK);
  }

 private:
  std::function<void()> look_;
  std::function<void(ui::Dialog&)> fill_;
};

inline wxTopLevelWindow* ShownWindowTitled(const std::string& title) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    if (top != nullptr && top->IsShown() && top->GetTitle().utf8_string() == title) return top;
  }
  return nullptr;
}

// The pseudo-terminal the library's port is opened on; the test holds the
// controller's end.
class OpenLine {
 public:
  OpenLine() : pty_(platform::OpenPseudoTerminal()) {
    opened_ = pty_.master != nullptr && fOpenComm(pty_.slave_path.c_str(), 7, 4, 0, 0) == 1;
  }
  ~OpenLine() {
    if (opened_) fCloseComm();
  }
  bool Opened() const { return opened_; }
  platform::SerialPort& Controller() { return *pty_.master; }

 private:
  platform::PseudoTerminal pty_;
  bool opened_ = false;
};

inline std::vector<int> ReadAll(platform::SerialPort& port) {
  std::vector<int> bytes;
  for (int byte; (byte = port.ReadByte()) >= 0;) bytes.push_back(byte);
  return bytes;
}

// The simulated controller on a pseudo-terminal, served in a thread of its
// own on the real clock, with the library's port open on the other end.
class SimulatedController {
 public:
  explicit SimulatedController(const std::string& store_dir)
      : pty_(platform::OpenPseudoTerminal()) {
    if (pty_.master == nullptr) return;
    controller_ = std::make_unique<sim::Controller>(*pty_.master, sim::Options{}, store_dir);
    thread_ = std::thread([this] { sim::RunLoop(*controller_, stop_); });
    opened_ = fOpenComm(pty_.slave_path.c_str(), 7, 4, 0, 0) == 1;
  }
  ~SimulatedController() {
    if (opened_) fCloseComm();
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  SimulatedController(const SimulatedController&) = delete;
  SimulatedController& operator=(const SimulatedController&) = delete;
  bool Opened() const { return opened_; }

 private:
  platform::PseudoTerminal pty_;
  std::unique_ptr<sim::Controller> controller_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  bool opened_ = false;
};

// --- watching the toolkit's events ------------------------------------------

// Calls `seen` for every event of `type` that a window of the top-level
// window titled `title` (or that window itself) gets, before its handlers.
class EventsOf final : public wxEventFilter {
 public:
  EventsOf(wxEventType type, std::string title, std::function<void(wxWindow&)> seen)
      : type_(type), title_(std::move(title)), seen_(std::move(seen)) {
    wxEvtHandler::AddFilter(this);
  }
  ~EventsOf() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != type_) return Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* top = window == nullptr ? nullptr
                                  : dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    if (top != nullptr && top->GetTitle().utf8_string() == title_) seen_(*window);
    return Event_Skip;
  }

 private:
  wxEventType type_;
  std::string title_;
  std::function<void(wxWindow&)> seen_;
};

// A point of `control`'s client area as xdotool's "mousemove --window"
// takes it: relative to its top-level window.
inline wxPoint InTopLevel(wxWindow& control, wxPoint point) {
  return control.ClientToScreen(point) - wxGetTopLevelParent(&control)->ClientToScreen(wxPoint());
}

inline std::string MoveTo(wxPoint point) {
  return "xdotool mousemove --window \"$w\" " + std::to_string(point.x) + " " +
         std::to_string(point.y);
}

}  // namespace tessaly::test
