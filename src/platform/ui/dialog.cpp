/*
 * Holds a modal dialog's controls, selections and timers in memory and runs the dialog from
 * opening to result. DoModal rebuilds the controls from the template, lets OnInitDialog fill them,
 * and then hands over to the modal loop, which is to stop once EndDialog has set the result.
 * Outside input takes two steps: a Queue method checks it and posts it, and later the matching
 * Apply method changes the control and sends a notification through DispatchCommand to OnCommand.
 * The dialog's own setters act at once and raise a shared flag when the displayed content changes,
 * so a window or driver can follow without comparing controls.
 */
#include "platform/ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/ui/automation.h"
#include "platform/ui/message_loop_internal.h"
#include "platform/ui/run_observer.h"
#include "platform/ui/windows.h"

namespace tessaly::ui {

namespace {

// An empty text gives no lines at all, while a trailing newline gives an empty last line: "a\nb\n"
// becomes "a", "b" and "".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

bool IsList(const Control& control) { return control.kind == ControlKind::kListBox; }
bool IsCombo(const Control& control) { return control.kind == ControlKind::kComboBox; }

// Reads [spaces][-]digits[spaces]; false when the text holds no such number.
bool ParseInteger(std::string_view text, bool is_signed, long& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (is_signed && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  const std::size_t digits_start = i;
  long long magnitude = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Checked after each digit, so that however long the text is, the sum stays far below the
    // range of long long.
    if (magnitude > 0xFFFFFFFFLL) return false;
    ++i;
  }
  // A lone "-" or an empty text ends here; "12x" fails below, because only spaces may follow the
  // digits.
  if (i == digits_start) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  // The negative side reaches one further: signed text may run from -2147483648 to 2147483647,
  // unsigned text from 0 to 4294967295.
  const long long limit = is_signed ? (negative ? 0x80000000LL : 0x7FFFFFFFLL) : 0xFFFFFFFFLL;
  if (magnitude > limit) return false;
  value = static_cast<long>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

// Only a reference to the template is kept, so the template must outlive the dialog. No controls
// exist until DoModal builds them; before that, the setters find nothing and return.
Dialog::Dialog(const DialogTemplate& tpl) : template_(tpl) {}

Dialog::~Dialog() { detail::ForgetDialog(this); }

// Runs at each DoModal, so nothing typed or selected in an earlier run survives, and pointers from
// Find or Edit do not stay valid across it. Handlers registered with OnNotify are kept.
void Dialog::BuildControls() {
  controls_.clear();
  title_ = template_.title;
  for (const ControlTemplate& source : template_.controls) {
    Control control;
    control.id = source.id;
    control.kind = source.kind;
    control.style = source.style;
    if (source.kind == ControlKind::kComboBox) {
      // A combo box's template text is its list of choices, one to a line; its own text stays
      // empty and its choice -1 until one is made.
      control.lines = SplitLines(source.text);
    } else {
      control.text = source.text;
    }
    controls_.push_back(std::move(control));
  }
}

int Dialog::DoModal() {
  BuildControls();
  open_ = true;
  ended_ = false;
  // The answer if the run finishes without any EndDialog.
  result_ = IDCANCEL;
  shown_changed_ = false;
  timers_.clear();
  // The dialog leaves the open dialogs however its run ends, an exception
  // included, so that no message or handle reaches it afterwards.
  struct OpenWhileRunning {
    Dialog& dialog;
    explicit OpenWhileRunning(Dialog& d) : dialog(d) { detail::PushOpenDialog(&dialog); }
    // The window closes while the dialog is still on the open list, and the timers go last, so a
    // later run starts with none.
    ~OpenWhileRunning() {
      windows::Close(dialog);
      detail::PopOpenDialog(&dialog);
      dialog.timers_.clear();
      dialog.open_ = false;
    }
  } running(*this);
  windows::InUse(true);
  OnInitDialog();
  // OnInitDialog may already have called EndDialog; such a dialog is neither announced to the
  // driver nor given a window. With a driver installed, no window is opened either.
  if (!ended_) {
    if (InstalledDriver() != nullptr) {
      detail::TellOpened(*this);
    } else {
      windows::Open(*this);
    }
  }
  detail::RunModalLoop(*this);
  return result_;
}

void Dialog::EndDialog(int result) {
  // The first result wins: a second call, say IDCANCEL after IDOK, changes nothing.
  if (ended_) return;
  ended_ = true;
  result_ = result;
}

Control* Dialog::Edit(int id) {
  // kNoId marks controls without an identity of their own, so it must not match the first of them.
  if (id == kNoId) return nullptr;
  for (Control& control : controls_) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

const Control* Dialog::Find(int id) const { return const_cast<Dialog*>(this)->Edit(id); }

void Dialog::SetWindowText(std::string_view text) {
  if (title_ == text) return;
  title_ = text;
  shown_changed_ = true;
}

void Dialog::SetDlgItemText(int id, std::string_view text, int code) {
  Control* control = Edit(id);
  if (control == nullptr) return;
  if (control->text != text || control->code != code) {
    control->text = text;
    control->code = code;
    shown_changed_ = true;
  }
  // An edit control reports a programmatic change like a typed one, except
  // a multi-line edit.
  if (control->kind == ControlKind::kEdit && !(control->style & style::kMultiline)) {
    // Sent after the text is stored, so the handler reads the new value, and sent even when the
    // text is the same. A kChanged handler that always sets its own edit would therefore call
    // itself without end.
    DispatchCommand(id, Notify::kChanged);
  }
}

std::string Dialog::GetDlgItemText(int id) const {
  const Control* control = Find(id);
  return control == nullptr ? std::string() : control->text;
}

void Dialog::SetDlgItemInt(int id, long value, bool is_signed) {
  // Unsigned output takes the low 32 bits, so -1 is shown as 4294967295.
  const std::string text = is_signed ? std::to_string(value)
                                     : std::to_string(static_cast<std::uint32_t>(value));
  SetDlgItemText(id, text);
}

long Dialog::GetDlgItemInt(int id, bool* translated, bool is_signed) const {
  long value = 0;
  const bool ok = ParseInteger(GetDlgItemText(id), is_signed, value);
  // The result is 0 both for a bad text and for a real "0"; only `translated` tells them apart.
  if (translated != nullptr) *translated = ok;
  return ok ? value : 0;
}

void Dialog::LimitText(int id, int max_chars) {
  if (Control* control = Edit(id)) control->limit = max_chars;
}

void Dialog::SetSel(int id, int start, int end) {
  Control* control = Edit(id);
  if (control == nullptr) return;
  const int length = static_cast<int>(control->text.size());
  control->sel_start = std::clamp(start, 0, length);
  // With a text of 5 characters, SetSel(id, 0, -1) selects 0 to 5, and an end of 9 is cut to 5.
  control->sel_end = end < 0 ? length : std::clamp(end, 0, length);
}

void Dialog::CheckDlgButton(int id, bool checked) {
  Control* control = Edit(id);
  if (control == nullptr || control->checked == checked) return;
  control->checked = checked;
  shown_changed_ = true;
}

bool Dialog::IsDlgButtonChecked(int id) const {
  const Control* control = Find(id);
  return control != nullptr && control->checked;
}

void Dialog::ListResetContent(int id) {
  Control* control = Edit(id);
  if (control == nullptr) return;
  // Or-ed in, so that clearing an empty list does not wipe out a change noted earlier.
  shown_changed_ |= !control->lines.empty();
  control->lines.clear();
  control->line_selected.clear();
  control->current = -1;
}

int Dialog::ListInsertString(int id, int index, std::string_view text) {
  Control* control = Edit(id);
  if (control == nullptr || !IsList(*control)) return -1;
  const int count = static_cast<int>(control->lines.size());
  if (index < 0 || index > count) index = count;
  control->lines.insert(control->lines.begin() + index, std::string(text));
  // Must stay as long as `lines`: ApplySelectLine checks an index against `lines` and then uses it
  // here.
  control->line_selected.insert(control->line_selected.begin() + index, false);
  shown_changed_ = true;
  return index;
}

int Dialog::ListGetCount(int id) const {
  const Control* control = Find(id);
  return control == nullptr ? -1 : static_cast<int>(control->lines.size());
}

std::string Dialog::ListGetText(int id, int index) const {
  const Control* control = Find(id);
  if (control == nullptr || index < 0 || index >= static_cast<int>(control->lines.size())) {
    return {};
  }
  return control->lines[static_cast<std::size_t>(index)];
}

int Dialog::ListGetCurSel(int id) const {
  const Control* control = Find(id);
  return control == nullptr ? -1 : control->current;
}

bool Dialog::ListGetSel(int id, int index) const {
  const Control* control = Find(id);
  if (control == nullptr || index < 0 ||
      index >= static_cast<int>(control->line_selected.size())) {
    return false;
  }
  return control->line_selected[static_cast<std::size_t>(index)];
}

void Dialog::ListSetTabStops(int id, std::vector<int> stops) {
  if (Control* control = Edit(id)) control->tab_stops = std::move(stops);
}

// An index out of range clears both choice and text. No notification is sent from here;
// ApplySelectLine adds those when the choice comes as input.
void Dialog::ComboSetCurSel(int id, int index) {
  Control* control = Edit(id);
  if (control == nullptr || !IsCombo(*control)) return;
  const bool valid = index >= 0 && index < static_cast<int>(control->lines.size());
  const int chosen = valid ? index : -1;
  shown_changed_ |= control->current != chosen;
  control->current = chosen;
  control->text = valid ? control->lines[static_cast<std::size_t>(index)] : std::string();
}

int Dialog::ComboGetCurSel(int id) const {
  const Control* control = Find(id);
  return control == nullptr ? -1 : control->current;
}

// The binary search needs timers_ sorted by id. The slot may be the end or belong to another id,
// so callers compare the id before using it.
std::vector<Dialog::Timer>::iterator Dialog::TimerSlot(unsigned id) {
  return std::lower_bound(timers_.begin(), timers_.end(), id,
                          [](const Timer& timer, unsigned wanted) { return timer.id < wanted; });
}

void Dialog::SetTimer(unsigned id, platform::Millis period_ms) {
  // With a period of 0 a timer would be due again at the very moment it was taken.
  const platform::Millis period = std::max<platform::Millis>(period_ms, 1);
  const Timer timer{id, period, platform::TheClock().NowMs() + period};
  const auto slot = TimerSlot(id);
  // Setting a running timer again replaces its period and starts the wait anew.
  if (slot != timers_.end() && slot->id == id) {
    *slot = timer;
  } else {
    timers_.insert(slot, timer);
  }
}

void Dialog::KillTimer(unsigned id) {
  const auto slot = TimerSlot(id);
  if (slot != timers_.end() && slot->id == id) timers_.erase(slot);
}

platform::Millis Dialog::NextTimerDue() const {
  platform::Millis due = platform::kForever;
  for (const Timer& timer : timers_) due = std::min(due, timer.due);
  return due;
}

bool Dialog::TakeDueTimer(platform::Millis now, unsigned& id) {
  auto earliest = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // The strict comparison leaves a tie to the lower id, since timers_ is in order of id.
    if (it->due <= now && (earliest == timers_.end() || it->due < earliest->due)) earliest = it;
  }
  if (earliest == timers_.end()) return false;
  id = earliest->id;
  // Counted from `now`, not from the missed due time, so a late loop gets one tick instead of a
  // burst: a 100 ms timer due at 1000 and taken at 1250 is next due at 1350.
  earliest->due = now + earliest->period;
  return true;
}

void Dialog::OnNotify(int id, Notify code, std::function<void()> handler) {
  // A second handler for the same control and code replaces the first.
  handlers_[{id, code}] = std::move(handler);
}

void Dialog::OnCommand(int id, Notify code) {
  // Comes before the handler lookup, so a cancel is reported even when a handler takes it over and
  // keeps the dialog open.
  if (id == IDCANCEL && code == Notify::kClicked) TellCancelled();
  auto handler = handlers_.find({id, code});
  if (handler != handlers_.end()) {
    // A registered handler replaces the default: with one for a click on IDOK, OnOK runs only if
    // the handler calls it.
    handler->second();
    return;
  }
  if (code != Notify::kClicked) return;
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

void Dialog::DispatchCommand(int id, Notify code) { OnCommand(id, code); }

void Dialog::DispatchTimer(unsigned id) { OnTimer(id); }

int Dialog::QueueSetText(int id, std::string_view text) {
  const Control* control = Find(id);
  if (control == nullptr) return -1;
  std::string_view accepted = text;
  if (control->limit > 0 && accepted.size() > static_cast<std::size_t>(control->limit)) {
    // The input limit is applied here and not in ApplyTypedText: with a limit of 8, a text of 11
    // characters is queued as its first 8 and 8 is returned.
    accepted = accepted.substr(0, static_cast<std::size_t>(control->limit));
  }
  detail::PostInput(detail::Input{this, detail::InputKind::kSetText, id, 0, std::string(accepted)});
  return static_cast<int>(accepted.size());
}

int Dialog::QueueClick(int id) {
  const Control* control = Find(id);
  if (control == nullptr) return -1;
  detail::PostInput(detail::Input{this, detail::InputKind::kClick, id, 0, {}});
  return 0;
}

int Dialog::QueueSelectLine(int id, int index) {
  const Control* control = Find(id);
  if (control == nullptr || (!IsList(*control) && !IsCombo(*control))) return -1;
  if (index < 0 || index >= static_cast<int>(control->lines.size())) return -1;
  detail::PostInput(detail::Input{this, detail::InputKind::kSelectLine, id, index, {}});
  return 0;
}

int Dialog::QueueDoubleClick(int id, int index) {
  const Control* control = Find(id);
  if (control == nullptr || !IsList(*control)) return -1;
  if (index < 0 || index >= static_cast<int>(control->lines.size())) return -1;
  detail::PostInput(detail::Input{this, detail::InputKind::kDoubleClick, id, index, {}});
  return 0;
}

void Dialog::QueueCommand(int id) {
  detail::PostInput(detail::Input{this, detail::InputKind::kCommand, id, 0, {}});
}

void Dialog::ApplyTypedText(int id, const std::string& text) {
  Control* control = Edit(id);
  if (control == nullptr) return;
  control->text = text;
  control->sel_start = control->sel_end = static_cast<int>(text.size());
  focus_ = id;
  // Unlike SetDlgItemText, typed text notifies for a multi-line edit too.
  if (control->kind == ControlKind::kEdit) DispatchCommand(id, Notify::kChanged);
}

void Dialog::ApplyClick(int id) {
  Control* control = Edit(id);
  if (control == nullptr) return;
  // Flipped before the notification, so the handler already sees the new state.
  if (control->kind == ControlKind::kCheckBox) control->checked = !control->checked;
  DispatchCommand(id, Notify::kClicked);
}

void Dialog::ApplySelectLine(int id, int index) {
  Control* control = Edit(id);
  if (control == nullptr) return;
  // Checked again although QueueSelectLine did so, because the lines may have changed while the
  // input waited.
  if (index < 0 || index >= static_cast<int>(control->lines.size())) return;
  if (IsCombo(*control)) {
    ComboSetCurSel(id, index);
    DispatchCommand(id, Notify::kSelChange);
    DispatchCommand(id, Notify::kSelEndOk);
    return;
  }
  auto line = static_cast<std::size_t>(index);
  if (control->style & style::kMultipleSelection) {
    control->line_selected[line] = !control->line_selected[line];
  } else {
    std::fill(control->line_selected.begin(), control->line_selected.end(), false);
    control->line_selected[line] = true;
  }
  control->current = index;
  // Without the notify style the selection still changes, but the dialog is not told.
  if (control->style & style::kNotify) DispatchCommand(id, Notify::kSelChange);
}

// As a list box reports it: only a list that notifies, and only on one of
// its lines; the marks stay as the first click left them.
void Dialog::ApplyDoubleClick(int id, int index) {
  const Control* control = Find(id);
  if (control == nullptr || !(control->style & style::kNotify)) return;
  if (index < 0 || index >= static_cast<int>(control->lines.size())) return;
  DispatchCommand(id, Notify::kDoubleClicked);
}

}  // namespace tessaly::ui
