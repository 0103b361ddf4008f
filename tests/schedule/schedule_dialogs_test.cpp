// The job schedule editor, the job entry editor and the job file chooser,
// worked through queued input as a person would, with the files they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/error_table.h"
#include "platform/dos_file.h"
#include "tessalydnc_ids.h"
#include "schedule/job_entry_dlg.h"
#include "schedule/job_file_dlg.h"
#include "schedule/job_schedule_dlg.h"
#include "schedule_fixture.h"

namespace tessaly::schedule_test {
namespace {


// A job line as the list shows it for an untouched job, with columns parted by tabs. The tests
// below change the first column (program), the third (sheets required) and the sixth and seventh
// (estimated and actual time).
const std::string kDefaultLine = "O0000\t0\t   0\t   0\tN\t00:00:00\t00:00:00\t-      -";
const std::string kNoJobSelected = "No Job Selected. Please select one or more jobs from the list.";

// Actions, each queued as a person's input.
Operator::Action Click(int id) {
  // The action runs later, when the dialog is there, so it keeps its own copy of the id. It queues
  // the click and does not carry it out itself.
  return [id](ui::Dialog& d) { d.QueueClick(id); };
}
Operator::Action Type(int id, std::string text) {
  return [id, text](ui::Dialog& d) { d.QueueSetText(id, text); };
}
// Queues all steps at once in the order given. The dialog handles them one after another, so a
// later step meets whatever the earlier ones did.
Operator::Action Steps(std::vector<Operator::Action> steps) {
  return [steps](ui::Dialog& d) {
    for (const auto& step : steps) step(d);
  };
}
// Lines count from 0. Naming a line twice selects it and then deselects it, which one test below
// relies on.
Operator::Action Select(std::vector<int> lines) {
  return [lines](ui::Dialog& d) {
    for (const int line : lines) d.QueueSelectLine(DNC_ID_SCHEDULE_JOBS, line);
  };
}

class EditorTest : public ScheduleFixture {
 protected:
  // Runs the editor in file mode on `name`.
  int RunFileMode(const std::string& name = "J0042") {
    CJobScheduleDlg editor(files_, config_, work_.path());
    // The mode is left at its default here; the received tests set m_nMode explicitly.
    editor.m_szFileName = name;
    return editor.DoModal();
  }
  Operator op_;
};

TEST_F(EditorTest, ANewScheduleShowsEighteenDefaultLinesAndSaveAtOnceWritesNothing) {
  // Filled while the dialog is open and compared after the run, when its controls can no longer be
  // asked.
  std::vector<std::string> shown;
  op_.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, [&](ui::Dialog& d) {
    shown = Lines(d, DNC_ID_SCHEDULE_JOBS);
    for (const int id : {DNC_ID_SCHEDULE_FILE_NAME, DNC_ID_SCHEDULE_REMAINING_SHEETS, DNC_ID_SCHEDULE_EDIT_DATE,
                         DNC_ID_SCHEDULE_CURRENT_DATE}) {
      shown.push_back(Item(d, id));
    }
    shown.push_back(d.GetWindowText());
    d.QueueClick(ui::IDOK);
  });
  // OK on an untouched new schedule ends as IDCANCEL, because there was nothing to save; the empty
  // directory below confirms it.
  EXPECT_EQ(RunFileMode(), ui::IDCANCEL);
  std::vector<std::string> expected(18, kDefaultLine);
  // After the 18 lines come the file name, the remaining sheets, the edit date, the current date
  // and the title, in the order they were collected. A new schedule takes the current date as its
  // edit date.
  expected.insert(expected.end(), {"J0042", "0", "04/09/97", "04/09/97", "Edit Job Schedule"});
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(JobFiles().empty());
  EXPECT_TRUE(op_.boxes.empty());
}

TEST_F(EditorTest, EditJobsBeforeTheListWasTouchedSaysNoJobIsSelected) {
  op_.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, Steps({Click(DNC_ID_SCHEDULE_EDIT_JOBS), Click(ui::IDCANCEL)}));
  RunFileMode();
  EXPECT_EQ(op_.Texts(), std::vector<std::string>{kNoJobSelected});
  // The message takes the place of the entry editor, so the schedule dialog is the only one that
  // opened.
  EXPECT_EQ(op_.opened, std::vector<int>{DNC_TEMPLATE_JOB_SCHEDULE});
}

