/*
 * Drives the library's dialogs from a console: it prints what a box or dialog shows and answers it
 * from the script or the person at the terminal. The constructor registers static callbacks with
 * this object as their context, and they forward to the member functions. A dialog comes in
 * through Opened and, while it stays open, through Idle; both either watch progress or go to
 * AnswerDialog, which carries out answers through Apply. Where nobody can answer or a scripted
 * answer does not fit, the box gets the button of SafeButton, a dialog or file request is
 * cancelled, and the report is told.
 */
#include "console_driver.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console_text.h"
#include "local_paths.h"
#include "stop_signal.h"
#include "terminal.h"
#include "window_text.h"
#include "tessalydnc_ids.h"

namespace tessaly::host {

namespace {

const std::string kIndent = "   ";
// No idle events: a change of what a dialog shows wakes the driver, and so
// does a stop signal, through its descriptor in the library's wait.
constexpr int kNoIdleEvents = 0;
constexpr int kEveryChange = 0;

void SayIndented(const std::string& line) { Say(kIndent + line); }

// Joins the parts with two blanks; an empty part adds nothing, so it leaves no gap in the line.
void Append(std::string& line, const std::string& part) {
  if (part.empty()) return;
  if (!line.empty()) line += "  ";
  line += part;
}

// The program number dialog takes 0 to 9999 in at most four characters.
constexpr int kLargestProgramNumber = 9999;

// The size at the end of a directory list line ("name\tnumber\tcomment\tsize").
std::optional<std::int64_t> LineSize(const std::string& line) {
  // For a line without a tab rfind gives npos, and npos + 1 wraps to 0, so the whole line is tried
  // as the number.
  return WholeNumber(line.substr(line.rfind('\t') + 1));
}

std::string FloppyProgress(DncWindow* window) {
  std::string line = Trim(Text(window, DNC_ID_FLOPPY_STATUS));
  Append(line, Arrow(Trim(Text(window, DNC_ID_FLOPPY_SOURCE)), Trim(Text(window, DNC_ID_FLOPPY_TARGET))));
  return Printable(line);
}

// A dialog that runs a copy or a transfer wants no answers, only watching.
bool ShowsProgressOnly(DncWindow* window) {
  const int template_id = DncWindowTemplate(window);
  // This dialog first asks for files and later copies them in the same window; a transfer status
  // that is no longer empty marks the change.
  if (template_id == DNC_TEMPLATE_FROM_FLOPPY) return !Text(window, DNC_ID_FLOPPY_TRANSFER_STATUS).empty();
  return template_id == DNC_TEMPLATE_COMM || template_id == DNC_TEMPLATE_TO_FLOPPY;
}

// The line of a floppy copy's progress.
std::string CopyProgress(DncWindow* window) {
  if (DncWindowTemplate(window) == DNC_TEMPLATE_TO_FLOPPY) return FloppyProgress(window);
  const std::string status = Text(window, DNC_ID_FLOPPY_TRANSFER_STATUS);
  // Keeps the first line of the status; without a line break find gives npos and substr keeps it
  // all.
  return Printable(status.substr(0, status.find('\n')));
}

// The list that select= marks in a dialog; 0 when it has none.
int SelectionList(int template_id) {
  if (template_id == DNC_TEMPLATE_DIRECTORY_SELECT) return DNC_ID_PROGRAM_LIST;
  if (template_id == DNC_TEMPLATE_FROM_FLOPPY) return DNC_ID_FLOPPY_FILES;
  return 0;
}

// The text is a view, so it must refer to something that outlives the call, as the string literals
// in DialogPrompt do.
struct PromptFor {
  Prompt kind;
  std::string_view text;
};

// The kind goes to the answer source along with the text and decides which shortcuts a person may
// type, so the two must fit: a bare number, for instance, belongs to kNumber.
PromptFor DialogPrompt(int template_id) {
  switch (template_id) {
    case DNC_TEMPLATE_PROGRAM_NUMBER: return {Prompt::kNumber, "program number (0-9999), or cancel > "};
    case DNC_TEMPLATE_DIRECTORY_SELECT:
      return {Prompt::kSelect, "lines to mark (e.g. 0,2 or O0042 or all), or cancel > "};
    case DNC_TEMPLATE_SETUP_EDITOR: return {Prompt::kDialog, "FIELD=TEXT, save, or cancel > "};
    case DNC_TEMPLATE_MAIL:
      return {Prompt::kDialog,
              "from=, to=, subject=, message= (\\n for a line break), send, or cancel > "};
    case DNC_TEMPLATE_FROM_FLOPPY:
      return {Prompt::kSelect,
              "drive=A or B, files to copy (e.g. 0,2 or O0042 or all), or cancel > "};
    case DNC_TEMPLATE_JOB_FILE: return {Prompt::kJob, "job schedule file number (0-9999), or cancel > "};
    case DNC_TEMPLATE_JOB_SCHEDULE: return {Prompt::kJobs, "jobs to edit (e.g. 1,3), save, or cancel > "};
    case DNC_TEMPLATE_JOB_ENTRY: return {Prompt::kDialog, "FIELD=TEXT, ok, or cancel > "};
    default: return {Prompt::kDialog, "ID=TEXT, ok, or cancel > "};
  }
}

std::string Lower(std::string text) {
  // tolower is defined only for unsigned char values and EOF, so a negative char has to be
  // converted first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A list item as typed: without case, and the colon of a drive optional.
std::string ItemKey(std::string text) {
  if (!text.empty() && text.back() == ':') text.pop_back();
  return Lower(text);
}

std::string_view ButtonName(int button) {
  switch (button) {
    case DNC_IDOK: return "ok";
    case DNC_IDYES: return "yes";
    case DNC_IDNO: return "no";
    default: return "cancel";
  }
}

// Tells whether an answer picks an item of a list. A control found only by its id has an empty
// name and counts as a list when its item count is not negative. ApplyField makes the same test,
// and the two must agree, or AnswerDialog would go on before the dialog has taken the pick.
bool IsChoice(DncWindow* window, const Answer& answer) {
  if (answer.kind != AnswerKind::kSetField) return false;
  const std::optional<FieldSpec> field =
      FindFieldIn(FieldsOf(DncWindowTemplate(window)), answer.field);
  return field && (field->kind == FieldKind::kChoice ||
                   (field->name.empty() && DncItemCount(window, field->id) >= 0));
}

// "[3] " before a list line, as the selection answers count them.
std::string LineNumber(std::size_t line) {
  std::string number = "[";
  number += std::to_string(line);
  return number + "] ";
}

// Quotes the answer as a script would write it and adds the reason, which has to read on from the
// quoted text.
std::string Problem(const Answer& answer, const std::string& why) {
  return "\"" + Printable(Describe(answer)) + "\" " + why;
}

}  // namespace

// The library keeps this object's address as the context of its callbacks, so the object must stay
// where it is until the destructor has run.
ConsoleDriver::ConsoleDriver(AnswerSource& answers, ExitReport& report, Setup setup)
    : answers_(answers),
      report_(report),
      error_details_(std::move(setup.error_details)),
      progress_(setup.progress,
                [this, measure_of = std::move(setup.measure_of)](const CommView& view) {
                  // Without a measure_of in the setup each view gets an empty StepMeasure.
                  return measure_of ? measure_of(view, *this) : StepMeasure{};
                }) {
  DncSetAutomation(&OnMessageBox, &OnDialog, &OnFileOpen, this);
  DncSetIdleEvents(kNoIdleEvents, kEveryChange);
  DncAddWaitDescriptor(StopDescriptor());
}

// Knows the sizes that ShowDirectory has met so far; a name with no size in a list shown yet gives
// nothing.
std::optional<std::int64_t> ConsoleDriver::ListedSize(const std::string& name) const {
  const auto found = listed_sizes_.find(name);
  if (found == listed_sizes_.end()) return std::nullopt;
  return found->second;
}

// Marks the progress as failed, then asks the setup's callback for details, if there is one. The
// console gets the details in printable form, the report as they came.
void ConsoleDriver::NoteError(const LibraryMessage& message) {
  progress_.Fail();
  const std::vector<std::string> details =
      error_details_ ? error_details_(message, *this) : std::vector<std::string>{};
  for (const std::string& detail : details) SayIndented("  " + Printable(detail));
  report_.Error(message.text, details);
}

ConsoleDriver::~ConsoleDriver() {
  // Undoes the constructor: the library must not call back into an object that is gone.
  DncRemoveWaitDescriptor(StopDescriptor());
  DncSetAutomation(nullptr, nullptr, nullptr, nullptr);
}

int ConsoleDriver::OnMessageBox(void* context, const char* text, unsigned type) {
  return static_cast<ConsoleDriver*>(context)->AnswerMessageBox(text, type);
}

void ConsoleDriver::OnDialog(void* context, DncWindow* window, int event) {
  auto* driver = static_cast<ConsoleDriver*>(context);
  // The descriptor only wakes the library's wait; whether to cancel is decided from StopSignal,
  // which Idle looks at next.
  if (event == DNC_DIALOG_DESCRIPTOR) ClearStopDescriptor();
  if (event == DNC_DIALOG_OPENED) {
    driver->Opened(window);
  } else {
    // Each event other than the opening lands here, a change of the dialog as well as a stop
    // signal.
    driver->Idle(window);
  }
}

int ConsoleDriver::OnFileOpen(void* context, const char* directory, const char* pattern,
                              char* out, int size) {
  return static_cast<ConsoleDriver*>(context)->AnswerFileOpen(directory, pattern, out, size);
}

// Prints the box, notes an error, and returns the button to press. A script has one try; a person
// is asked again until an answer names a button this box has.
int ConsoleDriver::AnswerMessageBox(const std::string& text, unsigned type) {
  const std::vector<std::string> lines = PrintableLines(text);
  const bool question = !IsInformation(type);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first line carries "? " for a question or "! " for a notice; the lines after it get two
    // blanks, so the text stays aligned.
    SayIndented((i == 0 ? (question ? "? " : "! ") : "  ") + lines[i]);
  }
  // The library recorded the box before it asked.
  const int shown = DncResultMessageCount() - 1;
  // Done ahead of the returns below, so that an error counts even when its box has only an OK
  // button or the run was interrupted.
  if (IsErrorShown(shown)) NoteError({DncResultMessageCode(shown), text});
  if (!question) return DNC_IDOK;
  // Tested before Next is called, so an interrupted run neither uses up a scripted answer nor
  // waits at the prompt.
  if (StopSignal() != 0) {
    SayIndented("  -> " + std::string(ButtonName(SafeButton(type))) + " (interrupted)");
    return SafeButton(type);
  }
  const std::string prompt = kIndent + "  [" + std::string(ButtonChoices(type)) + "] > ";
  while (true) {
    const AnswerBatch batch = answers_.Next(Prompt::kMessageBox, prompt);
    if (batch.origin == Origin::kNobody) {
      SayIndented("  -> " + std::string(ButtonName(SafeButton(type))) + " (nobody to ask)");
      report_.Unanswered();
      return SafeButton(type);
    }
    // One answer settles a box, so only the first of a typed line counts. This relies on Next
    // giving at least one answer whenever the origin is not kNobody.
    const Answer& answer = batch.answers.front();
    if (const std::optional<int> button = ButtonFor(answer, type)) {
      if (batch.origin == Origin::kScript) SayIndented("  -> " + Printable(Describe(answer)));
      return *button;
    }
    const std::string problem =
        Problem(answer, "does not answer a " + std::string(ButtonChoices(type)) + " question");
    // Going round again would take the script's next answer, which was written for a later
    // question, so a misfit ends the box here.
    if (batch.origin == Origin::kScript) {
      SayIndented("  -> " + problem + "; answering " + std::string(ButtonName(SafeButton(type))));
      report_.Unanswered();
      return SafeButton(type);
    }
    SayIndented("  " + problem);
  }
}

// After Ctrl-C or SIGTERM every dialog is cancelled, as a person would: a
// transfer under way ends with DLE EOT and leaves no cut file.
bool ConsoleDriver::CancelWhenInterrupted(DncWindow* window) {
  if (StopSignal() == 0) return false;
  // The click below is repeated at each event until the dialog is gone, but the line is said once
  // for each window, which is what cancelled_ remembers.
  if (!cancelled_.contains(window)) SayIndented("interrupted: Cancel");
  cancelled_.insert(window);
  progress_.Fail();  // a cancelled transfer did not complete
  DncClick(window, DNC_IDCANCEL);
  return true;
}

void ConsoleDriver::Opened(DncWindow* window) {
  const int template_id = DncWindowTemplate(window);
  Say(kIndent + "-- " + Printable(Title(window)));
  progress_.Close();
  // Forgotten so that the new dialog's first progress line is printed even when it equals the last
  // one of the dialog before.
  floppy_shown_.clear();
  // A new dialog may get the address of an earlier one, whose entry would then suppress the line
  // about the interruption.
  cancelled_.erase(window);
  // Comes before the contents are shown or answers are asked for, so an interrupted run goes
  // through further dialogs without using the script.
  if (CancelWhenInterrupted(window)) return;
  if (ShowsProgressOnly(window)) {
    ShowProgress(window);
    return;
  }
  if (template_id == DNC_TEMPLATE_DIRECTORY_VIEW || template_id == DNC_TEMPLATE_DIRECTORY_SELECT) ShowDirectory(window);
  if (template_id == DNC_TEMPLATE_JOB_FILE) ShowComplaint(window);
  if (template_id == DNC_TEMPLATE_JOB_SCHEDULE) ShowSchedule(window);
  // This dialog only displays the list, so it is closed with OK and takes no answer from the
  // script.
  if (template_id == DNC_TEMPLATE_DIRECTORY_VIEW) {
    DncClick(window, DNC_IDOK);
    return;
  }
  if (template_id == DNC_TEMPLATE_MAIL) {
    SayIndented("Date : " + Printable(Text(window, DNC_ID_MAIL_DATE)) +
                "    Time : " + Printable(Text(window, DNC_ID_MAIL_TIME)));
  }
  AnswerDialog(window);
}

void ConsoleDriver::Idle(DncWindow* window) {
  if (CancelWhenInterrupted(window)) return;
  const int template_id = DncWindowTemplate(window);
  // Tested at each event, since the dialog that copies from a floppy turns from asking to copying
  // while it is open.
  if (ShowsProgressOnly(window)) {
    ShowProgress(window);
  } else if (template_id == DNC_TEMPLATE_DIRECTORY_VIEW) {
    DncClick(window, DNC_IDOK);
  } else {
    if (template_id == DNC_TEMPLATE_JOB_SCHEDULE) ShowSchedule(window);
    // Still open after the last answer (a check failed, nothing was
    // marked...): it needs another.
    AnswerDialog(window);
  }
}

// Handles both kinds of progress: a communication dialog goes through a CommView to the progress
// display, a floppy copy is printed as a plain line.
void ConsoleDriver::ShowProgress(DncWindow* window) {
  if (DncWindowTemplate(window) == DNC_TEMPLATE_COMM) {
    const CommView view = ReadCommView(window);
    NoteProgram(view.file);
    NoteProgram(view.cnc);
    NoteSend(view);
    progress_.Update(view);
    return;
  }
  const std::string line = CopyProgress(window);
  // Events also come for changes that do not touch this line, so it is printed only when it
  // differs from the last one.
  if (line.empty() || line == floppy_shown_) return;
  floppy_shown_ = line;
  SayIndented(line);
}

void ConsoleDriver::NoteProgram(const std::string& name) {
  if (name.empty()) return;
  programs_.insert(name);
  // Called for repeats too, at each progress event that carries the name, so the receiver must
  // cope with the same name many times.
  if (on_program_) on_program_(name);
}

// Records which transfers have been seen, judged by the dialog alone. Program and setup use
// different signs: the program counts once its link status is completed, the setup as soon as its
// own name appears.
void ConsoleDriver::NoteSend(const CommView& view) {
  if (view.step_code == DNC_STEP_SENDING_PROGRAM) {
    // Kept for the comparison below, which needs the program's name after the step has changed.
    program_cnc_ = view.cnc;
    if (view.status_code == DNC_LINK_COMPLETED) program_sent_ = true;
  }
  // The setup data go under a name of their own; until it is shown, the
  // step still shows the program's.
  if (view.step_code == DNC_STEP_SENDING_SETUP && !view.cnc.empty() && view.cnc != program_cnc_) {
    setup_sent_ = true;
  }
}

void ConsoleDriver::ShowDirectory(DncWindow* window) {
  for (const int id : {DNC_ID_INSTRUCTION_1, DNC_ID_INSTRUCTION_2}) {
    const std::string instruction = Text(window, id);
    if (!instruction.empty()) SayIndented(Printable(instruction));
  }
  const std::vector<std::string> lines = Lines(window, DNC_ID_PROGRAM_LIST);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SayIndented(LineNumber(i) + DirectoryColumns(lines[i]));
    if (const std::optional<std::int64_t> size = LineSize(lines[i])) {
      // A name listed again takes the newer size; a line that ends in no number leaves an earlier
      // entry as it was.
      listed_sizes_[LineProgramName(lines[i])] = *size;
    }
  }
  SayIndented("No. of programs : " + Printable(Text(window, DNC_ID_PROGRAM_COUNT)) +
              "    No. of programs remaining : " + Printable(Text(window, DNC_ID_PROGRAMS_REMAINING)));
  SayIndented("Memory remaining : " + Printable(Trim(Text(window, DNC_ID_MEMORY_REMAINING))) +
              "    Memory remaining in feet : " + Printable(Text(window, DNC_ID_MEMORY_FEET)));
}

