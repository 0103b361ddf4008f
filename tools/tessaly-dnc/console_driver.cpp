/*
 * Turns the library's dialogs into terminal lines, and scripted or typed answers into clicks and
 * text. The library calls three static functions with the driver as context; a dialog is printed
 * and answered when it opens, and later events report progress or ask again. Answers arrive in
 * batches whose origin decides what a misfit does: a person is asked again, a script's dialog is
 * cancelled, and a script's message box gets the safe button. Two containers keyed by window
 * remember what was shown and which dialogs were told of an interruption; opening a window clears
 * its entries.
 */
#include "console_driver.h"

#include <array>
#include <cctype>
#include <cstring>

#include "console_text.h"
#include "platform/dos_file.h"
#include "platform/stop_signal.h"
#include "buttons.h"
#include "terminal.h"

namespace tessaly::host {

namespace {

// These are compared with what DncWindowTemplate returns, so they must agree with the library's
// numbers. A template without a case in DialogPrompt gets the general prompt that takes control
// ids.
constexpr int kCommTemplate = 130;
constexpr int kProgNumTemplate = 131;
constexpr int kDirViewTemplate = 132;
constexpr int kDirSelectTemplate = 133;
constexpr int kSetupEditorTemplate = 137;
constexpr int kMailTemplate = 140;
constexpr int kToFloppyTemplate = 141;
constexpr int kFromFloppyTemplate = 142;
constexpr int kJobFileTemplate = 148;
constexpr int kJobScheduleTemplate = 149;
constexpr int kJobEntryTemplate = 150;

// Communication dialog controls.
constexpr int kIdCaption = 1001;
constexpr int kIdLinkStatus = 1002;
constexpr int kIdCounterLabel = 1003;
constexpr int kIdFileName = 1004;
constexpr int kIdCncName = 1005;
constexpr int kIdReply = 1006;
constexpr int kIdCounter = 1007;
// Program number dialog.
constexpr int kIdNumber = 1010;
// Directory dialogs.
constexpr int kIdList = 1012;
constexpr int kIdProgramCount = 1013;
constexpr int kIdProgramsRemaining = 1014;
constexpr int kIdMemoryRemaining = 1015;
constexpr int kIdMemoryFeet = 1016;
constexpr int kIdInstruction = 1017;
constexpr int kIdInstruction2 = 1018;
// Setup editor.
constexpr int kIdSetupProgram = 1024;
// Job schedule dialogs.
constexpr int kIdJobNumber = 1071;
constexpr int kIdJobComplaint = 1072;
constexpr int kIdJobList = 1073;
constexpr int kIdRemainingSheets = 1074;
constexpr int kIdEditDate = 1075;
constexpr int kIdCurrentDate = 1076;
// A button, not a field: ApplyJobs clicks it once the jobs are marked.
constexpr int kIdEditJobs = 3;
// Copy to floppy.
constexpr int kIdFloppyStatus = 1060;
constexpr int kIdFloppySource = 1061;
constexpr int kIdFloppyTarget = 1062;
// Copy from floppy.
constexpr int kIdFloppyDrive = 1063;
constexpr int kIdFloppyFiles = 1064;
constexpr int kIdFloppyTransferStatus = 1065;
// Mail composer.
constexpr int kIdMailDate = 1054;
constexpr int kIdMailTime = 1055;

const std::string kIndent = "   ";

// Strips spaces only, not tabs or line breaks. For "  O0042 " the first kept position is 2 and the
// last is 6, so 5 characters are copied; text of nothing but spaces gives an empty string.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A negative result from the library reads as empty text, so callers cannot tell it from a control
// that is blank.
std::string Text(DncWindow* window, int id) {
  std::array<char, 1024> buf{};
  return DncItemText(window, id, buf.data(), static_cast<int>(buf.size())) < 0 ? ""
                                                                               : buf.data();
}

std::string Title(DncWindow* window) {
  // The buffer starts out zeroed, so it reads as an empty title if nothing is written to it; the
  // call's result is not looked at.
  std::array<char, 256> buf{};
  DncWindowTitle(window, buf.data(), static_cast<int>(buf.size()));
  return buf.data();
}

// Keeps the library's order, so an index into the result is also the line number DncSelectLine
// takes. A negative count, which marks a control that is not a list, gives no lines.
std::vector<std::string> Lines(DncWindow* window, int id) {
  std::vector<std::string> lines;
  const int count = DncItemCount(window, id);
  for (int i = 0; i < count; ++i) {
    std::array<char, 1024> buf{};
    DncItemLine(window, id, i, buf.data(), static_cast<int>(buf.size()));
    lines.emplace_back(buf.data());
  }
  return lines;
}

void SayIndented(const std::string& line) { Say(kIndent + line); }

// "from -> to", or whichever of the two is known.
std::string Arrow(const std::string& from, const std::string& to) {
  // With at least one side empty, joining them yields the other side, or nothing when both are
  // empty.
  if (from.empty() || to.empty()) return from + to;
  return from + " -> " + to;
}

// Puts two spaces between parts but none before the first, and skips empty parts so that blank
// controls leave no gap.
void Append(std::string& line, const std::string& part) {
  if (part.empty()) return;
  if (!line.empty()) line += "  ";
  line += part;
}

// Builds one line from the dialog's controls. The arrow follows the data: a caption starting with
// RECEIVING puts the machine first, any other puts the file first. With the caption RECEIVING,
// machine MILL, file O0042, label Block, counter 12 and the rest blank, the line is "[RECEIVING]
// MILL -> O0042  Block 12". The label appears only when the counter has a value.
std::string CommProgress(DncWindow* window) {
  const std::string caption = Trim(Text(window, kIdCaption));
  const std::string file = Trim(Text(window, kIdFileName));
  const std::string cnc = Trim(Text(window, kIdCncName));
  const std::string counter = Trim(Text(window, kIdCounter));
  const std::string names =
      caption.rfind("RECEIVING", 0) == 0 ? Arrow(cnc, file) : Arrow(file, cnc);
  std::string line = caption.empty() ? names : "[" + caption + "]";
  if (!caption.empty() && !names.empty()) line += " " + names;
  Append(line, Trim(Text(window, kIdLinkStatus)));
  Append(line, Trim(Text(window, kIdReply)));
  if (!counter.empty()) Append(line, Trim(Text(window, kIdCounterLabel)) + " " + counter);
  return Printable(line);
}

std::string FloppyProgress(DncWindow* window) {
  std::string line = Trim(Text(window, kIdFloppyStatus));
  Append(line, Arrow(Trim(Text(window, kIdFloppySource)), Trim(Text(window, kIdFloppyTarget))));
  return Printable(line);
}

// A dialog that runs a copy or a transfer wants no answers, only watching.
bool ShowsProgressOnly(DncWindow* window) {
  const int template_id = DncWindowTemplate(window);
  // This dialog starts as a question and turns into a progress display once its status has text,
  // so the test has to be made afresh at each event.
  if (template_id == kFromFloppyTemplate) return !Text(window, kIdFloppyTransferStatus).empty();
  return template_id == kCommTemplate || template_id == kToFloppyTemplate;
}

std::string Progress(DncWindow* window) {
  switch (DncWindowTemplate(window)) {
    case kCommTemplate: return CommProgress(window);
    case kToFloppyTemplate: return FloppyProgress(window);
    default: {
      // Only the first line of the status is reported. Without a line break, find gives npos and
      // substr keeps the whole text.
      const std::string status = Text(window, kIdFloppyTransferStatus);
      return Printable(status.substr(0, status.find('\n')));
    }
  }
}

// The list that select= marks in a dialog; 0 when it has none.
int SelectionList(int template_id) {
  // ApplySelection takes 0 as a refusal, so a new dialog with a list to pick from must be added
  // here.
  if (template_id == kDirSelectTemplate) return kIdList;
  if (template_id == kFromFloppyTemplate) return kIdFloppyFiles;
  return 0;
}

// What AnswerSource::Next is asked for, and the words shown for it. The view may be kept because
// DialogPrompt fills it from string literals.
struct PromptFor {
  Prompt kind;
  std::string_view text;
};

PromptFor DialogPrompt(int template_id) {
  switch (template_id) {
    // The numbering in the examples differs on purpose: directory and floppy lines count from 0,
    // jobs from 1, just as ShowDirectory, ShowFloppyFiles and ShowSchedule print them.
    case kProgNumTemplate: return {Prompt::kNumber, "program number (0-9999), or cancel > "};
    case kDirSelectTemplate:
      return {Prompt::kSelect, "lines to mark (e.g. 0,2 or O0042 or all), or cancel > "};
    case kSetupEditorTemplate: return {Prompt::kDialog, "FIELD=TEXT, save, or cancel > "};
    case kMailTemplate:
      return {Prompt::kDialog,
              "from=, to=, subject=, message= (\\n for a line break), send, or cancel > "};
    case kFromFloppyTemplate:
      return {Prompt::kSelect,
              "drive=A or B, files to copy (e.g. 0,2 or O0042 or all), or cancel > "};
    case kJobFileTemplate: return {Prompt::kJob, "job schedule file number (0-9999), or cancel > "};
    case kJobScheduleTemplate: return {Prompt::kJobs, "jobs to edit (e.g. 1,3), save, or cancel > "};
    case kJobEntryTemplate: return {Prompt::kDialog, "FIELD=TEXT, ok, or cancel > "};
    default: return {Prompt::kDialog, "ID=TEXT, ok, or cancel > "};
  }
}

std::string Lower(std::string text) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A list item as typed: without case, and the colon of a drive optional.
std::string ItemKey(std::string text) {
  // Both sides of a comparison go through this, so a typed "a" matches the item "A:".
  if (!text.empty() && text.back() == ':') text.pop_back();
  return Lower(text);
}

// Every number other than 1, 6 and 7 reads as cancel, including the cancel button's own 2.
std::string_view ButtonName(int button) {
  switch (button) {
    case 1: return "ok";
    case 6: return "yes";
    case 7: return "no";
    default: return "cancel";
  }
}

// Tells AnswerDialog whether an answer picked a list item. The test for a nameless field, a line
// count of 0 or more, is the one ApplyField uses for is_list; the two must stay in step.
bool IsChoice(DncWindow* window, const Answer& answer) {
  if (answer.kind != AnswerKind::kSetField) return false;
  const std::optional<FieldSpec> field =
      FindFieldIn(FieldsOf(DncWindowTemplate(window)), answer.field);
  return field && (field->kind == FieldKind::kChoice ||
                   (field->name.empty() && DncItemCount(window, field->id) >= 0));
}

// The result is never empty, since it holds at least the quotes. Apply and its helpers depend on
// that, because an empty string from them means success.
std::string Problem(const Answer& answer, const std::string& why) {
  return "\"" + Printable(Describe(answer)) + "\" " + why;
}

}  // namespace

// The library keeps a bare pointer to this object, so the driver must stay where it is until the
// destructor runs. The answer source is held by reference and has to outlive it.
ConsoleDriver::ConsoleDriver(AnswerSource& answers) : answers_(answers) {
  DncSetAutomation(&OnMessageBox, &OnDialog, &OnFileOpen, this);
}

// Clears the registration so that the library has no callback left with a pointer to a destroyed
// driver.
ConsoleDriver::~ConsoleDriver() { DncSetAutomation(nullptr, nullptr, nullptr, nullptr); }

int ConsoleDriver::OnMessageBox(void* context, const char* text, unsigned type) {
  return static_cast<ConsoleDriver*>(context)->AnswerMessageBox(text, type);
}

void ConsoleDriver::OnDialog(void* context, DncWindow* window, int event) {
  auto* driver = static_cast<ConsoleDriver*>(context);
  // Event 0 reports a newly opened dialog; every other value is handled as idle.
  if (event == 0) {
    driver->Opened(window);
  } else {
    driver->Idle(window);
  }
}

int ConsoleDriver::OnFileOpen(void* context, const char* directory, const char* pattern,
                              char* out, int size) {
  return static_cast<ConsoleDriver*>(context)->AnswerFileOpen(directory, pattern, out, size);
}

// Prints the text and returns a button id. Information gets ok without using up an answer; a
// question loops until an answer fits or the safe button for its type is chosen.
int ConsoleDriver::AnswerMessageBox(const std::string& text, unsigned type) {
  const std::vector<std::string> lines = PrintableLines(text);
  const bool question = !IsInformation(type);
  // The first line carries the mark, "? " or "! ", and the following ones get two spaces to line
  // up under it.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SayIndented((i == 0 ? (question ? "? " : "! ") : "  ") + lines[i]);
  }
  if (!question) return kIdOk;
  // Checked before anything is asked, so a question raised after a stop signal does not wait for a
  // person.
  if (platform::StopSignal() != 0) {
    SayIndented("  -> " + std::string(ButtonName(SafeButton(type))) + " (interrupted)");
    return SafeButton(type);
  }
  const std::string prompt = kIndent + "  [" + std::string(ButtonChoices(type)) + "] > ";
  while (true) {
    const AnswerBatch batch = answers_.Next(Prompt::kMessageBox, prompt);
    if (batch.origin == Origin::kNobody) {
      SayIndented("  -> " + std::string(ButtonName(SafeButton(type))) + " (nobody to ask)");
      return SafeButton(type);
    }
    // A box takes a single answer, so only the first of the batch counts. The batch must hold at
    // least one unless its origin is kNobody.
    const Answer& answer = batch.answers.front();
    if (const std::optional<int> button = ButtonFor(answer, type)) {
      // Scripted answers are echoed because nobody typed them; without this the output would not
      // show what was chosen.
      if (batch.origin == Origin::kScript) SayIndented("  -> " + Printable(Describe(answer)));
      return *button;
    }
    const std::string problem =
        Problem(answer, "does not answer a " + std::string(ButtonChoices(type)) + " question");
    // A script gets one try, while a person falls through to the message below and is asked again.
    if (batch.origin == Origin::kScript) {
      SayIndented("  -> " + problem + "; answering " + std::string(ButtonName(SafeButton(type))));
      return SafeButton(type);
    }
    SayIndented("  " + problem);
  }
}

