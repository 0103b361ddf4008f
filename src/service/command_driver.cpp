/*
 * Drives the library's dialogs and message boxes for one command. The constructor registers three
 * static callbacks with `this` as their context; each finds the driver again and runs its work
 * through Guarded. A dialog event passes through Event, which counts the window's visits, feeds
 * the hooks and then presses Cancel or hands the dialog to Answer, which chooses by template and
 * by the command's fields. What went wrong or stayed open gathers in members that the caller reads
 * through the accessors.
 */
#include "service/command_driver.h"

#include <algorithm>

#include "answers.h"
#include "console_text.h"
#include "service/command_answers.h"
#include "service/names.h"
#include "tessalydnc_ids.h"
#include "window_text.h"

namespace tessaly::service {

namespace {

using host::Lines;
using host::Text;
using host::Title;
using host::Trim;

// A change event at each change of what a dialog shows, so that the
// progress sees every transfer's last block and bytes before the dialog
// moves on. The service's own descriptors bring its turn otherwise.
constexpr int kEveryChange = 0;

std::int64_t Number(const std::string& text) { return host::WholeNumber(text).value_or(0); }

// The tab-separated columns of a list line, each trimmed.
std::vector<std::string> Columns(const std::string& line) {
  // A line without a tab gives one column, and a tab at the end gives a last empty one: "A\t"
  // yields "A" and "".
  std::vector<std::string> columns;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    columns.push_back(Trim(line.substr(start, tab == std::string::npos ? tab : tab - start)));
    if (tab == std::string::npos) return columns;
    start = tab + 1;
  }
}

// "name\tnumber\tcomment\tsize"
DirectoryProgram ProgramOfLine(const std::string& line) {
  std::vector<std::string> columns = Columns(line);
  // Pads a short line with empty columns and drops surplus ones, so that the four indexes below
  // always exist.
  columns.resize(4);
  return {columns[0], columns[1], columns[2], Number(columns[3])};
}

void SetText(DncWindow* window, int id, const std::string& text) {
  DncSetItemText(window, id, text.c_str());
}

void SetNumber(DncWindow* window, int id, int value) { SetText(window, id, std::to_string(value)); }

}  // namespace

CommandDriver::CommandDriver(const Command& command, Hooks hooks)
    : command_(command), hooks_(std::move(hooks)) {
  // The command itself is held by reference and must outlive the driver; the entries are copied
  // because AnswerEntry uses them up.
  if (const auto* write = std::get_if<WriteJobFields>(&command.fields)) {
    entries_ = write->entries;
    // The entry editor opens once per marked job, in the list's order.
    std::ranges::sort(entries_, {}, &JobEntryFields::slot);
  }
  // The library keeps this address as the callbacks' context, so the object must stay where it is
  // while installed.
  DncSetAutomation(&OnMessageBox, &OnDialog, &OnFileOpen, this);
  // Reads the member, because the parameter `hooks` was moved from above.
  DncSetIdleEvents(static_cast<int>(hooks_.idle_ms), kEveryChange);
}

CommandDriver::~CommandDriver() { DncSetAutomation(nullptr, nullptr, nullptr, nullptr); }

// Defined here rather than in the header because its callers, the three callbacks, are all in this
// file.
template <typename Handler>
std::invoke_result_t<Handler> CommandDriver::Guarded(Handler handler,
                                                     std::invoke_result_t<Handler> otherwise) {
  try {
    return handler();
  } catch (const std::exception& error) {
    Failed(error.what());
  } catch (...) {
    Failed("an unknown error");
  }
  return otherwise;
}

void CommandDriver::Failed(const std::string& what) {
  NoteProblem("the service failed while it answered the library: " + what);
  // The next event then presses Cancel, and later questions get the safe button without a look at
  // the fields.
  cancel_ = true;
}

int CommandDriver::OnMessageBox(void* context, const char* text, unsigned type) {
  auto& driver = *static_cast<CommandDriver*>(context);
  // `text` becomes a std::string inside the lambda, so that a throw from that conversion is caught
  // as well.
  return driver.Guarded([&] { return driver.AnswerBox(text, type); }, host::SafeButton(type));
}

void CommandDriver::OnDialog(void* context, DncWindow* window, int event) {
  auto& driver = *static_cast<CommandDriver*>(context);
  const bool answered = driver.Guarded(
      [&] {
        driver.Event(window, event);
        return true;
      },
      false);
  // A fault in Event may have left the dialog unanswered, so Cancel is pressed now instead of at
  // the next event, unless this window already had it.
  if (!answered && driver.cancelled_.insert(window).second) DncClick(window, DNC_IDCANCEL);
}

// No command chooses a file: the job file chooser's Browse is never pressed.
int CommandDriver::OnFileOpen(void* context, const char*, const char*, char*, int) {
  auto& driver = *static_cast<CommandDriver*>(context);
  return driver.Guarded(
      [&] {
        driver.unanswered_.push_back("a request for a file to open");
        return 0;
      },
      0);
}