void ConsoleDriver::ShowFloppyFiles(DncWindow* window) {
  SayIndented("Drive : " + Printable(Text(window, DNC_ID_FLOPPY_DRIVE)));
  const std::vector<std::string> lines = Lines(window, DNC_ID_FLOPPY_FILES);
  if (lines.empty()) SayIndented("(no VELDA II files)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SayIndented(LineNumber(i) + Printable(lines[i]));
  }
}

void ConsoleDriver::ShowComplaint(DncWindow* window) {
  const std::string complaint = Text(window, DNC_ID_JOB_FILE_COMPLAINT);
  if (!complaint.empty()) SayIndented(Printable(complaint));
}

// The jobs as numbered lines, shown again only when they changed.
void ConsoleDriver::ShowSchedule(DncWindow* window) {
  std::string shown;
  const std::vector<std::string> lines = Lines(window, DNC_ID_SCHEDULE_JOBS);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Jobs count from 1, unlike the lines of the other lists. One-digit numbers get a blank, so
    // that "[ 9] " lines up with "[10] ".
    const std::string job = std::to_string(i + 1);
    shown += job.size() < 2 ? "[ " : "[";
    shown += job + "] " + Printable(ScheduleColumns(lines[i])) + "\n";
  }
  shown += "Remaining Sheets Required : " + Printable(Text(window, DNC_ID_SCHEDULE_REMAINING_SHEETS)) +
           "    Edit Date : " + Printable(Text(window, DNC_ID_SCHEDULE_EDIT_DATE)) +
           "    Current Date : " + Printable(Text(window, DNC_ID_SCHEDULE_CURRENT_DATE)) + "\n";
  // Each window has its own last text, and a window not met before starts with an empty one. The
  // new text is never empty, because the summary line is always in it, so a first showing is
  // always printed.
  std::string& last = schedule_shown_[window];
  if (shown == last) return;
  last = shown;
  for (std::size_t start = 0; start < shown.size();) {
    // Each line in the text ends with a line break, the last one included, so find succeeds every
    // time. For "a\nb\n" start goes 0, 2, 4 and the loop ends at the size.
    const std::size_t end = shown.find('\n', start);
    SayIndented(shown.substr(start, end - start));
    start = end + 1;
  }
}