// After Ctrl-C or SIGTERM every dialog is cancelled, as a person would: a
// transfer under way ends with DLE EOT and leaves no cut file.
bool ConsoleDriver::CancelWhenInterrupted(DncWindow* window) {
  if (platform::StopSignal() == 0) return false;
  // The notice is printed once per dialog, but the click is repeated at each event until the
  // dialog closes.
  if (!cancelled_.contains(window)) SayIndented("interrupted: Cancel");
  cancelled_.insert(window);
  DncClick(window, kIdCancel);
  return true;
}

void ConsoleDriver::Opened(DncWindow* window) {
  const int template_id = DncWindowTemplate(window);
  Say(kIndent + "-- " + Printable(Title(window)));
  // A new dialog can get the address of one that was closed. Leftover entries would then hide its
  // first progress line or its interruption notice.
  progress_.erase(window);
  cancelled_.erase(window);
  if (CancelWhenInterrupted(window)) return;
  // Returning without an answer lets the library go on with the transfer; Idle reports the later
  // changes.
  if (ShowsProgressOnly(window)) {
    ShowProgress(window);
    return;
  }
  if (template_id == kDirViewTemplate || template_id == kDirSelectTemplate) ShowDirectory(window);
  if (template_id == kJobFileTemplate) ShowComplaint(window);
  if (template_id == kJobScheduleTemplate) ShowSchedule(window);
  // There is nothing to choose in a directory view, so it is closed as soon as it is printed. Idle
  // clicks again if it is still open.
  if (template_id == kDirViewTemplate) {
    DncClick(window, kIdOk);
    return;
  }
  if (template_id == kMailTemplate) {
    SayIndented("Date : " + Printable(Text(window, kIdMailDate)) +
                "    Time : " + Printable(Text(window, kIdMailTime)));
  }
  AnswerDialog(window);
}