int CommandDriver::AnswerBox(const std::string& text, unsigned type) {
  // Comes before the look at `cancel_`: a plain notice is acknowledged even while cancelling and
  // is noted nowhere.
  if (host::IsInformation(type)) return DNC_IDOK;
  if (!cancel_) {
    if (const std::optional<CommandAnswer> answer =
            CommandButton(command_, DncMessageBoxQuestion(), type)) {
      if (!answer->yes) declined_.push_back("the question " + Quoted(text) + " got No from " + answer->given_by);
      return answer->button;
    }
    // Noted only when no cancel was asked for, so questions that come up during a cancel are not
    // reported as unanswered.
    unanswered_.push_back("the question " + Quoted(text));
  }
  return host::SafeButton(type);
}

void CommandDriver::NoteProblem(const std::string& problem) {
  // The first problem stays; later ones often only follow from it.
  if (problem_.empty()) problem_ = problem;
}

// The event hook runs before `cancel_` is tested, so a Cancel made inside the hook takes effect at
// this same event.
void CommandDriver::Event(DncWindow* window, int event) {
  // A change shown is news for the progress alone.
  if (event != DNC_DIALOG_CHANGED && hooks_.on_event) hooks_.on_event();
  if (event == DNC_DIALOG_OPENED) {
    // A later dialog may come with the same pointer, so its visit count and its Cancel mark start
    // afresh.
    visits_[window] = 0;
    cancelled_.erase(window);
  }
  // The service's descriptor tells nothing of the dialog.
  const bool visits = event != DNC_DIALOG_OPENED && event != DNC_DIALOG_DESCRIPTOR;
  // The opening is visit 0 and a descriptor event leaves the count alone: opened, changed,
  // descriptor, changed gives 0, 1, 1, 2.
  const int visit = visits ? ++visits_[window] : visits_[window];
  const bool comm = DncWindowTemplate(window) == DNC_TEMPLATE_COMM;
  if (comm && hooks_.on_step) {
    hooks_.on_step(host::ReadCommView(window));
  }
  // Cancel is pressed once: a transfer's dialog then ends its exchange.
  if (cancel_) {
    if (cancelled_.insert(window).second) DncClick(window, DNC_IDCANCEL);
    return;
  }
  // Stands after the cancel branch, so that a descriptor event can still deliver a Cancel.
  if (event == DNC_DIALOG_DESCRIPTOR) return;
  // A communication dialog is only watched, never answered.
  if (!comm && !Answer(window, visit)) DncClick(window, DNC_IDCANCEL);
}

bool CommandDriver::Answer(DncWindow* window, int visit) {
  const int template_id = DncWindowTemplate(window);
  // Handled before the visit check below, because this dialog may rightly be seen a second time.
  if (template_id == DNC_TEMPLATE_JOB_SCHEDULE) return AnswerSchedule(window, visit);
  if (visit > 0) {
    // Still open after its answer: one of its checks refused a field.
    NoteProblem("the dialog " + Quoted(Title(window)) + " did not take the command's fields");
    return false;
  }
  const CommandFields& fields = command_.fields;
  switch (template_id) {
    case DNC_TEMPLATE_DIRECTORY_VIEW:
      // Read before OK is pressed, since the list and counts come from the open dialog.
      PublishDirectory(window);
      DncClick(window, DNC_IDOK);
      return true;
    case DNC_TEMPLATE_DIRECTORY_SELECT:
      PublishDirectory(window);
      return AnswerSelection(window);
    case DNC_TEMPLATE_PROGRAM_NUMBER:
      if (const auto* remove = std::get_if<DeleteProgramFields>(&fields)) {
        SetNumber(window, DNC_ID_PROGRAM_NUMBER, remove->number);
        DncClick(window, DNC_IDOK);
        return true;
      }
      break;
    case DNC_TEMPLATE_JOB_FILE: {
      const auto* send = std::get_if<SendJobFields>(&fields);
      const auto* write = std::get_if<WriteJobFields>(&fields);
      if (send == nullptr && write == nullptr) break;
      // One dialog serves both sending and writing a job; exactly one of the two pointers is set
      // here.
      SetNumber(window, DNC_ID_JOB_FILE_NUMBER, send != nullptr ? send->job : write->job);
      DncClick(window, DNC_IDOK);
      return true;
    }
    case DNC_TEMPLATE_JOB_ENTRY:
      return AnswerEntry(window);
    case DNC_TEMPLATE_MAIL:
      if (const auto* mail = std::get_if<MailFields>(&fields)) {
        SetText(window, DNC_ID_MAIL_FROM, mail->from);
        SetText(window, DNC_ID_MAIL_TO, mail->to);
        SetText(window, DNC_ID_MAIL_SUBJECT, mail->subject);
        SetText(window, DNC_ID_MAIL_MESSAGE, host::WithLineBreaks(mail->message));
        DncClick(window, DNC_IDOK);
        return true;
      }
      break;
    default:
      break;
  }
  // Reached by a template without a case and by a known one whose fields the command does not
  // hold.
  unanswered_.push_back("the dialog " + Quoted(Title(window)));
  return false;
}