// Lists the dialog's fields under the names an answer can use, with their present values, so a
// person can see what to type.
void ConsoleDriver::ShowFields(DncWindow* window) {
  const int template_id = DncWindowTemplate(window);
  if (template_id == DNC_TEMPLATE_SETUP_EDITOR) {
    SayIndented("Program Name : " + Printable(Text(window, DNC_ID_SETUP_PROGRAM)));
  }
  for (const FieldSpec& field : FieldsOf(template_id)) {
    std::string value = field.kind == FieldKind::kCheck
                            ? (DncIsChecked(window, field.id) == 1 ? "on" : "off")
                            : Printable(Text(window, field.id));
    // The items are listed beside the current one, because ApplyField refuses a value that is not
    // among them.
    if (field.kind == FieldKind::kChoice) {
      std::string choices;
      for (const std::string& line : Lines(window, field.id)) {
        choices += (choices.empty() ? "" : ", ") + Printable(line);
      }
      value += "   (" + choices + ")";
    }
    SayIndented("  " + std::string(field.name) + " = " + value);
  }
}

// Works through answers until one ends the dialog's turn: a final answer, a choice from a list, or
// a cancel. Setting a text field or check box keeps the loop going. If the dialog is still open
// after the return, Idle calls this again.
void ConsoleDriver::AnswerDialog(DncWindow* window) {
  const int template_id = DncWindowTemplate(window);
  const PromptFor prompt = DialogPrompt(template_id);
  // Asked before Next, as the list of fields helps only a person; with script answers left it is
  // not printed.
  if (!FieldsOf(template_id).empty() && answers_.WillAskPerson()) ShowFields(window);
  if (template_id == DNC_TEMPLATE_FROM_FLOPPY) ShowFloppyFiles(window);
  while (true) {
    const AnswerBatch batch = answers_.Next(prompt.kind, kIndent + std::string(prompt.text));
    if (batch.origin == Origin::kNobody) {
      SayIndented("-> cancel (nobody to ask)");
      report_.Unanswered();
      DncClick(window, DNC_IDCANCEL);
      return;
    }
    for (const Answer& answer : batch.answers) {
      const std::string problem = Apply(window, answer);
      if (problem.empty()) {
        if (batch.origin == Origin::kScript) SayIndented("-> " + Printable(Describe(answer)));
        // A choice can change what the dialog shows (the files of another
        // drive): the dialog takes it before the next answer.
        if (IsFinal(answer) || IsChoice(window, answer)) return;
        continue;
      }
      // A script cannot correct itself, and its later answers may build on this one, so the dialog
      // is cancelled instead of being accepted half filled.
      if (batch.origin == Origin::kScript) {
        SayIndented("-> " + problem + "; cancelling");
        report_.Unanswered();
        DncClick(window, DNC_IDCANCEL);
        return;
      }
      SayIndented(problem);
      // Drops the rest of the typed line and asks again; the answers before the refused one stay
      // in effect.
      break;
    }
  }
}