void ConsoleDriver::Idle(DncWindow* window) {
  if (CancelWhenInterrupted(window)) return;
  const int template_id = DncWindowTemplate(window);
  if (ShowsProgressOnly(window)) {
    ShowProgress(window);
  } else if (template_id == kDirViewTemplate) {
    DncClick(window, kIdOk);
  } else {
    // Comes before the question so that a person sees the changed jobs when asked for more; an
    // unchanged schedule prints nothing.
    if (template_id == kJobScheduleTemplate) ShowSchedule(window);
    // Still open after the last answer (a check failed, nothing was
    // marked...): it needs another.
    AnswerDialog(window);
  }
}

void ConsoleDriver::ShowProgress(DncWindow* window) {
  const std::string line = Progress(window);
  // A first look creates an empty entry. Blank progress is neither printed nor stored, so a line
  // that vanishes and comes back the same is not repeated.
  std::string& shown = progress_[window];
  if (line.empty() || line == shown) return;
  shown = line;
  SayIndented(line);
}

void ConsoleDriver::ShowDirectory(DncWindow* window) {
  for (const int id : {kIdInstruction, kIdInstruction2}) {
    const std::string instruction = Text(window, id);
    if (!instruction.empty()) SayIndented(Printable(instruction));
  }
  const std::vector<std::string> lines = Lines(window, kIdList);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The number in brackets is the line's index from 0, which is what a selection such as "0,2"
    // refers to.
    SayIndented("[" + std::to_string(i) + "] " + DirectoryColumns(lines[i]));
  }
  SayIndented("No. of programs : " + Printable(Text(window, kIdProgramCount)) +
              "    No. of programs remaining : " + Printable(Text(window, kIdProgramsRemaining)));
  SayIndented("Memory remaining : " + Printable(Trim(Text(window, kIdMemoryRemaining))) +
              "    Memory remaining in feet : " + Printable(Text(window, kIdMemoryFeet)));
}

