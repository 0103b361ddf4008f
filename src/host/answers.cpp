/*
 * Turns answer texts from a script or the terminal into Answer values and fits them to message
 * boxes, lists and dialog fields. A typed line first passes through Expand, which completes the
 * short forms a prompt allows, and then takes the same path as a script: SplitItems cuts it at
 * semicolons and ParseItem checks each piece. Values stay text in the Answer; ParseSelection and
 * ParseJobList serve both to check them here and to give callers the parsed numbers. The field
 * tables tie the names used in answers to control ids, and nothing here keeps state between calls.
 */
#include "answers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "tessalydnc_ids.h"

namespace tessaly::host {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The lambda takes an unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char above 127 can be.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Returns a view into the caller's text, so that text must outlive the result. Only spaces and
// tabs are removed.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Marking a line of a multiple-selection list toggles it, so each line is
// clicked once, however often it was named.
std::vector<int> AscendingOnce(std::vector<int> lines) {
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

// False for an empty text. Callers also use it to keep signs away from std::from_chars, which
// would accept "-3".
bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Accepts "-5" but not "-", "+5" or "--5". The size is not checked, so a number too large for an
// int passes and stays text.
bool IsInteger(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return IsDigits(text);
}

// The items between unescaped ';', with "\;" and "\\" turned into ';' and '\'.
std::vector<std::string> SplitItems(std::string_view text) {
  // Starts with one empty item so that items.back() is valid from the first character; an empty
  // text therefore gives one empty item, which ParseAnswers skips.
  std::vector<std::string> items(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A backslash before another character is kept, so the "\n" that WithLineBreaks looks for
    // survives the split. For example, "subject=a\;b;ok" gives "subject=a;b" and "ok".
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ';' || text[i + 1] == '\\')) {
      items.back() += text[++i];
    } else if (c == ';') {
      items.emplace_back();
    } else {
      items.back() += c;
    }
  }
  return items;
}

std::optional<AnswerKind> KeywordAnswer(std::string_view word) {
  const std::string lower = Lower(word);
  if (lower == "yes") return AnswerKind::kYes;
  if (lower == "no") return AnswerKind::kNo;
  // These words share one kind, so Describe writes "save" back as "ok".
  if (lower == "ok" || lower == "save" || lower == "send" || lower == "transfer") {
    return AnswerKind::kOk;
  }
  if (lower == "cancel") return AnswerKind::kCancel;
  return std::nullopt;
}

// One answer; nothing, with the reason in `error`, when it is bad.
std::optional<Answer> ParseItem(std::string_view item, std::string& error) {
  if (const auto keyword = KeywordAnswer(item)) return Answer{*keyword, {}, {}};
  // Only the first '=' separates, so "comments=a=b" sets comments to "a=b".
  const std::size_t equals = item.find('=');
  if (equals == std::string_view::npos) {
    error = "unknown answer \"" + std::string(item) + "\"";
    return std::nullopt;
  }
  const std::string key = Lower(Trim(item.substr(0, equals)));
  // Not trimmed after the '=', so a text field keeps its leading blanks and "number= 5" is
  // refused. Blanks at the end are already gone, because ParseAnswers trims the whole item.
  const std::string value(item.substr(equals + 1));
  if (key == "number") {
    if (IsInteger(value)) return Answer{AnswerKind::kNumber, value, {}};
    error = "number= needs a whole number, not \"" + value + "\"";
  } else if (key == "select") {
    if (ParseSelection(value)) return Answer{AnswerKind::kSelect, value, {}};
    error = "select= needs line numbers, program names or all, not \"" + value + "\"";
  } else if (key == "file") {
    if (!value.empty()) return Answer{AnswerKind::kFile, value, {}};
    error = "file= needs a path";
  } else if (key == "job") {
    if (IsInteger(value)) return Answer{AnswerKind::kJob, value, {}};
    error = "job= needs a whole number, not \"" + value + "\"";
  } else if (key == "jobs") {
    if (ParseJobList(value)) return Answer{AnswerKind::kJobs, value, {}};
    error = "jobs= needs job numbers from 1 to 18, not \"" + value + "\"";
  } else if (const auto field = FindField(key)) {
    // Only the values of check fields are tested here; those of text, choice and line fields pass
    // unchecked. The answer keeps the key as written, in lower case, whether it was a name or a
    // control number.
    if (field->kind != FieldKind::kCheck || ParseSwitch(value)) {
      return Answer{AnswerKind::kSetField, value, key};
    }
    error = key + "= needs on or off, not \"" + value + "\"";
  } else {
    error = "unknown field \"" + key + "\"";
  }
  return std::nullopt;
}

