// The directory view and selection dialogs, operated through automation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "automation_script.h"
#include "platform/ui/automation.h"
#include "programs/dir_select_dlg.h"
#include "programs/dir_view_dlg.h"
#include "programs/program_directory.h"
#include "resources/program_dialog_texts.h"
#include "tessalydnc_ids.h"
#include "resources/templates.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace tessaly {
namespace {

using namespace resources;
using test::ItemLine;
using test::ItemText;
using test::Title;

// Compared as a whole with the recorded text and also passed to Expect, so any change of wording
// in the dialog must be made here too.
constexpr char kNothingSelected[] =
    "No Part Programs Selected. Please select one or more part program from the list.";
// Ends with the % that opens the entry list, so Load adds only the entries and the closing %. The
// count of 3 is fixed, whatever entries a test loads.
constexpr char kHeader[] = "0003\n0097\n00001000\n00006000\n%";

// Connects the steps of a test: Load fills `directory`, the dialog under test shows it and stores
// the selection in it, and Taken reads that selection back.
class DirectoryDialogs : public test::ScriptedDialogs {
 protected:
  void Load(const std::string& entries) {
    work.Write("CNCDIR.DAT", kHeader + entries + "%");
    // ASSERT_TRUE returns from Load alone. The calling test is marked as failed but goes on, so a
    // bad entry string can cause further failures after this one.
    ASSERT_TRUE(directory.ReadCncDirectory(files.files, work.path()));
  }

  std::vector<std::string> Taken() {
    std::vector<std::string> names;
    // The count is read once, before the first take, so the number of takes does not depend on
    // what taking does to it.
    for (int n = directory.GetSelectedCount(); n > 0; --n) {
      names.push_back(directory.TakeNextSelected(ProgramList::kCnc));
    }
    return names;
  }

  test_support::TempDir work;
  test::TestFiles files;
  CProgramDirectory directory;
};

// Fixed labels have no id of their own, so they are found by text in the template, without opening
// a dialog. The match is exact, including spaces and line breaks.
bool HasLabel(int template_id, std::string_view text) {
  const auto& controls = Template(template_id).controls;
  return std::any_of(controls.begin(), controls.end(), [&](const ui::ControlTemplate& c) {
    return c.id == ui::kNoId && c.text == text;
  });
}

// The program count shown is 3 although two entries are loaded, because it comes from the header.
// The entries are given in reverse, so the expected lines also show the sorting.
TEST_F(DirectoryDialogs, TheViewShowsTheEntriesAsColumnsAndTheCounts) {
  Load("O0042(BRACKET)1234\nO0007(LID)90\n");
  std::vector<std::string> shown;
  // The window's texts are copied while the dialog is open and compared after DoModal returns.
  // DoModal blocks until the click on OK, so that click has to be the script's last step.
  on_open = [&](DncWindow* w) {
    shown = {std::to_string(DncWindowTemplate(w)), Title(w),
             std::to_string(DncItemCount(w, DNC_ID_PROGRAM_LIST)), ItemLine(w, DNC_ID_PROGRAM_LIST, 0),
             ItemLine(w, DNC_ID_PROGRAM_LIST, 1), ItemText(w, DNC_ID_PROGRAM_COUNT),
             ItemText(w, DNC_ID_PROGRAMS_REMAINING), ItemText(w, DNC_ID_MEMORY_REMAINING),
             ItemText(w, DNC_ID_MEMORY_FEET), ItemText(w, DNC_ID_INSTRUCTION_1),
             ItemText(w, DNC_ID_INSTRUCTION_2), ItemText(w, ui::IDOK)};
    DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
    DncClick(w, ui::IDOK);
  };
  CDirViewDlg dialog(directory);
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "132", "CNC Part Program Directory", "2", "O0007\tO0007\tLID\t     90",
                       "O0042\tO0042\tBRACKET\t   1234", "3", "97", "    6000", "50",
                       "View the CNC part program directory then click on the \"OK\" button to "
                       "exit.",
                       "", "&OK"}));
  // The dialog object still holds its controls after closing. The three stops serve the three tabs
  // that separate the four columns of a line.
  EXPECT_EQ(dialog.Find(DNC_ID_PROGRAM_LIST)->tab_stops, (std::vector<int>{48, 88, 284}));
  EXPECT_TRUE(messages.empty());
}