// Carries out one answer and returns an empty string, or returns why it was refused. A refusal
// leaves the dialog as it was, so the caller can ask again or cancel.
std::string ConsoleDriver::Apply(DncWindow* window, const Answer& answer) {
  const int template_id = DncWindowTemplate(window);
  switch (answer.kind) {
    case AnswerKind::kOk:
      DncClick(window, DNC_IDOK);
      return {};
    case AnswerKind::kCancel:
      DncClick(window, DNC_IDCANCEL);
      return {};
    case AnswerKind::kNumber:
      if (template_id != DNC_TEMPLATE_PROGRAM_NUMBER) return Problem(answer, "fits only the number dialog");
      return ApplyNumber(window, answer);
    case AnswerKind::kSelect:
      return ApplySelection(window, answer);
    case AnswerKind::kJob:
      if (template_id != DNC_TEMPLATE_JOB_FILE) return Problem(answer, "fits only the job file chooser");
      return ApplyNumber(window, answer);
    case AnswerKind::kJobs:
      return ApplyJobs(window, answer);
    case AnswerKind::kSetField:
      return ApplyField(window, answer);
    default:
      // Yes, no and a file path end here, since they answer a message box or a file request.
      return Problem(answer, "does not fit a dialog");
  }
}

// Sets one control and leaves the dialog open. The field may be given by its name in this dialog's
// table or by a control id.
std::string ConsoleDriver::ApplyField(DncWindow* window, const Answer& answer) {
  const std::optional<FieldSpec> field =
      FindFieldIn(FieldsOf(DncWindowTemplate(window)), answer.field);
  if (!field) return Problem(answer, "names no field of this dialog");
  const bool is_named = !field->name.empty();
  // A control known only by its id takes an item when it is a list.
  const bool is_list = !is_named && DncItemCount(window, field->id) >= 0;
  // A bare id outside the table comes back with the kind of a text field; the item count corrects
  // that for a list before the kind is acted on.
  switch (is_list ? FieldKind::kChoice : field->kind) {
    case FieldKind::kText:
    case FieldKind::kLines: {
      // Typed whole or not at all: a field that takes fewer characters gets
      // its text back.
      const std::string text =
          field->kind == FieldKind::kLines ? WithLineBreaks(answer.value) : answer.value;
      const std::string before = Text(window, field->id);
      const int accepted = DncSetItemText(window, field->id, text.c_str());
      if (accepted < 0) return Problem(answer, "names no field of this dialog");
      // If the field takes 10 characters of a text of 12, accepted is 10, the old text goes back
      // and the message names 10. In a kLines field a line break counts as two, since the text
      // already holds CR LF.
      if (static_cast<std::size_t>(accepted) < text.size()) {
        DncSetItemText(window, field->id, before.c_str());
        return Problem(answer, "is longer than the field (" + std::to_string(accepted) +
                                   " characters)");
      }
      return {};
    }
    case FieldKind::kChoice: {
      const std::vector<std::string> lines = Lines(window, field->id);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Both sides go through ItemKey, so "b" finds the item "B:"; if two items have the same
        // key, the first is taken.
        if (ItemKey(lines[i]) == ItemKey(answer.value)) {
          DncSelectLine(window, field->id, static_cast<int>(i));
          return {};
        }
      }
      return Problem(answer, "is not one of the list's items");
    }
    case FieldKind::kCheck:
      // A box already in the wanted state is left alone, because a click would turn it over.
      if (ParseSwitch(answer.value) != (DncIsChecked(window, field->id) == 1)) {
        DncClick(window, field->id);
      }
      return {};
  }
  return {};
}