// The answer a bare line stands for at `prompt`, written out in full.
std::string Expand(std::string_view line, Prompt prompt) {
  const std::string lower = Lower(line);
  // Keywords are excluded so that "cancel" at a list prompt still cancels instead of becoming
  // "select=cancel". A program that is itself called OK has to be typed as "select=ok".
  const bool plain = line.find('=') == std::string_view::npos && !KeywordAnswer(line);
  switch (prompt) {
    case Prompt::kMessageBox:
      if (lower == "y") return "yes";
      if (lower == "n") return "no";
      break;
    case Prompt::kNumber:
      if (IsInteger(line)) return "number=" + std::string(line);
      break;
    case Prompt::kSelect:
      if (plain) return "select=" + std::string(line);
      break;
    case Prompt::kFile:
      if (plain) return "file=" + std::string(line);
      break;
    case Prompt::kJob:
      if (IsInteger(line)) return "job=" + std::string(line);
      break;
    case Prompt::kJobs:
      if (plain) return "jobs=" + std::string(line);
      break;
    // A dialog has several fields, so a bare value could not be assigned to one; the line must
    // already be in full form.
    case Prompt::kDialog:
      break;
  }
  return std::string(line);
}

// In the order the editor shows them.
constexpr std::array kSetupFields = {
    FieldSpec{"customer", DNC_ID_SETUP_CUSTOMER, FieldKind::kText},
    FieldSpec{"part", DNC_ID_SETUP_PART, FieldKind::kText},
    FieldSpec{"programmer", DNC_ID_SETUP_PROGRAMMER, FieldKind::kText},
    FieldSpec{"due-date", DNC_ID_SETUP_DUE_DATE, FieldKind::kText},
    FieldSpec{"next-operation", DNC_ID_SETUP_NEXT_OPERATION, FieldKind::kText},
    FieldSpec{"clamp-1", DNC_ID_SETUP_CLAMP_1, FieldKind::kText},
    FieldSpec{"clamp-2", DNC_ID_SETUP_CLAMP_2, FieldKind::kText},
    FieldSpec{"clamp-3", DNC_ID_SETUP_CLAMP_3, FieldKind::kText},
    FieldSpec{"clamp-4", DNC_ID_SETUP_CLAMP_4, FieldKind::kText},
    FieldSpec{"clamp-type", DNC_ID_SETUP_CLAMP_TYPE, FieldKind::kChoice},
    FieldSpec{"size-x", DNC_ID_SETUP_SIZE_X, FieldKind::kText},
    FieldSpec{"size-y", DNC_ID_SETUP_SIZE_Y, FieldKind::kText},
    FieldSpec{"thickness", DNC_ID_SETUP_THICKNESS, FieldKind::kText},
    FieldSpec{"material", DNC_ID_SETUP_MATERIAL, FieldKind::kText},
    FieldSpec{"comments", DNC_ID_SETUP_COMMENTS, FieldKind::kText},
    FieldSpec{"required-parts", DNC_ID_SETUP_REQUIRED_PARTS, FieldKind::kText},
    FieldSpec{"parts-per-sheet", DNC_ID_SETUP_PARTS_PER_SHEET, FieldKind::kText},
    FieldSpec{"required-sheets", DNC_ID_SETUP_REQUIRED_SHEETS, FieldKind::kText},
    FieldSpec{"multi-part", DNC_ID_SETUP_MULTI_PART, FieldKind::kChoice},
    FieldSpec{"unit", DNC_ID_SETUP_UNIT, FieldKind::kChoice},
    FieldSpec{"hours", DNC_ID_SETUP_HOURS, FieldKind::kText},
    FieldSpec{"minutes", DNC_ID_SETUP_MINUTES, FieldKind::kText},
    FieldSpec{"seconds", DNC_ID_SETUP_SECONDS, FieldKind::kText},
    FieldSpec{"block-delete", DNC_ID_SETUP_BLOCK_DELETE, FieldKind::kCheck},
    FieldSpec{"optional-stop", DNC_ID_SETUP_OPTIONAL_STOP, FieldKind::kCheck},
    FieldSpec{"reposition", DNC_ID_SETUP_REPOSITION, FieldKind::kCheck},
    FieldSpec{"override", DNC_ID_SETUP_OVERRIDE, FieldKind::kCheck},
};