TEST_F(EditorTest, TwoSelectedLinesOpenTwoEntryEditorsInOrderCancelOnTheFirstStillOpensTheSecond) {
  std::vector<std::string> entry_names;
  op_.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, Steps({Select({4, 1}), Click(DNC_ID_SCHEDULE_EDIT_JOBS)}));
  op_.OnOpen(DNC_TEMPLATE_JOB_ENTRY, [&](ui::Dialog& d) {
    entry_names.push_back(Item(d, DNC_ID_ENTRY_FILE_NAME));
    d.QueueClick(ui::IDCANCEL);
  });
  op_.OnOpen(DNC_TEMPLATE_JOB_ENTRY, Steps({Type(DNC_ID_ENTRY_PROGRAM, "42"), Type(DNC_ID_ENTRY_SHEETS_REQUIRED, "12"),
                            Click(ui::IDOK)}));
  std::vector<std::string> after;
  op_.OnIdle(DNC_TEMPLATE_JOB_SCHEDULE, [&](ui::Dialog& d) {
    after = Lines(d, DNC_ID_SCHEDULE_JOBS);
    after.push_back(Item(d, DNC_ID_SCHEDULE_REMAINING_SHEETS));
    after.push_back(std::to_string(d.ListGetSel(DNC_ID_SCHEDULE_JOBS, 1)) +
                    std::to_string(d.ListGetSel(DNC_ID_SCHEDULE_JOBS, 4)));
    // Touched: the button with nothing selected opens nothing.
    d.QueueClick(DNC_ID_SCHEDULE_EDIT_JOBS);
    d.QueueClick(ui::IDOK);
  });
  EXPECT_EQ(RunFileMode(), ui::IDOK);
  // One name, because only the action for the first opening records it.
  EXPECT_EQ(entry_names, std::vector<std::string>{"J0042"});
  EXPECT_EQ(op_.opened, (std::vector<int>{DNC_TEMPLATE_JOB_SCHEDULE, DNC_TEMPLATE_JOB_ENTRY, DNC_TEMPLATE_JOB_ENTRY}));
  std::vector<std::string> expected(18, kDefaultLine);
  expected[4] = "O0042\t0\t  12\t   0\tN\t00:00:00\t00:00:00\t-      -";
  // "12" is the remaining sheets after the edit. "00" says that neither line stayed selected once
  // its job had been edited.
  expected.insert(expected.end(), {"12", "00"});
  EXPECT_EQ(after, expected);
  EXPECT_TRUE(op_.boxes.empty());
  // The expected file is a default record with three changes: the program and the sheets of job 5,
  // and the total at offset 1128. The total is ST12 because no other job has any sheets. Comparing
  // the whole record also catches a change to a job that was cancelled.
  Bytes record = DefaultRecord("J0042", "04/09/97");
  PlaceJobSlot(record, 5, 1, "PNO0042");
  PlaceJobSlot(record, 5, 3, "SR12");
  Place(record, 1128, 10, "ST12");
  EXPECT_EQ(jobs_.Read("J0042.SKD"), record);
}

TEST_F(EditorTest, SelectingAndDeselectingThenSaveWritesWithANewEditDate) {
  jobs_.Write("J0042.SKD", DefaultRecord("J0042", "01/02/95"));
  // Selecting and deselecting changes no job but counts as touching the list. That is enough for
  // OK to write the file, while an untouched new schedule writes none.
  op_.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, Steps({Select({2, 2}), Click(ui::IDOK)}));
  EXPECT_EQ(RunFileMode(), ui::IDOK);
  // The edit date is the one difference from the former record, moved from 01/02/95 to the current
  // date.
  Bytes expected = DefaultRecord("J0042", "04/09/97");
  EXPECT_EQ(jobs_.Read("J0042.SKD"), expected);
}

