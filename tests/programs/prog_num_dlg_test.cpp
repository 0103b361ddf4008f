// The part program number dialog, operated through automation.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation_script.h"
#include "platform/ui/automation.h"
#include "programs/prog_num_dlg.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {


// The fixture matches this against the box that a refused number brings up.
constexpr char kOutOfRange[] = "Please enter an integer between 0 and 9999";

// `name` is empty where `result` is IDCANCEL, as a refused number never becomes a program name.
struct NumberCase {
  std::vector<std::string> typed;  // each replaces the field's text
  int result;
  std::string name;
};

class ProgNumDialog : public test::ScriptedDialogs {
 protected:
  // `text` is typed and OK pressed; once refused, the dialog is cancelled.
  void TypeThenCancel(const char* text) {
    // The lambda keeps the pointer and not a copy of the text, so `text` must live until DoModal
    // has run. String literals do.
    on_open = [text](DncWindow* w) {
      DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, text);
      DncClick(w, ui::IDOK);
    };
    // A refused OK leaves the dialog open, and this is what ends DoModal.
    on_idle = [](DncWindow* w) { DncClick(w, ui::IDCANCEL); };
  }
};

// Accepted numbers are padded to four digits after the O: 42 gives O0042. A field left alone
// counts as 0, but one that was emptied is refused. A leading space passes, while a sign or a
// trailing letter does not.
TEST_F(ProgNumDialog, TheTypedNumberBecomesTheProgramName) {
  const NumberCase cases[] = {
      {{"42"}, ui::IDOK, "O0042"},       {{"9999"}, ui::IDOK, "O9999"},
      {{"0"}, ui::IDOK, "O0000"},        {{}, ui::IDOK, "O0000"},
      {{"7", "0042"}, ui::IDOK, "O0042"}, {{" 5"}, ui::IDOK, "O0005"},
      {{"12", ""}, ui::IDCANCEL, ""},    {{"-1"}, ui::IDCANCEL, ""},
      {{"4x"}, ui::IDCANCEL, ""},
  };
  for (const NumberCase& c : cases) {
    messages.clear();
    on_open = [&](DncWindow* w) {
      for (const std::string& text : c.typed) DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, text.c_str());
      DncClick(w, ui::IDOK);
    };
    // Set for the accepted numbers too, so that one refused by mistake ends in IDCANCEL and fails
    // the comparison instead of leaving the dialog open.
    on_idle = [](DncWindow* w) { DncClick(w, ui::IDCANCEL); };
    // Announced for refusals only; a box for an accepted number then fails the test by itself.
    if (c.result == ui::IDCANCEL) Expect(kOutOfRange);
    CProgNumDlg dialog;
    EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
    EXPECT_EQ(dialog.GetProgramName(), c.name);
    const bool refused = c.result == ui::IDCANCEL;
    EXPECT_EQ(messages, refused ? std::vector<std::string>{kOutOfRange} : std::vector<std::string>{});
  }
}

TEST_F(ProgNumDialog, AnOutOfRangeNumberLeavesItsTextSelectedInTheFocusedField) {
  TypeThenCancel("-1");
  Expect(kOutOfRange);
  CProgNumDlg dialog;
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(message_types, std::vector<unsigned>{ui::MB_OK | ui::MB_ICONEXCLAMATION});
  const ui::Control& field = *dialog.Find(DNC_ID_PROGRAM_NUMBER);
  EXPECT_EQ(field.text, "-1");
  EXPECT_EQ(field.sel_start, 0);
  // The selection runs from 0 to 2, the whole of "-1", so that typing replaces the refused text.
  EXPECT_EQ(field.sel_end, 2);
  EXPECT_EQ(dialog.GetFocusId(), DNC_ID_PROGRAM_NUMBER);
}

// Checks the fixture itself. Expect is left out, and the macro passes only if DoModal produces
// exactly one non-fatal failure containing the given text.
TEST_F(ProgNumDialog, AnOkBoxTheTestDidNotExpectFailsIt) {
  TypeThenCancel("-1");
  CProgNumDlg dialog;
  EXPECT_NONFATAL_FAILURE(dialog.DoModal(),
                          "a message box the test did not expect: Please enter an integer");
}

TEST_F(ProgNumDialog, AFifthCharacterCannotBeTyped) {
  // Starts at a value the call should not give, so a script that never ran cannot pass for one
  // that did.
  int accepted = -1;
  on_open = [&](DncWindow* w) {
    accepted = DncSetItemText(w, DNC_ID_PROGRAM_NUMBER, "12345");
    DncClick(w, ui::IDOK);
  };
  CProgNumDlg dialog;
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  // The call returns how many characters the field took: four of "12345", which leaves 1234.
  EXPECT_EQ(accepted, 4);
  EXPECT_EQ(dialog.GetProgramName(), "O1234");
}

// An empty name keeps the default caption. The "%s%n" case shows that a name is inserted as plain
// text and not read as a format. The given name affects the caption alone: after Cancel the
// program name is still empty.
TEST_F(ProgNumDialog, AGivenNameTakesTheCaption) {
  for (const auto& [given, caption] :
       {std::pair{"", "Enter Part Program Number"}, std::pair{"PART7", "Part Program Name: PART7"},
        std::pair{"%s%n", "Part Program Name: %s%n"}}) {
    std::string shown;
    on_open = [&](DncWindow* w) {
      shown = test::Title(w) + "|" + test::ItemText(w, DNC_ID_PROGRAM_LETTER);
      DncClick(w, ui::IDCANCEL);
    };
    CProgNumDlg dialog;
    // Has to come before DoModal, because the script reads the caption as soon as the dialog
    // opens.
    dialog.SetGivenName(given);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(shown, std::string(caption) + "|O");
    EXPECT_EQ(dialog.GetProgramName(), "");
  }
}

}  // namespace
}  // namespace tessaly