// The two templates differ in one label: the view has two spaces before "in feet" and the
// selection dialog has one. The last check keeps the two from being made alike by mistake.
TEST_F(DirectoryDialogs, BothDialogsLabelTheirCountsAndColumns) {
  for (const auto& [id, feet] : {std::pair{DNC_TEMPLATE_DIRECTORY_VIEW, "Memory remaining  in feet :"},
                                 std::pair{DNC_TEMPLATE_DIRECTORY_SELECT, "Memory remaining in feet :"}}) {
    for (const char* label : {"No. of programs :", "No. of programs remaining :",
                              "Memory remaining :", feet, "Program\nName", "Program\nNumber",
                              "\nComment", "Size In Characters"}) {
      EXPECT_TRUE(HasLabel(id, label)) << id << " " << label;
    }
  }
  EXPECT_FALSE(HasLabel(DNC_TEMPLATE_DIRECTORY_VIEW, "Memory remaining in feet :"));
}

TEST_F(DirectoryDialogs, MarkedLinesComeBackInListOrder) {
  Load("O0004(D)4\nO0001(A)1\nO0003(C)3\nO0002(B)2\n");
  on_open = [](DncWindow* w) {
    for (int line : {3, 0, 2}) DncSelectLine(w, DNC_ID_PROGRAM_LIST, line);
    DncClick(w, ui::IDOK);
  };
  CDirSelectDlg dialog(directory, CDirSelectDlg::kReceiveMode);
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(dialog.Find(DNC_ID_PROGRAM_LIST)->tab_stops, (std::vector<int>{48, 88, 284}));
  EXPECT_EQ(Taken(), (std::vector<std::string>{"O0001", "O0003", "O0004"}));
  // Taking once more than was selected gives an empty name, not an error.
  EXPECT_EQ(directory.TakeNextSelected(ProgramList::kCnc), "");
  EXPECT_TRUE(messages.empty());
}

struct ModeCase {
  char mode;
  const char* button;
  const char* line1;
  const char* line2;
};

// Runs both modes with a filled list and with an empty one, since an empty list must also refuse
// OK and still allow Cancel.
TEST_F(DirectoryDialogs, WithNothingMarkedOkAsksForASelectionAndOnlyCancelLeaves) {
  const ModeCase cases[] = {
      {CDirSelectDlg::kReceiveMode, "&Receive",
       "Select one or more part programs from the CNC part program directory list on which to "
       "upload and click on the",
       "\"Receive\" button to start receiving, or click on the \"Cancel\" button to abort."},
      {CDirSelectDlg::kDeleteMode, "&Delete",
       "Click on the NC program to make your selection.  To begin deleting, click on the "
       "\"Delete\" button.",
       "To abort, click on the \"Cancel\" button."},
  };
  for (const std::string& entries : {std::string("O0010(SHELF)48\nO0002(PANEL)360\n"),
                                     std::string()}) {
    for (const ModeCase& c : cases) {
      Load(entries);
      // The fixture collects boxes for the whole test, while the comparisons below expect those of
      // one pass only.
      messages.clear();
      message_types.clear();
      std::vector<std::string> shown;
      on_open = [&](DncWindow* w) {
        shown = {Title(w), ItemText(w, ui::IDOK), ItemText(w, ui::IDCANCEL),
                 ItemText(w, DNC_ID_INSTRUCTION_1), ItemText(w, DNC_ID_INSTRUCTION_2),
                 ItemText(w, DNC_ID_PROGRAM_COUNT)};
        if (DncItemCount(w, DNC_ID_PROGRAM_LIST) > 0) {
          DncSelectLine(w, DNC_ID_PROGRAM_LIST, 1);
          // The second call on the same line takes the mark off again, so OK finds nothing marked
          // in a list that was touched.
          DncSelectLine(w, DNC_ID_PROGRAM_LIST, 1);
        }
        DncClick(w, ui::IDOK);
        // The first refusal leaves the dialog open, so a second OK must bring the same box again.
        DncClick(w, ui::IDOK);
      };
      on_idle = [&](DncWindow* w) {
        // Marks a line just before Cancel, so that the final HasSelection check proves that Cancel
        // discards a mark and not merely that there was none.
        if (DncItemCount(w, DNC_ID_PROGRAM_LIST) > 0) DncSelectLine(w, DNC_ID_PROGRAM_LIST, 0);
        DncClick(w, ui::IDCANCEL);
      };
      // Named twice because one call allows one box, and the script presses OK twice.
      Expect(kNothingSelected);
      Expect(kNothingSelected);
      CDirSelectDlg dialog(directory, c.mode);
      EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
      EXPECT_EQ(shown, (std::vector<std::string>{"CNC Part Program Directory", c.button,
                                                 "&Cancel", c.line1, c.line2, "3"}));
      EXPECT_EQ(messages, (std::vector<std::string>{kNothingSelected, kNothingSelected}));
      EXPECT_EQ(message_types, (std::vector<unsigned>{ui::MB_OK, ui::MB_OK}));
      // Cancel hands nothing back.
      EXPECT_FALSE(directory.HasSelection());
    }
  }
}

}  // namespace
}  // namespace tessaly