TEST_F(EditorTest, HoursOverNinetyNineShowWithThreeDigitsAndCannotBeConfirmed) {
  Bytes record = DefaultRecord("J0042", "04/09/97");
  // 360000 seconds are exactly 100 hours, one more than the entry editor allows.
  PlaceJobSlot(record, 1, 6, "TE360000");
  // 3723 seconds are 3600 + 120 + 3, shown as 01:02:03.
  PlaceJobSlot(record, 1, 7, "TA3723");
  jobs_.Write("J0042.SKD", record);
  std::string line;
  std::string hours;
  op_.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, [&](ui::Dialog& d) {
    line = Lines(d, DNC_ID_SCHEDULE_JOBS).at(0);
    d.QueueSelectLine(DNC_ID_SCHEDULE_JOBS, 0);
    d.QueueClick(DNC_ID_SCHEDULE_EDIT_JOBS);
  });
  // Confirms without typing anything. The range check covers the value that was loaded as well, so
  // 100 hours are refused.
  op_.OnOpen(DNC_TEMPLATE_JOB_ENTRY, [&](ui::Dialog& d) {
    hours = Item(d, DNC_ID_ENTRY_HOURS);
    d.QueueClick(ui::IDOK);
  });
  // The refused OK leaves the entry editor open, so both dialogs still need a Cancel for the run
  // to end.
  op_.OnIdle(DNC_TEMPLATE_JOB_ENTRY, Click(ui::IDCANCEL));
  op_.OnIdle(DNC_TEMPLATE_JOB_SCHEDULE, Click(ui::IDCANCEL));
  RunFileMode();
  EXPECT_EQ(line, "O0000\t0\t   0\t   0\tN\t100:00:00\t01:02:03\t-      -");
  EXPECT_EQ(hours, "100");
  EXPECT_EQ(op_.Texts(), std::vector<std::string>{"Please enter an integer between 0 and 99."});
  // Leaving with Cancel must not touch the file, so the 100 hours stay in it as they were.
  EXPECT_EQ(jobs_.Read("J0042.SKD"), record);
}

// ---- The entry editor -------------------------------------------------------

class EntryTest : public ScheduleFixture {
 protected:
  // Runs the entry editor on `job`; what it showed on opening, by control.
  int Run(JobBlock& job, Operator::Action act) {
    CJobEntryDlg entry;
    entry.m_szFileName = "J0042";
    // The editor works on its own copy of the job. The caller's job changes only after IDOK,
    // further down, so a cancelled run leaves it as it was.
    entry.m_job = job;
    // Records the ten controls before the test's own action runs, so shown_ holds what was loaded
    // and not what was typed. Expectations follow this order: index 4 is the stop flag and the
    // last one the status. Nothing empties shown_ between runs, so a second run in the same test
    // adds ten more.
    op_.OnOpen(DNC_TEMPLATE_JOB_ENTRY, [this, act](ui::Dialog& d) {
      for (const int id : {DNC_ID_ENTRY_PROGRAM, DNC_ID_ENTRY_PRIORITY, DNC_ID_ENTRY_SHEETS_REQUIRED,
                           DNC_ID_ENTRY_SHEETS_DONE, DNC_ID_ENTRY_STOP, DNC_ID_ENTRY_HOURS, DNC_ID_ENTRY_MINUTES,
                           DNC_ID_ENTRY_SECONDS, DNC_ID_ENTRY_TIME_ACTUAL, DNC_ID_ENTRY_STATUS}) {
        shown_.push_back(Item(d, id));
      }
      act(d);
    });
    const int result = entry.DoModal();
    if (result == ui::IDOK) job = entry.m_job;
    return result;
  }
  // Starts from the default block of job 3 and overwrites the named slots. The texts carry their
  // prefix, as in "SR10", because they are stored just as given.
  static JobBlock Job(std::vector<std::pair<JobField, std::string>> slots) {
    JobBlock job = DefaultJobBlock(3);
    for (const auto& [field, text] : slots) job.Set(field, text);
    return job;
  }
  Operator op_;
  std::vector<std::string> shown_;
};