void ConsoleDriver::ShowFloppyFiles(DncWindow* window) {
  SayIndented("Drive : " + Printable(Text(window, kIdFloppyDrive)));
  // Read afresh at each call, so after a change of drive the next question comes with the new
  // drive's files and numbers.
  const std::vector<std::string> lines = Lines(window, kIdFloppyFiles);
  if (lines.empty()) SayIndented("(no VELDA II files)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SayIndented("[" + std::to_string(i) + "] " + Printable(lines[i]));
  }
}

void ConsoleDriver::ShowComplaint(DncWindow* window) {
  const std::string complaint = Text(window, kIdJobComplaint);
  if (!complaint.empty()) SayIndented(Printable(complaint));
}

// The jobs as numbered lines, shown again only when they changed.
void ConsoleDriver::ShowSchedule(DncWindow* window) {
  std::string shown;
  const std::vector<std::string> lines = Lines(window, kIdJobList);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Jobs count from 1 here, and ApplyJobs takes the 1 off again. Single digits get a leading
    // space, so " 9" lines up with "10".
    const std::string job = std::to_string(i + 1);
    shown += "[" + std::string(job.size() < 2 ? " " : "") + job + "] " +
             Printable(ScheduleColumns(lines[i])) + "\n";
  }
  shown += "Remaining Sheets Required : " + Printable(Text(window, kIdRemainingSheets)) +
           "    Edit Date : " + Printable(Text(window, kIdEditDate)) +
           "    Current Date : " + Printable(Text(window, kIdCurrentDate)) + "\n";
  // The whole text is compared, so a change in one job or in the totals prints everything again.
  // The map is shared with ShowProgress, which handles other templates, so the entries do not mix.
  std::string& last = progress_[window];
  if (shown == last) return;
  last = shown;
  for (std::size_t start = 0; start < shown.size();) {
    // The text ends with a line break, so find succeeds for every start below its size and the
    // loop ends exactly at the end.
    const std::size_t end = shown.find('\n', start);
    SayIndented(shown.substr(start, end - start));
    start = end + 1;
  }
}

