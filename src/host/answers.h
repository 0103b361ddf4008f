// Answers to the library's dialogs and message boxes, as a script gives them
// (--answers "yes;number=42;select=0,2;ok") or a person types them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::host {

enum class AnswerKind {
  kYes,
  kNo,
  kOk,      // OK, Save, Receive, Delete: button 1
  kCancel,  // button 2
  kNumber,  // the program number dialog: type the number, then OK
  kSelect,  // the directory selection: mark the lines, then button 1
  kFile,    // a file-open request: this path
  kJob,     // the job file chooser: type the number, then OK
  kJobs,    // the job schedule editor: mark the jobs, then Edit Jobs
  kSetField,  // types into one field and leaves the dialog open
};

struct Answer {
  AnswerKind kind = AnswerKind::kOk;
  std::string value;  // number, selection, path, or the field's new content
  std::string field;  // kSetField: a field name or a control id, as given
  bool operator==(const Answer&) const = default;
};

struct ParsedAnswers {
  std::vector<Answer> answers;
  std::string error;  // empty when every answer was understood
};

// Answers separated by ';' ("\;" is a ';' inside a value, "\\" a backslash;
// any other backslash stays as it is, so that "C:\PARTS\" needs no doubling).
// Blanks around an answer are dropped; empty answers are skipped.
ParsedAnswers ParseAnswers(std::string_view text);

// What a person may type at a prompt: the script's syntax, plus a shortcut
// for the question asked (y/n, a bare number, a bare selection, a bare path).
enum class Prompt { kMessageBox, kNumber, kSelect, kFile, kJob, kJobs, kDialog };
ParsedAnswers ParseTypedAnswers(std::string_view line, Prompt prompt);

// Everything but kSetField ends a dialog's turn or answers a box.
bool IsFinal(const Answer& answer);
// The text of an answer as a script would write it.
std::string Describe(const Answer& answer);

// The button pressed for `answer` on a message box of `type` (the low four
// bits: MB_OK, MB_OKCANCEL, MB_YESNOCANCEL, MB_YESNO); nothing when the box
// has no such button.
std::optional<int> ButtonFor(const Answer& answer, unsigned type);
// The answer when nobody can be asked: OK, Cancel, or No.
int SafeButton(unsigned type);
// True when the box only informs (its one button is OK).
bool IsInformation(unsigned type);
// "yes/no", "yes/no/cancel", "ok/cancel".
std::string_view ButtonChoices(unsigned type);

// Lines of the directory selection: "0,2" (line numbers from 0), program
// names ("O0042,O0010"), or "all"; numbers and names may be mixed.
struct Selection {
  bool all = false;
  std::vector<int> lines;
  std::vector<std::string> names;
};
std::optional<Selection> ParseSelection(std::string_view text);
// The line numbers to click, ascending and without repeats, for the list
// whose lines start with `names`; nothing (and why) when a line number is
// out of range or a name is not in the list.
std::optional<std::vector<int>> ResolveSelection(const Selection& selection,
                                                 std::span<const std::string> names,
                                                 std::string& error);

// Job numbers 1 to 18 of the schedule editor: "1,3", ascending and without
// repeats; nothing when one is not a job number.
std::optional<std::vector<int>> ParseJobList(std::string_view text);

// The fields of the editors, the mail composer and the copy from floppy by
// name, for "customer=ACME", "program=42", "message=AB\nCD" or "drive=B".
enum class FieldKind {
  kText,
  kLines,  // several lines: "\n" in the value is a line break
  kChoice,
  kCheck,
};
struct FieldSpec {
  std::string_view name;
  int id;
  FieldKind kind;
};
std::span<const FieldSpec> SetupEditorFields();
std::span<const FieldSpec> JobEntryFields();
// The fields of the dialog on template `template_id`; none for others.
std::span<const FieldSpec> FieldsOf(int template_id);
// A field of `fields` by its name (case-insensitive), or any control by its
// id ("1020"; an id that is not one of the fields has no name and counts as
// text, or as a list when the control turns out to have lines).
std::optional<FieldSpec> FindFieldIn(std::span<const FieldSpec> fields,
                                     std::string_view name_or_id);
// A field of any dialog by its name, or any control by its id.
std::optional<FieldSpec> FindField(std::string_view name_or_id);
// The text a multi-line field takes: each "\n" of `value` becomes CR LF.
std::string WithLineBreaks(std::string_view value);
// "on"/"off" (also yes/no, 1/0) for a check box; nothing for anything else.
std::optional<bool> ParseSwitch(std::string_view value);

}  // namespace tessaly::host