TEST_F(EntryTest, ADefaultJobShowsZerosNoStopAndTheBlankStatus) {
  JobBlock job = DefaultJobBlock(3);
  Run(job, Click(ui::IDCANCEL));
  EXPECT_EQ(shown_, (std::vector<std::string>{"0", "0", "0", "0", "N", "0", "0", "0", "00:00:00",
                                              "-      -"}));
}

TEST_F(EntryTest, TheTitleStopLinesAndInputLimitsAreThoseOfTheDialog) {
  JobBlock job = DefaultJobBlock(3);
  std::vector<std::string> seen;
  Run(job, [&](ui::Dialog& d) {
    seen.push_back(d.GetWindowText());
    for (const std::string& line : Lines(d, DNC_ID_ENTRY_STOP)) seen.push_back(line);
    for (const int id : {DNC_ID_ENTRY_PROGRAM, DNC_ID_ENTRY_PRIORITY, DNC_ID_ENTRY_SHEETS_REQUIRED,
                         DNC_ID_ENTRY_HOURS, DNC_ID_ENTRY_MINUTES, DNC_ID_ENTRY_SECONDS}) {
      // QueueSetText returns how many characters the control took. Six are offered each time, so
      // "1076:4" means that control 1076 cut the text to four.
      seen.push_back(std::to_string(id) + ":" + std::to_string(d.QueueSetText(id, "123456")));
    }
    d.QueueClick(ui::IDCANCEL);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"Edit Job Schedule Entry", "N", "Y", "1076:4",
                                            "1077:1", "1078:4", "1083:2", "1084:2", "1085:2"}));
}

TEST_F(EntryTest, ProgramZeroClearsTheWholeJob) {
  // Fills each of the slots that the program number 0 has to clear. TE100 is 1 minute 40 seconds
  // and appears as 0, 1 and 40 in the three time controls.
  JobBlock job = Job({{JobField::kProgram, "PNO0042"}, {JobField::kPriority, "JP3"},
                      {JobField::kSheetsRequired, "SR10"}, {JobField::kSheetsDone, "SD5"},
                      {JobField::kStop, "SF1"}, {JobField::kTimeEstimate, "TE100"},
                      {JobField::kTimeActual, "TA50"}, {JobField::kStatus, "JS2"}});
  EXPECT_EQ(Run(job, Steps({Type(DNC_ID_ENTRY_PROGRAM, "0"), Type(DNC_ID_ENTRY_PRIORITY, "7"),
                            Click(ui::IDOK)})),
            ui::IDOK);
  // These are the values from before the typing. "ACTIVE  " keeps its two trailing blanks, as the
  // status text is eight characters wide.
  EXPECT_EQ(shown_, (std::vector<std::string>{"42", "3", "10", "5", "Y", "0", "1", "40",
                                              "00:00:50", "ACTIVE  "}));
  // The priority 7 typed in the same go is dropped as well: program 0 resets the job whatever the
  // other controls say.
  EXPECT_EQ(job, DefaultJobBlock(3));
}