// The program number dialog and the job file chooser take 0 to 9999 in at
// most four characters; anything else is refused, never typed cut short.
std::string ConsoleDriver::ApplyNumber(DncWindow* window, const Answer& answer) {
  const std::string& digits = answer.value;
  // The order of the tests matters: stoi runs only on one to four digits, so it can neither throw
  // nor overflow. "42" and "0042" pass; "", "-1" and "12345" do not.
  const bool in_range = !digits.empty() && digits.size() <= 4 &&
                        digits.find_first_not_of("0123456789") == std::string::npos &&
                        std::stoi(digits) <= kLargestProgramNumber;
  const bool job = answer.kind == AnswerKind::kJob;
  if (!in_range) {
    return Problem(answer, std::string("is not a ") + (job ? "job schedule" : "program") +
                               " number from 0 to 9999");
  }
  // The letter, four digits and the closing NUL take six bytes, so the range check above is what
  // makes eight enough.
  char name[8];
  // The name is noted with its letter and leading zeros, 42 as "O0042" or "J0042", while the
  // dialog gets the digits as they were given.
  std::snprintf(name, sizeof name, job ? "J%04d" : "O%04d", std::stoi(digits));
  NoteProgram(name);
  const int field = job ? static_cast<int>(DNC_ID_JOB_FILE_NUMBER) : DNC_ID_PROGRAM_NUMBER;
  DncSetItemText(window, field, digits.c_str());
  DncClick(window, DNC_IDOK);
  return {};
}