void ConsoleDriver::ShowFields(DncWindow* window) {
  const int template_id = DncWindowTemplate(window);
  if (template_id == kSetupEditorTemplate) {
    SayIndented("Program Name : " + Printable(Text(window, kIdSetupProgram)));
  }
  for (const FieldSpec& field : FieldsOf(template_id)) {
    std::string value = field.kind == FieldKind::kCheck
                            ? (DncIsChecked(window, field.id) == 1 ? "on" : "off")
                            : Printable(Text(window, field.id));
    // A choice also lists its items: one set to B: with the items A: and B: reads "B:   (A:, B:)".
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

// Applies answers until one closes the question, a list choice is made, a script's answer fails or
// nobody is left to ask. It may return with the dialog still open, and Idle then calls it again.
void ConsoleDriver::AnswerDialog(DncWindow* window) {
  const int template_id = DncWindowTemplate(window);
  const PromptFor prompt = DialogPrompt(template_id);
  // The fields are printed only when a person will be asked, whereas the floppy files below are
  // listed for scripts too.
  if (!FieldsOf(template_id).empty() && answers_.WillAskPerson()) ShowFields(window);
  if (template_id == kFromFloppyTemplate) ShowFloppyFiles(window);
  while (true) {
    const AnswerBatch batch = answers_.Next(prompt.kind, kIndent + std::string(prompt.text));
    if (batch.origin == Origin::kNobody) {
      SayIndented("-> cancel (nobody to ask)");
      DncClick(window, kIdCancel);
      return;
    }
    for (const Answer& answer : batch.answers) {
      const std::string problem = Apply(window, answer);
      if (problem.empty()) {
        if (batch.origin == Origin::kScript) SayIndented("-> " + Printable(Describe(answer)));
        // A choice can change what the dialog shows (the files of another
        // drive): the dialog takes it before the next answer.
        if (IsFinal(answer) || IsChoice(window, answer)) return;
        // Filling in a field does not finish the dialog, so the next answer of the batch is
        // applied, and after the last one a new batch is fetched.
        continue;
      }
      if (batch.origin == Origin::kScript) {
        SayIndented("-> " + problem + "; cancelling");
        DncClick(window, kIdCancel);
        return;
      }
      SayIndented(problem);
      // Drops the rest of a person's batch and asks again. Fields set earlier in the batch keep
      // their new text.
      break;
    }
  }
}

// Acts on the dialog as a user would, by filling controls and clicking buttons. An answer meant
// for another kind of dialog is refused before anything is touched.
std::string ConsoleDriver::Apply(DncWindow* window, const Answer& answer) {
  const int template_id = DncWindowTemplate(window);
  switch (answer.kind) {
    case AnswerKind::kOk:
      DncClick(window, kIdOk);
      return {};
    case AnswerKind::kCancel:
      DncClick(window, kIdCancel);
      return {};
    case AnswerKind::kNumber:
      if (template_id != kProgNumTemplate) return Problem(answer, "fits only the number dialog");
      DncSetItemText(window, kIdNumber, answer.value.c_str());
      DncClick(window, kIdOk);
      return {};
    case AnswerKind::kSelect:
      return ApplySelection(window, answer);
    case AnswerKind::kJob:
      if (template_id != kJobFileTemplate) return Problem(answer, "fits only the job file chooser");
      DncSetItemText(window, kIdJobNumber, answer.value.c_str());
      DncClick(window, kIdOk);
      return {};
    case AnswerKind::kJobs:
      return ApplyJobs(window, answer);
    case AnswerKind::kSetField:
      return ApplyField(window, answer);
    // Kinds without a case of their own, such as kFile, end here.
    default:
      return Problem(answer, "does not fit a dialog");
  }
}

std::string ConsoleDriver::ApplyField(DncWindow* window, const Answer& answer) {
  const std::optional<FieldSpec> field =
      FindFieldIn(FieldsOf(DncWindowTemplate(window)), answer.field);
  if (!field) return Problem(answer, "names no field of this dialog");
  const bool is_named = !field->name.empty();
  // A control known only by its id takes an item when it is a list.
  const bool is_list = !is_named && DncItemCount(window, field->id) >= 0;
  switch (is_list ? FieldKind::kChoice : field->kind) {
    case FieldKind::kText:
    case FieldKind::kLines: {
      // Only multi-line fields have a typed \n turned into a line break; in others it stays as
      // typed.
      const std::string text =
          field->kind == FieldKind::kLines ? WithLineBreaks(answer.value) : answer.value;
      // A field given by its id may not exist in this dialog, and the negative result is how that
      // shows.
      if (DncSetItemText(window, field->id, text.c_str()) < 0) {
        return Problem(answer, "names no field of this dialog");
      }
      return {};
    }
    case FieldKind::kChoice: {
      const std::vector<std::string> lines = Lines(window, field->id);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first item that matches wins, and its index is the line to select.
        if (ItemKey(lines[i]) == ItemKey(answer.value)) {
          DncSelectLine(window, field->id, static_cast<int>(i));
          return {};
        }
      }
      return Problem(answer, "is not one of the list's items");
    }
    case FieldKind::kCheck:
      // A click flips the box, so it is sent only when the wanted state differs from the present
      // one. Answering "on" for a checked box leaves it alone.
      if (ParseSwitch(answer.value) != (DncIsChecked(window, field->id) == 1)) {
        DncClick(window, field->id);
      }
      return {};
  }
  return {};
}

std::string ConsoleDriver::ApplyJobs(DncWindow* window, const Answer& answer) {
  if (DncWindowTemplate(window) != kJobScheduleTemplate) {
    return Problem(answer, "fits only the job schedule editor");
  }
  const std::optional<std::vector<int>> jobs = ParseJobList(answer.value);
  for (const int job : jobs.value_or(std::vector<int>{})) {
    DncSelectLine(window, kIdJobList, job - 1);
  }
  DncClick(window, kIdEditJobs);
  return {};
}

std::string ConsoleDriver::ApplySelection(DncWindow* window, const Answer& answer) {
  const int list = SelectionList(DncWindowTemplate(window));
  if (list == 0) return Problem(answer, "fits only a list of programs to pick");
  std::vector<std::string> names;
  // One name per line in list order, so the positions that ResolveSelection returns can be used as
  // line numbers.
  for (const std::string& line : Lines(window, list)) names.push_back(LineProgramName(line));
  std::string why;
  const std::optional<std::vector<int>> lines =
      ResolveSelection(*ParseSelection(answer.value), names, why);
  if (!lines) return Problem(answer, "does not fit: " + Printable(why));
  // Lines are marked only after the whole selection has been resolved, so a misfit leaves the
  // dialog's marks as they were.
  for (const int line : *lines) DncSelectLine(window, list, line);
  DncClick(window, kIdOk);
  return {};
}

// Returns 1 with the path in out, or 0 for cancel, in which case out is not written.
int ConsoleDriver::AnswerFileOpen(const std::string& directory, const std::string& pattern,
                                  char* out, int size) {
  SayIndented("-- Open a file: " + Printable(directory) + Printable(pattern));
  for (const std::string& name : platform::ListMatching(directory, pattern)) {
    SayIndented("   " + Printable(name));
  }
  while (true) {
    const AnswerBatch batch = answers_.Next(Prompt::kFile, kIndent + "path, or cancel > ");
    if (batch.origin == Origin::kNobody) {
      SayIndented("-> cancel (nobody to ask)");
      return 0;
    }
    const Answer& answer = batch.answers.front();
    std::string problem;
    if (answer.kind == AnswerKind::kCancel) {
      if (batch.origin == Origin::kScript) SayIndented("-> cancel");
      return 0;
    }
    if (answer.kind != AnswerKind::kFile) {
      problem = Problem(answer, "does not choose a file");
    } else if (answer.value.size() >= static_cast<std::size_t>(size)) {
      problem = Problem(answer, "is longer than the library takes");
    } else {
      // The extra byte is the terminating null, which is why a path as long as size is refused
      // above: with a size of 80, 79 characters fit and 80 do not.
      std::memcpy(out, answer.value.c_str(), answer.value.size() + 1);
      if (batch.origin == Origin::kScript) SayIndented("-> " + Printable(Describe(answer)));
      return 1;
    }
    // A script's misfit cancels the choice, so a script cannot loop here; a person sees the
    // problem and is asked again.
    if (batch.origin == Origin::kScript) {
      SayIndented("-> " + problem + "; cancelling");
      return 0;
    }
    SayIndented(problem);
  }
}

}  // namespace tessaly::host