TEST_F(EntryTest, ACompletedJobKeepsItsProgramWhileTheRestChanges) {
  // JS1 is the completed state, which protects the program number and nothing else that this test
  // types.
  JobBlock job = Job({{JobField::kProgram, "PNO0042"}, {JobField::kStatus, "JS1"}});
  // Types into the program control like any other. The new number 77 is accepted on screen but not
  // stored, since the job comes back with PNO0042.
  Run(job, Steps({Type(DNC_ID_ENTRY_PROGRAM, "77"), Type(DNC_ID_ENTRY_PRIORITY, "5"),
                  Type(DNC_ID_ENTRY_SHEETS_REQUIRED, "9"),
                  [](ui::Dialog& d) { d.QueueSelectLine(DNC_ID_ENTRY_STOP, 1); },
                  Type(DNC_ID_ENTRY_HOURS, "1"), Type(DNC_ID_ENTRY_MINUTES, "30"), Click(ui::IDOK)}));
  // 1 hour and 30 minutes with the seconds left at 0 are stored as 5400 seconds.
  EXPECT_EQ(job, Job({{JobField::kProgram, "PNO0042"}, {JobField::kStatus, "JS1"},
                      {JobField::kPriority, "JP5"}, {JobField::kSheetsRequired, "SR9"},
                      {JobField::kStop, "SF1"}, {JobField::kTimeEstimate, "TE5400"}}));
  EXPECT_EQ(shown_.back(), "COMPLETE");
}

TEST_F(EntryTest, AnUnknownStopFlagSelectsNoLineAndOkStoresMinusOne) {
  // The flag 7 matches neither line of the stop list, so nothing is selected there.
  JobBlock job = Job({{JobField::kStop, "SF7"}, {JobField::kProgram, "PNO0005"}});
  Run(job, Click(ui::IDOK));
  EXPECT_EQ(shown_[4], "");
  // Having no selection is stored as -1, so OK replaces an unknown flag with another one and does
  // not fall back to N.
  EXPECT_EQ(job.Get(JobField::kStop), "SF-1");
  // "SF-1" fills the four bytes from offset 34 on. Code that reads this slot must go by its length
  // and not look for a terminator.
  EXPECT_EQ(job.bytes[34 + 3], '1');  // the slot is full: no terminator
}

// One entry that OK must refuse: the text typed into control id, and the message box it leads to.
struct Refusal {
  int id;
  const char* typed;
  const char* message;
};

TEST_F(EntryTest, FieldsOutOfRangeOrNotNumbersAreRefusedAndTheJobStays) {
  // 60 is the first value past the limit of 59. Despite the wording "positive integer", zero is
  // accepted in these fields; a negative number, a letter and an empty text are what bring that
  // message.
  const Refusal refusals[] = {
      {DNC_ID_ENTRY_MINUTES, "60", "Please enter an integer between 0 and 59."},
      {DNC_ID_ENTRY_SECONDS, "75", "Please enter an integer between 0 and 59."},
      {DNC_ID_ENTRY_PRIORITY, "x", "Please enter a positive integer."},
      {DNC_ID_ENTRY_SHEETS_REQUIRED, "-1", "Please enter a positive integer."},
      {DNC_ID_ENTRY_PROGRAM, "", "Please enter a positive integer."},
  };
  for (const Refusal& refusal : refusals) {
    const JobBlock before = Job({{JobField::kProgram, "PNO0042"}});
    JobBlock job = before;
    int focus = 0;
    // Runs after the refused OK, with the editor still open. It notes the focus and then cancels,
    // without which the run would not end.
    op_.OnIdle(DNC_TEMPLATE_JOB_ENTRY, [&](ui::Dialog& d) {
      focus = d.GetFocusId();
      d.QueueClick(ui::IDCANCEL);
    });
    // One operator serves the whole loop, so the box of the refusal before must go before the
    // texts are compared.
    op_.boxes.clear();
    EXPECT_EQ(Run(job, Steps({Type(refusal.id, refusal.typed), Click(ui::IDOK)})), ui::IDCANCEL);
    EXPECT_EQ(op_.Texts(), std::vector<std::string>{refusal.message}) << refusal.typed;
    // The focus goes to the control that was refused, so the user can correct it at once.
    EXPECT_EQ(focus, refusal.id);
    EXPECT_EQ(job, before);
  }
}

// ---- The job file chooser ----------------------------------------------------