bool CommandDriver::AnswerSelection(DncWindow* window) {
  // Kept in the list's order, so that an index into `names` is also the line number to select.
  std::vector<std::string> names;
  for (const std::string& line : Lines(window, DNC_ID_PROGRAM_LIST)) {
    names.push_back(host::LineProgramName(line));
  }
  host::Selection selection;
  const auto* compare = std::get_if<CompareFields>(&command_.fields);
  if (const auto* receive = std::get_if<ReceiveProgramsFields>(&command_.fields)) {
    selection.all = receive->all;
    selection.names = receive->programs;
  } else if (const auto* remove = std::get_if<DeleteProgramsFields>(&command_.fields)) {
    selection.names = remove->programs;
  } else if (compare != nullptr) {
    // What the controller lacks is compared as missing there, not refused.
    selection.all = compare->all;
    // Splits the wanted programs: with A and B listed, a compare of B and C selects B and puts C
    // into `absent_`.
    for (const std::string& program : compare->programs) {
      const bool listed =
          std::ranges::any_of(names, [&](const std::string& name) { return SameProgramName(name, program); });
      (listed ? selection.names : absent_).push_back(program);
    }
  } else {
    unanswered_.push_back("the dialog " + Quoted(Title(window)));
    return false;
  }
  std::string why;
  const std::optional<std::vector<int>> lines = host::ResolveSelection(selection, names, why);
  if (!lines) {
    NoteProblem(why);
    return false;
  }
  // Nothing is left to fetch, which is a result and no problem: the flag is set, and the false
  // return makes Event press Cancel.
  if (compare != nullptr && lines->empty()) {
    nothing_to_receive_ = true;
    return false;
  }
  for (const int line : *lines) DncSelectLine(window, DNC_ID_PROGRAM_LIST, line);
  DncClick(window, DNC_IDOK);
  return true;
}

// A received schedule is saved at once; a schedule to write gets its jobs
// marked and edited, then is saved.
bool CommandDriver::AnswerSchedule(DncWindow* window, int visit) {
  const auto* write = std::get_if<WriteJobFields>(&command_.fields);
  // Without entries the schedule is saved at visit 0. With entries, visit 0 marks and edits the
  // jobs and visit 1 saves; a later visit means that the save was refused.
  const int save_visit = write != nullptr && !write->entries.empty() ? 1 : 0;
  if (visit == save_visit) {
    DncClick(window, DNC_IDOK);
    return true;
  }
  if (visit > save_visit) {
    NoteProblem("the dialog " + Quoted(Title(window)) + " did not take the command's fields");
    return false;
  }
  for (const JobEntryFields& entry : entries_) {
    if (DncIsLineSelected(window, DNC_ID_SCHEDULE_JOBS, entry.slot - 1) != 1) {
      DncSelectLine(window, DNC_ID_SCHEDULE_JOBS, entry.slot - 1);
    }
  }
  // Pressed only after every slot is marked, because AnswerEntry removes entries as the editors
  // open.
  DncClick(window, DNC_ID_SCHEDULE_EDIT_JOBS);
  return true;
}

bool CommandDriver::AnswerEntry(DncWindow* window) {
  if (entries_.empty()) {
    unanswered_.push_back("the dialog " + Quoted(Title(window)));
    return false;
  }
  // Copied before the erase, which would leave a reference to the front showing another entry. The
  // slot is not typed: the sorted order alone pairs entry and editor, so slots given as 7, 2 are
  // served as 2, 7.
  const JobEntryFields entry = entries_.front();
  entries_.erase(entries_.begin());
  SetNumber(window, DNC_ID_ENTRY_PROGRAM, entry.program);
  SetNumber(window, DNC_ID_ENTRY_PRIORITY, entry.priority);
  SetNumber(window, DNC_ID_ENTRY_SHEETS_REQUIRED, entry.sheets);
  SetNumber(window, DNC_ID_ENTRY_HOURS, entry.hours);
  SetNumber(window, DNC_ID_ENTRY_MINUTES, entry.minutes);
  SetNumber(window, DNC_ID_ENTRY_SECONDS, entry.seconds);
  // The Stop list's lines are N and Y.
  DncSelectLine(window, DNC_ID_ENTRY_STOP, entry.stop ? 1 : 0);
  DncClick(window, DNC_IDOK);
  return true;
}

void CommandDriver::PublishDirectory(DncWindow* window) {
  // Without a listener the dialog is not read at all.
  if (!hooks_.on_directory) return;
  DirectoryEvent directory;
  for (const std::string& line : Lines(window, DNC_ID_PROGRAM_LIST)) {
    directory.programs.push_back(ProgramOfLine(line));
  }
  directory.count = Number(Text(window, DNC_ID_PROGRAM_COUNT));
  directory.remaining = Number(Text(window, DNC_ID_PROGRAMS_REMAINING));
  directory.memory = Number(Text(window, DNC_ID_MEMORY_REMAINING));
  directory.memory_feet = Number(Text(window, DNC_ID_MEMORY_FEET));
  directory.received = NowUtc();
  hooks_.on_directory(directory);
}

}  // namespace tessaly::service