// The message for a bad "jobs=" in ParseItem spells this limit out, so both must change together.
constexpr int kHighestJob = 18;

constexpr std::array kJobEntryFields = {
    FieldSpec{"program", DNC_ID_ENTRY_PROGRAM, FieldKind::kText},
    FieldSpec{"priority", DNC_ID_ENTRY_PRIORITY, FieldKind::kText},
    FieldSpec{"sheets", DNC_ID_ENTRY_SHEETS_REQUIRED, FieldKind::kText},
    FieldSpec{"stop", DNC_ID_ENTRY_STOP, FieldKind::kChoice},
    FieldSpec{"hours", DNC_ID_ENTRY_HOURS, FieldKind::kText},
    FieldSpec{"minutes", DNC_ID_ENTRY_MINUTES, FieldKind::kText},
    FieldSpec{"seconds", DNC_ID_ENTRY_SECONDS, FieldKind::kText},
};

constexpr std::array kMailFields = {
    FieldSpec{"from", DNC_ID_MAIL_FROM, FieldKind::kText},
    FieldSpec{"to", DNC_ID_MAIL_TO, FieldKind::kText},
    FieldSpec{"subject", DNC_ID_MAIL_SUBJECT, FieldKind::kText},
    FieldSpec{"message", DNC_ID_MAIL_MESSAGE, FieldKind::kLines},
};

constexpr std::array kFromFloppyFields = {
    FieldSpec{"drive", DNC_ID_FLOPPY_DRIVE, FieldKind::kChoice},
};

}  // namespace

// All or nothing: the first bad item discards the answers before it and returns only the error.
// Empty items are skipped, so "ok;" gives one answer, and a blank text gives neither answers nor
// an error.
ParsedAnswers ParseAnswers(std::string_view text) {
  ParsedAnswers parsed;
  for (const std::string& raw : SplitItems(text)) {
    const std::string_view item = Trim(raw);
    if (item.empty()) continue;
    std::optional<Answer> answer = ParseItem(item, parsed.error);
    if (!answer) return ParsedAnswers{{}, parsed.error};
    parsed.answers.push_back(std::move(*answer));
  }
  return parsed;
}

ParsedAnswers ParseTypedAnswers(std::string_view line, Prompt prompt) {
  const std::string_view trimmed = Trim(line);
  // Expanded before it is split, so the short form covers only the start of the line: at a list
  // prompt "1,2;ok" becomes "select=1,2;ok", which is two answers.
  return ParseAnswers(Expand(trimmed, prompt));
}

// Field settings are the one kind that is not final; a kind added to AnswerKind counts as final
// unless it is excluded here.
bool IsFinal(const Answer& answer) { return answer.kind != AnswerKind::kSetField; }

// Semicolons in a value are not escaped, so the text is meant for reading and need not parse back
// to the same answer.
std::string Describe(const Answer& answer) {
  switch (answer.kind) {
    case AnswerKind::kYes: return "yes";
    case AnswerKind::kNo: return "no";
    case AnswerKind::kOk: return "ok";
    case AnswerKind::kCancel: return "cancel";
    case AnswerKind::kNumber: return "number=" + answer.value;
    case AnswerKind::kSelect: return "select=" + answer.value;
    case AnswerKind::kFile: return "file=" + answer.value;
    case AnswerKind::kJob: return "job=" + answer.value;
    case AnswerKind::kJobs: return "jobs=" + answer.value;
    case AnswerKind::kSetField: return answer.field + "=" + answer.value;
  }
  return {};
}