std::string ConsoleDriver::ApplyJobs(DncWindow* window, const Answer& answer) {
  if (DncWindowTemplate(window) != DNC_TEMPLATE_JOB_SCHEDULE) {
    return Problem(answer, "fits only the job schedule editor");
  }
  const std::optional<std::vector<int>> jobs = ParseJobList(answer.value);
  for (const int job : jobs.value_or(std::vector<int>{})) {
    DncSelectLine(window, DNC_ID_SCHEDULE_JOBS, job - 1);
  }
  DncClick(window, DNC_ID_SCHEDULE_EDIT_JOBS);
  return {};
}

// Marks lines in whichever list the dialog has and presses OK. SelectionList gives 0 for a dialog
// without one, which refuses the answer.
std::string ConsoleDriver::ApplySelection(DncWindow* window, const Answer& answer) {
  const int list = SelectionList(DncWindowTemplate(window));
  if (list == 0) return Problem(answer, "fits only a list of programs to pick");
  std::vector<std::string> names;
  // Holds one name for each list line in the same order, so a resolved line number serves as an
  // index into both.
  for (const std::string& line : Lines(window, list)) names.push_back(LineProgramName(line));
  std::string why;
  // The whole selection is resolved before the first line is marked, so one bad name or number
  // leaves nothing marked.
  const std::optional<std::vector<int>> lines =
      ResolveSelection(*ParseSelection(answer.value), names, why);
  if (!lines) return Problem(answer, "does not fit: " + Printable(why));
  for (const int line : *lines) {
    DncSelectLine(window, list, line);
    NoteProgram(names[static_cast<std::size_t>(line)]);
  }
  DncClick(window, DNC_IDOK);
  return {};
}

