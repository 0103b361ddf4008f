// Which dialogs a process gets. The windowed backend is loaded only when no
// automation driver is installed, a display is there and TESSALY_UI is not
// "headless"; otherwise the process maps no GUI library at all. Each case
// runs in a child process of its own, because a process decides once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/windows.h"
#include "support/recording_driver.h"
#include "support/xvfb.h"

namespace tessaly::ui {
namespace {

const DialogTemplate kTemplate{
    900, "Sample", {0, 0, 100, 40}, dialog_style::kCaption, "MS Sans Serif", 8,
    {{IDOK, ControlKind::kPushButton, "&OK", {10, 20, 40, 14}, style::kDefaultButton}}};

// Ends itself soon, so that a window, when one opens, waits for nobody.
class ShortDialog final : public Dialog {
 public:
  ShortDialog() : Dialog(kTemplate) {}

 protected:
  bool OnInitDialog() override {
    SetTimer(1, 100);
    return true;
  }
  void OnTimer(unsigned) override { EndDialog(IDOK); }
};

bool MapsGuiLibrary() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    for (const char* gui : {"libtessalydnc-wx", "libwx_", "libgtk-", "libgdk-"}) {
      if (line.find(gui) != std::string::npos) return true;
    }
  }
  return false;
}

struct Case {
  const char* name;
  std::optional<std::string> display;  // nothing: unset
  std::optional<std::string> choice;   // TESSALY_UI
  bool driver;
  bool loaded;  // whether the backend must be mapped afterwards
};

void SetOrUnset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// In a child: a dialog runs, with a driver installed or none; exit code 1
// when a GUI library is mapped afterwards, 0 when none.
int RunInChild(const Case& c) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    SetOrUnset("DISPLAY", c.display);
    SetOrUnset("TESSALY_UI", c.choice);
    ::unsetenv("WAYLAND_DISPLAY");
    {
      std::optional<test::RecordingDriver> driver;
      if (c.driver) driver.emplace();
      ShortDialog dialog;
      dialog.DoModal();
    }
    ::_exit(MapsGuiLibrary() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BackendChoice, TheWindowedBackendIsLoadedOnlyWithADisplayNoDriverAndNotHeadless) {
  // A display that is not there: were the backend loaded, it would map the
  // toolkit before failing to connect.
  const std::string absent = ":64999";
  const Case cases[] = {
      {"no display", std::nullopt, std::nullopt, false, false},
      {"no display, windowed asked", std::nullopt, std::string("windowed"), false, false},
      {"TESSALY_UI=headless", absent, std::string("headless"), false, false},
      {"a driver installed", absent, std::string("windowed"), true, false},
      {"a display that cannot be opened", absent, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunInChild(c), c.loaded ? 1 : 0) << c.name;
  }
}

TEST(BackendChoice, ARealDisplayGetsTheWindowedBackend) {
  const test::VirtualDisplay& display = test::VirtualDisplay::Get();
  if (!display.Started()) GTEST_SKIP() << "no X display for real windows: " << display.Why();
  EXPECT_EQ(RunInChild({"Xvfb", display.Name(), std::nullopt, false, true}), 1);
}

}  // namespace
}  // namespace tessaly::ui