std::optional<int> ButtonFor(const Answer& answer, unsigned type) {
  // The type carries other flags beside the button set, so it is masked before it is compared.
  const unsigned buttons = type & DNC_MB_TYPEMASK;
  const bool has_ok = buttons == DNC_MB_OK || buttons == DNC_MB_OKCANCEL;
  const bool has_cancel = buttons == DNC_MB_OKCANCEL || buttons == DNC_MB_YESNOCANCEL;
  const bool has_yes_no = buttons == DNC_MB_YESNO || buttons == DNC_MB_YESNOCANCEL;
  switch (answer.kind) {
    case AnswerKind::kOk:
      if (has_ok) return DNC_IDOK;
      break;
    case AnswerKind::kCancel:
      if (has_cancel) return DNC_IDCANCEL;
      break;
    case AnswerKind::kYes:
      if (has_yes_no) return DNC_IDYES;
      break;
    case AnswerKind::kNo:
      if (has_yes_no) return DNC_IDNO;
      break;
    default:
      break;
  }
  // The box lacks the button that was asked for, as with "cancel" at a yes/no box, or the answer
  // is of a kind that presses no button.
  return std::nullopt;
}

int SafeButton(unsigned type) {
  switch (type & DNC_MB_TYPEMASK) {
    case DNC_MB_OK: return DNC_IDOK;
    case DNC_MB_YESNO: return DNC_IDNO;
    // Covers the sets that have a Cancel button, and also sets this code does not know.
    // ButtonChoices names "cancel" for the unknown ones too, so the two defaults belong together.
    default: return DNC_IDCANCEL;
  }
}

bool IsInformation(unsigned type) { return (type & DNC_MB_TYPEMASK) == DNC_MB_OK; }

std::string_view ButtonChoices(unsigned type) {
  switch (type & DNC_MB_TYPEMASK) {
    case DNC_MB_OK: return "ok";
    case DNC_MB_OKCANCEL: return "ok/cancel";
    case DNC_MB_YESNOCANCEL: return "yes/no/cancel";
    case DNC_MB_YESNO: return "yes/no";
    default: return "cancel";
  }
}

std::optional<Selection> ParseSelection(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  Selection selection;
  if (Lower(text) == "all") {
    selection.all = true;
    return selection;
  }
  std::size_t start = 0;
  // The "<=" lets the loop see the empty item after a final comma: for "1," the second round
  // starts at 2, equal to the size, and the text is refused. For "1" the next start is 2, past the
  // size of 1, and the loop ends.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = Trim(text.substr(start, comma - start));
    if (item.empty()) return std::nullopt;
    int line = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), line);
    // Both tests are needed: from_chars alone would read "-3" as a number and the front of "12A"
    // as 12, while here both become names. A program name made only of digits is thus read as a
    // line number.
    if (IsDigits(item) && error == std::errc() && end == item.data() + item.size()) {
      selection.lines.push_back(line);
    } else if (IsDigits(item)) {
      return std::nullopt;  // too large to be a line number
    } else {
      selection.names.emplace_back(item);
    }
    start = comma + 1;
  }
  return selection;
}

std::optional<std::vector<int>> ResolveSelection(const Selection& selection,
                                                 std::span<const std::string> names,
                                                 std::string& error) {
  const int count = static_cast<int>(names.size());
  std::vector<int> lines;
  if (selection.all) {
    for (int i = 0; i < count; ++i) lines.push_back(i);
    return lines;
  }
  for (const int line : selection.lines) {
    // No lower bound is needed for selections from ParseSelection, which stores only unsigned
    // digits as lines.
    if (line >= count) {
      error = "there is no line " + std::to_string(line) + " (the list has " +
              std::to_string(count) + ")";
      return std::nullopt;
    }
    lines.push_back(line);
  }
  for (const std::string& name : selection.names) {
    // Case is ignored, and the first match wins if two names differ only in case.
    const auto found = std::find_if(names.begin(), names.end(), [&name](const std::string& n) {
      return Lower(n) == Lower(name);
    });
    if (found == names.end()) {
      error = "no program " + name + " in the directory";
      return std::nullopt;
    }
    lines.push_back(static_cast<int>(found - names.begin()));
  }
  return AscendingOnce(std::move(lines));
}