// Returns 1 with the chosen path in out, or 0 for a cancel, in which case out is not written.
int ConsoleDriver::AnswerFileOpen(const std::string& directory, const std::string& pattern,
                                  char* out, int size) {
  SayIndented("-- Open a file: " + Printable(directory) + Printable(pattern));
  for (const std::string& name : ListMatching(directory, pattern)) {
    SayIndented("   " + Printable(name));
  }
  while (true) {
    const AnswerBatch batch = answers_.Next(Prompt::kFile, kIndent + "path, or cancel > ");
    if (batch.origin == Origin::kNobody) {
      SayIndented("-> cancel (nobody to ask)");
      report_.Unanswered();
      return 0;
    }
    const Answer& answer = batch.answers.front();
    std::string problem;
    // Looked at before the kind test below, which would otherwise refuse a cancel as choosing no
    // file.
    if (answer.kind == AnswerKind::kCancel) {
      if (batch.origin == Origin::kScript) SayIndented("-> cancel");
      return 0;
    }
    if (answer.kind != AnswerKind::kFile) {
      problem = Problem(answer, "does not choose a file");
    } else if (answer.value.size() >= static_cast<std::size_t>(size)) {
      problem = Problem(answer, "is longer than the library takes");
    } else {
      // The extra byte is the closing NUL. The length test above leaves room for it: of 260 bytes
      // a path may use 259.
      std::memcpy(out, answer.value.c_str(), answer.value.size() + 1);
      if (batch.origin == Origin::kScript) SayIndented("-> " + Printable(Describe(answer)));
      return 1;
    }
    // As with the dialogs, a scripted answer that does not fit ends the request, while a person
    // sees the problem and is asked again.
    if (batch.origin == Origin::kScript) {
      SayIndented("-> " + problem + "; cancelling");
      report_.Unanswered();
      return 0;
    }
    SayIndented(problem);
  }
}

}  // namespace tessaly::host
