// Modal dialogs with MFC-shaped names, so that the system's dialogs read like
// the behaviour they implement. Controls are held in memory (the headless
// backend); input arrives as window messages from the automation driver, and
// every modal run goes through one hook (platform/ui/automation.h).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/dialog_template.h"

namespace tessaly::ui {

// Notification codes a control sends to its dialog.
enum class Notify {
  kClicked,     // push button or check box (BN_CLICKED)
  kChanged,     // edit text changed (EN_CHANGE)
  kSelChange,   // list or combo selection changed (LBN_SELCHANGE, CBN_SELCHANGE)
  kSelEndOk,    // combo box choice made (CBN_SELENDOK)
  kDoubleClicked,  // list line double-clicked (LBN_DBLCLK)
};

// The code of a control whose text stands for nothing a driver decides on.
inline constexpr int kNoCode = 0;

// One control's state.
struct Control {
  int id = kNoId;
  ControlKind kind = ControlKind::kStatic;
  unsigned style = 0;
  std::string text;
  // What the text stands for, for a driver that must not read the words
  // (a step, a link status); kNoCode for a text that stands for nothing.
  int code = kNoCode;
  int limit = 0;  // input limit of an edit, 0 for none
  int sel_start = 0;
  int sel_end = 0;
  bool checked = false;
  std::vector<std::string> lines;      // list or combo box
  std::vector<bool> line_selected;     // list box
  int current = -1;                    // caret line of a list, chosen item of a combo
  std::vector<int> tab_stops;
};

class Dialog {
 public:
  explicit Dialog(const DialogTemplate& tpl);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Opens the dialog and runs its modal loop until EndDialog. The result
  // given to EndDialog (IDOK, IDCANCEL, ...).
  int DoModal();
  void EndDialog(int result);
  bool IsOpen() const { return open_ && !ended_; }
  int TemplateId() const { return template_.id; }
  const DialogTemplate& GetTemplate() const { return template_; }
  const std::vector<Control>& Controls() const { return controls_; }

  void SetWindowText(std::string_view text);
  const std::string& GetWindowText() const { return title_; }
  void CenterWindow() {}
  void ShowWindow() {}

  // Programmatic text change, with the code the text stands for; an edit
  // control notifies kChanged.
  void SetDlgItemText(int id, std::string_view text, int code = kNoCode);
  std::string GetDlgItemText(int id) const;
  void SetDlgItemInt(int id, long value, bool is_signed);
  // The text read as a decimal integer (leading spaces, optional '-' when
  // signed, then digits up to the end); `translated` false when it is none.
  long GetDlgItemInt(int id, bool* translated, bool is_signed) const;
  void LimitText(int id, int max_chars);
  void SetSel(int id, int start, int end);  // end -1: to the end of the text
  void GotoDlgCtrl(int id) {
    focus_ = id;
    ++focus_moves_;
  }
  int GetFocusId() const { return focus_; }
  // How often the dialog moved the focus itself (a window follows each move).
  int FocusMoves() const { return focus_moves_; }
  void CheckDlgButton(int id, bool checked);
  bool IsDlgButtonChecked(int id) const;

  // List boxes.
  void ListResetContent(int id);
  // Inserts at `index` (-1: at the end); the index used, or -1.
  int ListInsertString(int id, int index, std::string_view text);
  int ListGetCount(int id) const;
  std::string ListGetText(int id, int index) const;
  // The caret line (the line that has the focus), -1 when none.
  int ListGetCurSel(int id) const;
  bool ListGetSel(int id, int index) const;
  void ListSetTabStops(int id, std::vector<int> stops);

  // Combo boxes (drop-down lists).
  void ComboSetCurSel(int id, int index);
  int ComboGetCurSel(int id) const;

  // Window timers: every `period_ms`, at least 1 ms.
  void SetTimer(unsigned id, platform::Millis period_ms);
  void KillTimer(unsigned id);
  bool HasTimers() const { return !timers_.empty(); }

  const Control* Find(int id) const;

  // True when what the dialog shows (its title, a control's text, check or
  // choice, a list's lines) changed since the last TakeShownChange. A flag,
  // so that a transfer's every counter step costs nothing more.
  bool ShownChanged() const { return shown_changed_; }
  bool TakeShownChange() { return std::exchange(shown_changed_, false); }

  // Input as a person gives it; queued as window messages and handled in
  // order by the dialog's own message dispatch. Each returns -1 when there
  // is no such control or line; QueueSetText the number of characters that
  // the input limit lets in, the others 0.
  int QueueSetText(int id, std::string_view text);
  int QueueClick(int id);
  int QueueSelectLine(int id, int index);
  // The second click of a double click on a list's line: the first one was
  // a QueueSelectLine of its own; this one only notifies.
  int QueueDoubleClick(int id, int index);
  // A command with no control behind it, as Escape or the close box give.
  void QueueCommand(int id);

  // Called by the message loop.
  void DispatchCommand(int id, Notify code);
  void DispatchTimer(unsigned id);
  void ApplyTypedText(int id, const std::string& text);
  void ApplyClick(int id);
  void ApplySelectLine(int id, int index);
  void ApplyDoubleClick(int id, int index);
  // Due time of the earliest timer; kForever when none runs.
  platform::Millis NextTimerDue() const;
  // Takes one timer that is due at `now`; false when none is.
  bool TakeDueTimer(platform::Millis now, unsigned& id);

 protected:
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnTimer(unsigned /*id*/) {}
  // Routes a notification: registered handlers first, then IDOK to OnOK and
  // IDCANCEL to OnCancel when clicked.
  virtual void OnCommand(int id, Notify code);

  // The message map: `handler` runs when control `id` sends `code`.
  void OnNotify(int id, Notify code, std::function<void()> handler);

 private:
  Control* Edit(int id);
  void BuildControls();

  struct Timer {
    unsigned id;
    platform::Millis period;
    platform::Millis due;
  };
  // The timer `id`, or where it would go in timers_.
  std::vector<Timer>::iterator TimerSlot(unsigned id);

  const DialogTemplate& template_;
  std::string title_;
  std::vector<Control> controls_;
  std::map<std::pair<int, Notify>, std::function<void()>> handlers_;
  // In order of id. A transfer restarts its timers at every received
  // chunk, which a vector does without allocating.
  std::vector<Timer> timers_;
  int focus_ = kNoId;
  int focus_moves_ = 0;
  bool open_ = false;
  bool ended_ = false;
  bool shown_changed_ = false;
  int result_ = IDCANCEL;
};

}  // namespace tessaly::ui