std::optional<std::vector<int>> ParseJobList(std::string_view text) {
  const std::optional<Selection> selection = ParseSelection(text);
  // Borrows the syntax of a selection but accepts numbers alone, so "all" and names are refused.
  if (!selection || selection->all || !selection->names.empty()) return std::nullopt;
  for (const int job : selection->lines) {
    // Job numbers start at 1, unlike list lines: "5,2,5" gives 2 and 5, while "0" or "19" refuses
    // the whole list.
    if (job < 1 || job > kHighestJob) return std::nullopt;
  }
  return AscendingOnce(selection->lines);
}

std::span<const FieldSpec> SetupEditorFields() { return kSetupFields; }

std::span<const FieldSpec> JobEntryFields() { return kJobEntryFields; }

// The spans refer to constant tables that live as long as the program; an unlisted template gives
// an empty span.
std::span<const FieldSpec> FieldsOf(int template_id) {
  if (template_id == DNC_TEMPLATE_SETUP_EDITOR) return kSetupFields;
  if (template_id == DNC_TEMPLATE_JOB_ENTRY) return kJobEntryFields;
  if (template_id == DNC_TEMPLATE_MAIL) return kMailFields;
  if (template_id == DNC_TEMPLATE_FROM_FLOPPY) return kFromFloppyFields;
  return {};
}

std::optional<FieldSpec> FindFieldIn(std::span<const FieldSpec> fields,
                                     std::string_view name_or_id) {
  int id = 0;
  const auto [end, error] =
      std::from_chars(name_or_id.data(), name_or_id.data() + name_or_id.size(), id);
  // For a name such as "customer" the conversion fails and id stays 0, so id may be used only when
  // this is true.
  const bool by_id = IsDigits(name_or_id) && error == std::errc() &&
                     end == name_or_id.data() + name_or_id.size();
  const std::string lower = Lower(name_or_id);
  for (const FieldSpec& spec : fields) {
    // Only the given name is lowered, so the names in the tables must be written in lower case to
    // be found.
    if (by_id ? spec.id == id : spec.name == lower) return spec;
  }
  // A number outside the table is still accepted, as a text field with an empty name, so a control
  // can be addressed by its id alone. The empty name is how FindField recognises this case.
  if (by_id) return FieldSpec{"", id, FieldKind::kText};
  return std::nullopt;
}

std::optional<FieldSpec> FindField(std::string_view name_or_id) {
  for (const std::span<const FieldSpec> fields :
       {std::span<const FieldSpec>(kSetupFields), std::span<const FieldSpec>(kJobEntryFields),
        std::span<const FieldSpec>(kMailFields)}) {
    // Without the name test the first table would claim every number, and a check box listed in a
    // later one would pass as text. Names can repeat: "hours" is found in the setup table,
    // although the job entry table has its own with another entry, so to get a given dialog's
    // control, search its table with FindFieldIn.
    if (auto field = FindFieldIn(fields, name_or_id); field && !field->name.empty()) return field;
  }
  return FindFieldIn(kFromFloppyFields, name_or_id);
}

std::string WithLineBreaks(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Replaces the two typed characters, a backslash and an n, with a real line break: "a\nb"
    // becomes two lines. Other backslashes, including one at the very end, stay as they are.
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
      text += "\r\n";
      ++i;
    } else {
      text += value[i];
    }
  }
  return text;
}

std::optional<bool> ParseSwitch(std::string_view value) {
  const std::string lower = Lower(Trim(value));
  if (lower == "on" || lower == "yes" || lower == "1") return true;
  if (lower == "off" || lower == "no" || lower == "0") return false;
  // Kept apart from false, so that a misspelt value is reported by ParseItem instead of switching
  // the field off.
  return std::nullopt;
}

}  // namespace tessaly::host