class ChooserTest : public ScheduleFixture {
 protected:
  // Runs the chooser; its file name after the run.
  std::string Run(Operator::Action act, const std::string& rejected = {}) {
    CJobFileDlg chooser(config_);
    // Set before DoModal, since the chooser builds its complaint on opening. An empty name means
    // there is none to show.
    chooser.m_szFileName = rejected;
    op_.OnOpen(DNC_TEMPLATE_JOB_FILE, [this, act](ui::Dialog& d) {
      shown_ = Item(d, DNC_ID_JOB_FILE_NUMBER);
      complaint_ = Item(d, DNC_ID_JOB_FILE_COMPLAINT);
      act(d);
    });
    // The result is kept in a member because the function already returns the file name.
    result_ = chooser.DoModal();
    return chooser.m_szFileName;
  }
  Operator op_;
  std::string shown_;
  std::string complaint_;
  int result_ = 0;
};

TEST_F(ChooserTest, OpensWithZeroAndOkGivesJ0000) {
  std::string title;
  // OK without typing takes the zero shown and pads it to four digits. The chooser itself accepts
  // J0000 without a message.
  EXPECT_EQ(Run([&](ui::Dialog& d) {
              title = d.GetWindowText();
              d.QueueClick(ui::IDOK);
            }),
            "J0000");
  EXPECT_EQ(title, "Job Files");
  EXPECT_EQ(result_, ui::IDOK);
  EXPECT_EQ(shown_, "0");
  EXPECT_EQ(complaint_, "");
}

TEST_F(ChooserTest, ANumberOutOfRangeIsRefusedWithTheTextSelected) {
  int typed = 0;
  // Points into the open dialog and must not be used after the run has ended.
  const ui::Control* number = nullptr;
  op_.OnIdle(DNC_TEMPLATE_JOB_FILE, [&](ui::Dialog& d) {
    number = d.Find(DNC_ID_JOB_FILE_NUMBER);
    EXPECT_EQ(d.GetFocusId(), DNC_ID_JOB_FILE_NUMBER);
    EXPECT_EQ(number->sel_start, 0);
    // The selection from 0 to 2 covers both characters of "-1", so the next typing replaces the
    // refused text.
    EXPECT_EQ(number->sel_end, 2);
    // The control takes four of the five characters, which is why the chosen name is J1234 and no
    // second refusal follows.
    typed = d.QueueSetText(DNC_ID_JOB_FILE_NUMBER, "12345");
    d.QueueClick(ui::IDOK);
  });
  EXPECT_EQ(Run(Steps({Type(DNC_ID_JOB_FILE_NUMBER, "-1"), Click(ui::IDOK)})), "J1234");
  EXPECT_EQ(typed, 4);
  ASSERT_EQ(op_.boxes.size(), 1u);
  EXPECT_EQ(op_.boxes[0].text, "Please enter an integer between 0 and 9999");
  EXPECT_EQ(op_.boxes[0].type, ui::MB_ICONEXCLAMATION);
}

TEST_F(ChooserTest, BrowseAsksInTheJobDirectoryAndTakesTheNumberOfThePickedName) {
  const std::string before = files_.CurrentDirectory();
  // The pick is arranged beforehand and answers the file request that the Browse click makes.
  op_.PickFile(jobs_.path() + "J0042.SKD");
  std::string after_browse;
  op_.OnIdle(DNC_TEMPLATE_JOB_FILE, [&](ui::Dialog& d) {
    after_browse = Item(d, DNC_ID_JOB_FILE_NUMBER);
    d.QueueClick(ui::IDOK);
  });
  EXPECT_EQ(Run(Click(DNC_ID_JOB_FILE_BROWSE)), "J0042");
  // The leading zeros are gone in the control; OK adds them again and arrives at J0042.
  EXPECT_EQ(after_browse, "42");
  EXPECT_EQ(op_.file_requests,
            (std::vector<std::pair<std::string, std::string>>{{jobs_.path(), "*.skd"}}));
  // A file dialog may change the process's current directory, so the chooser has to leave it as it
  // found it.
  EXPECT_EQ(files_.CurrentDirectory(), before);
}

TEST_F(ChooserTest, BrowseToANameWithoutANumberGivesZero) {
  // "X.SKD" has no digits to take, so the number becomes 0 and the name J0000.
  op_.PickFile("X.SKD");
  op_.OnIdle(DNC_TEMPLATE_JOB_FILE, Click(ui::IDOK));
  EXPECT_EQ(Run(Click(DNC_ID_JOB_FILE_BROWSE)), "J0000");
}

TEST_F(ChooserTest, ACancelledBrowseChangesNothing) {
  op_.OnIdle(DNC_TEMPLATE_JOB_FILE, Click(ui::IDOK));
  // No pick is arranged, so the file request ends as cancelled. The 17 typed before it must
  // survive.
  EXPECT_EQ(Run(Steps({Type(DNC_ID_JOB_FILE_NUMBER, "17"), Click(DNC_ID_JOB_FILE_BROWSE)})), "J0017");
  // The request did take place; otherwise the unchanged number would prove nothing.
  EXPECT_EQ(op_.file_requests.size(), 1u);
}

TEST_F(ChooserTest, APresetRejectedNameIsComplainedAbout) {
  Run(Click(ui::IDCANCEL), "J0000");
  EXPECT_EQ(complaint_, "Invalid Job Schedule File Number: J0000");
  EXPECT_EQ(result_, ui::IDCANCEL);
}

// ---- Received mode -----------------------------------------------------------

struct ReceivedCase {
  const char* name;
  const char* sn;        // the SN token received
  const char* chooser;   // typed into the chooser; nullptr when none opens
  const char* file;      // the file written
  const char* complaint; // what the chooser says
};

// Lets gtest print a failing case by its name.
void PrintTo(const ReceivedCase& c, std::ostream* out) { *out << c.name; }

class ReceivedTest : public ScheduleFixture, public ::testing::WithParamInterface<ReceivedCase> {
 protected:
  Operator op_;
};

TEST_P(ReceivedTest, SavesUnderAValidNameOrOneTheUserChooses) {
  const ReceivedCase& c = GetParam();
  // The received text has one token to a line: the schedule's name, then job 2, then the sheets
  // for that job.
  work_.Write("SCHEDULE.DAT", std::string(c.sn) + "\r\nJN2\r\nSR3\r\n");
  // OK at once, without an edit, is enough to save here, unlike a new schedule in file mode.
  op_.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, Click(ui::IDOK));
  std::string complaint;
  // An action for the chooser is set up only in the cases that expect it to open.
  if (c.chooser != nullptr) {
    op_.OnOpen(DNC_TEMPLATE_JOB_FILE, [&](ui::Dialog& d) {
      complaint = Item(d, DNC_ID_JOB_FILE_COMPLAINT);
      d.QueueSetText(DNC_ID_JOB_FILE_NUMBER, c.chooser);
      d.QueueClick(ui::IDOK);
    });
  }
  CJobScheduleDlg editor(files_, config_, work_.path());
  editor.m_nMode = CJobScheduleDlg::kReceivedMode;
  // Reads the same SCHEDULE.DAT to find the name that was received. The editor gets that name
  // unchecked and decides itself whether it will do.
  CJobSchedule received(files_, config_, work_.path());
  ASSERT_TRUE(received.ReadScheduleFile());
  editor.m_szFileName = received.GetFileName();
  EXPECT_EQ(editor.DoModal(), ui::IDOK);
  EXPECT_EQ(JobFiles(), std::vector<std::string>{c.file});
  const Bytes saved = jobs_.Read(c.file);
  // Four bytes from offset 18 of job 2 hold its sheets required, and the compared text includes
  // the terminator after "SR3".
  EXPECT_EQ(saved.substr(JobAt(2) + 18, 4), std::string("SR3") + '\0');
  // The total is worked out on the way, as the received text has no ST token.
  EXPECT_EQ(saved.substr(1128, 4), std::string("ST3") + '\0');
  EXPECT_EQ(complaint, c.complaint);
  // A bad name is complained about inside the chooser, not in a message box.
  EXPECT_TRUE(op_.boxes.empty());
  // For the name "../x" a plain join would have written this file one level above the job
  // directory.
  EXPECT_FALSE(files_.PathExists(jobs_.path() + "../x.SKD"));
}

// J42 is valid as it stands and is not padded, so it is a different file from J0042.SKD. In the
// other three cases the number typed into the chooser makes the name, such as J0007 from 7.
INSTANTIATE_TEST_SUITE_P(
    Names, ReceivedTest,
    ::testing::Values(
        ReceivedCase{"ValidName", "SNJ0042", nullptr, "J0042.SKD", ""},
        ReceivedCase{"ShortValidNameIsItsOwnFile", "SNJ42", nullptr, "J42.SKD", ""},
        ReceivedCase{"ZeroAsksForANumber", "SNJ0000", "7", "J0007.SKD",
                     "Invalid Job Schedule File Number: J0000"},
        // An empty name has nothing to complain about.
        ReceivedCase{"EmptyAsksForANumber", "SN", "7", "J0007.SKD", ""},
        ReceivedCase{"ANameLeavingTheDirectoryAsksForANumber", "SN../x", "8", "J0008.SKD",
                     "Invalid Job Schedule File Number: ../x"}));

TEST_F(ScheduleFixture, AReceivedScheduleReplacesAFileOnlyAfterYes) {
  Operator op;
  const Bytes former = DefaultRecord("J0042", "01/02/95");
  // No comes first and Yes second; the former file and the received text are written again in each
  // round so that both start alike.
  for (const int answer : {ui::IDNO, ui::IDYES}) {
    jobs_.Write("J0042.SKD", former);
    work_.Write("SCHEDULE.DAT", "SNJ0042\r\nJN1\r\nSR4\r\n");
    op.boxes.clear();
    op.Answer(answer);
    op.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, Click(ui::IDOK));
    CJobScheduleDlg editor(files_, config_, work_.path());
    editor.m_nMode = CJobScheduleDlg::kReceivedMode;
    editor.m_szFileName = "J0042";
    // No ends the editor as IDCANCEL; it does not go back to the open dialog for another try.
    EXPECT_EQ(editor.DoModal(), answer == ui::IDYES ? ui::IDOK : ui::IDCANCEL);
    EXPECT_EQ(op.Texts(), std::vector<std::string>{
                              "J0042.SKD: File Already Exists.\nDo You Wish To Overwrite It?"});
    // Both sides are truth values: the file equals the former one exactly when the answer was No.
    EXPECT_EQ(jobs_.Read("J0042.SKD") == former, answer == ui::IDNO);
  }
}

TEST_F(ScheduleFixture, EditJobScheduleAsksForTheFileFirstAndCancelOpensNoEditor) {
  Operator op;
  // Meant for the first run alone, which must end after the chooser.
  op.OnOpen(DNC_TEMPLATE_JOB_FILE, Click(ui::IDCANCEL));
  RunEditJobSchedule(files_, config_);
  op.OnOpen(DNC_TEMPLATE_JOB_FILE, Steps({Type(DNC_ID_JOB_FILE_NUMBER, "42"), Click(ui::IDOK)}));
  std::string name;
  op.OnOpen(DNC_TEMPLATE_JOB_SCHEDULE, [&](ui::Dialog& d) {
    name = Item(d, DNC_ID_SCHEDULE_FILE_NAME);
    d.QueueClick(ui::IDCANCEL);
  });
  RunEditJobSchedule(files_, config_);
  // Two choosers but one editor: the first run opened nothing after its Cancel, and the second
  // went on to the editor with J0042.
  EXPECT_EQ(op.opened, (std::vector<int>{DNC_TEMPLATE_JOB_FILE, DNC_TEMPLATE_JOB_FILE, DNC_TEMPLATE_JOB_SCHEDULE}));
  EXPECT_EQ(name, "J0042");
}

}  // namespace
}  // namespace tessaly::schedule_test
