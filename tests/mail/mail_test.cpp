// The mail composer and MAIL.DAT: the prompts for empty fields, the limits,
// and the file in the controller's layout byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mail/mail_dlg.h"
#include "mail/mail_file.h"
#include "platform/clock.h"
#include "platform/faulty_file_system.h"
#include "platform/local_time.h"
#include "support/error_texts.h"
#include "support/recording_driver.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

// Kept as a char of its own and joined with +, because a hex escape in a literal takes every hex
// digit that follows: "\x1Bb3" would be read as one escape, not as the escape byte, b and 3.
constexpr char kEsc = '\x1B';

// Tuesday 11 March 1997, 16:00:00.
const platform::LocalDateTime kTuesday{{1997, 3, 11}, 16, 0, 0, 0};

// Types into the composer's fields on opening, and presses buttons on
// each idle event until the script runs out.
class Composer : public test::RecordingDriver {
 public:
  using Step = std::function<void(ui::Dialog&)>;
  // Event 0 is the opening. The shown title, date and time are noted first, and the same call then
  // goes on to run the first step, so a script starts on the opening event itself.
  void OnDialog(ui::Dialog& dialog, int event) override {
    if (event == 0) {
      opened_title = dialog.GetWindowText();
      opened_date = dialog.GetDlgItemText(DNC_ID_MAIL_DATE);
      opened_time = dialog.GetDlgItemText(DNC_ID_MAIL_TIME);
    }
    // With the script used up the driver gives no more input, so a script's last step has to be
    // one that closes the dialog.
    if (steps.empty()) return;
    // Taken off the list before it runs, one per event. A later step therefore sees what the
    // dialog made of the input queued by the step before it.
    Step step = std::move(steps.front());
    steps.erase(steps.begin());
    step(dialog);
  }
  std::vector<Step> steps;
  std::string opened_title;
  std::string opened_date;
  std::string opened_time;
};

// Queues the texts of the four fields. Tests queue the button click after this call, so that the
// fields are filled by the time the click is handled.
void Fill(ui::Dialog& d, const char* from, const char* to, const char* subject,
          const char* message) {
  d.QueueSetText(DNC_ID_MAIL_FROM, from);
  d.QueueSetText(DNC_ID_MAIL_TO, to);
  d.QueueSetText(DNC_ID_MAIL_SUBJECT, subject);
  d.QueueSetText(DNC_ID_MAIL_MESSAGE, message);
}

// Runs one composer against a temporary directory, with the time held at kTuesday. The static
// helpers build the expected MAIL.DAT piece by piece: Header, three Labelled lines, Separator,
// then the message itself.
class MailTest : public ::testing::Test {
 protected:
  // The members, dialog among them, are built before this body runs. The opening test can thus
  // find 16:00:00 only if the dialog reads the time when it opens, not when it is constructed.
  MailTest() {
    platform::InstallClock(&clock);
    platform::InstallFixedTime(kTuesday);
  }
  // This body runs before the members are destroyed, so the installed pointer to clock is taken
  // back while clock still exists.
  ~MailTest() override {
    platform::InstallFixedTime(std::nullopt);
    platform::InstallClock(nullptr);
  }

  // Runs the composer with `steps`; its modal result.
  int Compose(std::vector<Composer::Step> steps) {
    composer.steps = std::move(steps);
    return dialog.DoModal();
  }

  // The date and time are kTuesday's, written out, so this fits only a mail composed while that
  // time is installed.
  static std::string Header() {
    return std::string{kEsc} + "sMAIL>" + kEsc + "t   Tuesday, 03/11/97  16:00:00\r\n\r\n";
  }
  // The callers pad each label to 8 characters ("To:" with five spaces, "From:" with three), which
  // makes the values start in the same column.
  static std::string Labelled(const std::string& label, const std::string& value) {
    return std::string{kEsc} + "b3" + label + kEsc + "b7" + value + "\r\n\r\n";
  }
  static std::string Separator() {
    return std::string{kEsc} + "b6" + std::string(79, '-') + kEsc + "b7\r\n\r\n";
  }

  platform::ManualClock clock{0};
  test_support::TempDir work;
  test::TestFiles test_files;
  platform::FaultyFileSystem& files = test_files.files;
  Composer composer;
  // Declared after files and work because it is built from both. Tests that need a fresh composer
  // for each pass make their own instead.
  CMailDlg dialog{files, work.path()};
};

TEST_F(MailTest, OpensWithTheDateAndTimeOfOpening) {
  Compose({[](ui::Dialog& d) { d.QueueClick(ui::IDCANCEL); }});
  EXPECT_EQ(composer.opened_title, "New Message");
  EXPECT_EQ(composer.opened_date, "Tuesday, 03/11/97");
  EXPECT_EQ(composer.opened_time, "16:00:00");
}

TEST_F(MailTest, TheFileHoldsTheMailInTheControllersLayout) {
  EXPECT_EQ(Compose({[](ui::Dialog& d) {
              // The percent sign would come out wrong if a field's text were used as a printf
              // format.
              Fill(d, "OFFICE 100%", "MACHINE 7", "NEXT SHEET", "AB\r\nCD");
              d.QueueClick(ui::IDOK);
            }}),
            ui::IDOK);
  // The message has its CR LF from the edit field, and text-mode writing turns the LF into CR LF
  // once more, so "AB\r\nCD" becomes "AB\r\r\nCD". No line end is added after the last line.
  EXPECT_EQ(work.Read("MAIL.DAT"), Header() + Labelled("From:   ", "OFFICE 100%") +
                                       Labelled("To:     ", "MACHINE 7") +
                                       Labelled("Subj:   ", "NEXT SHEET") + Separator() +
                                       "AB\r\r\nCD");
  EXPECT_TRUE(composer.Messages().empty());
}

TEST_F(MailTest, DatesCountTheYearFrom1900AndNameTheDay) {
  // The year is the full count since 1900, not its last two digits: 2000 gives 100 and 2026 gives
  // 126, so the text grows by a character from 2000 on.
  const std::pair<platform::LocalDate, const char*> cases[] = {
      {{1997, 3, 11}, "Tuesday, 03/11/97"},
      {{2000, 1, 2}, "Sunday, 01/02/100"},
      {{2026, 12, 19}, "Saturday, 12/19/126"},
  };
  for (const auto& [date, text] : cases) {
    platform::InstallFixedTime(platform::LocalDateTime{date, 9, 5, 7, 0});
    EXPECT_EQ(FormatMailDate(platform::Now()), text);
    EXPECT_EQ(FormatMailTime(platform::Now()), "09:05:07");
  }
}

// One mail with at least one empty field, the prompt it must bring up, and the id of the field
// that must then have the focus. The name also becomes part of the test's name, so it is made of
// letters only.
struct PromptCase {
  const char* name;
  const char* from;
  const char* to;
  const char* subject;
  const char* message;
  const char* prompt;
  int field;
};

// GoogleTest finds this by argument lookup and shows the case by name; without it a failure would
// print the struct's raw bytes.
void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

class EmptyFieldTest : public MailTest, public ::testing::WithParamInterface<PromptCase> {};

// The first step presses OK on the incomplete mail, and the second looks at the dialog afterwards.
// Were the dialog to close on that OK, the second step would not run and focus would stay 0,
// failing the check below.
TEST_P(EmptyFieldTest, PromptsForTheFirstEmptyFieldSelectsItAndStaysOpen) {
  const PromptCase& c = GetParam();
  work.Write("MAIL.DAT", "EARLIER MAIL");
  int focus = 0;
  bool selected_whole = false;
  Compose({[&](ui::Dialog& d) {
             Fill(d, "X", "X", "X", "X");
             Fill(d, c.from, c.to, c.subject, c.message);
             d.QueueClick(ui::IDOK);
           },
           [&](ui::Dialog& d) {
             focus = d.GetFocusId();
             const ui::Control& field = *d.Find(focus);
             // The field asked for is the empty one, so here the whole text is the range 0 to 0.
             selected_whole = field.sel_start == 0 &&
                              field.sel_end == static_cast<int>(field.text.size());
             d.QueueClick(ui::IDCANCEL);
           }});
  // One prompt exactly, even when all four fields are empty: the check stops at the first one.
  EXPECT_EQ(composer.Texts(), std::vector<std::string>{c.prompt});
  EXPECT_EQ(composer.Messages()[0].type, 0u);
  EXPECT_EQ(focus, c.field);
  EXPECT_TRUE(selected_whole);
  EXPECT_EQ(work.Read("MAIL.DAT"), "EARLIER MAIL");
}

// Every field is typed first and then cleared, or left as typed.
INSTANTIATE_TEST_SUITE_P(
    Prompts, EmptyFieldTest,
    ::testing::Values(
        PromptCase{"AllEmptyAsksForFromOnly", "", "", "", "",
                   "Please Enter Information for the field From:", DNC_ID_MAIL_FROM},
        PromptCase{"ToIsNext", "ME", "", "", "", "Please Enter Information for the field To:", DNC_ID_MAIL_TO},
        PromptCase{"SubjectIsNext", "ME", "YOU", "", "HI",
                   "Please Enter Information for the field Subject:", DNC_ID_MAIL_SUBJECT},
        PromptCase{"OnlyTheMessageIsEmpty", "ME", "YOU", "HI", "",
                   "Please Enter the content of mail.", DNC_ID_MAIL_MESSAGE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailTest, ASubjectOf79CharactersIsWholeAndAn80thCannotBeTyped) {
  int accepted = 0;
  Compose({[&](ui::Dialog& d) {
    Fill(d, "ME", "YOU", "", "HI");
    // QueueSetText returns how many characters the field took, here 79 of the 80 offered.
    accepted = d.QueueSetText(DNC_ID_MAIL_SUBJECT, std::string(80, 'S'));
    d.QueueClick(ui::IDOK);
  }});
  EXPECT_EQ(accepted, 79);
  EXPECT_EQ(dialog.m_strSubject, std::string(79, 'S'));
  EXPECT_NE(work.Read("MAIL.DAT").find(Labelled("Subj:   ", std::string(79, 'S'))),
            std::string::npos);
}

TEST_F(MailTest, TheFieldLimits) {
  std::vector<int> accepted;
  Compose({[&](ui::Dialog& d) {
    // 2000 characters exceed each field's limit, so the count accepted is the limit itself.
    for (int id : {DNC_ID_MAIL_FROM, DNC_ID_MAIL_TO, DNC_ID_MAIL_SUBJECT, DNC_ID_MAIL_MESSAGE}) {
      accepted.push_back(d.QueueSetText(id, std::string(2000, 'x')));
    }
    d.QueueClick(ui::IDCANCEL);
  }});
  EXPECT_EQ(accepted, (std::vector<int>{79, 79, 79, 1027}));
}

TEST_F(MailTest, ASecondMailReplacesTheFirst) {
  // The second body is shorter, 6 characters against 24, so a file rewritten without being
  // truncated would still end in text of the first mail.
  for (const char* body : {"FIRST MAIL, A LONGER ONE", "SECOND"}) {
    CMailDlg composer_dialog(files, work.path());
    composer.steps = {[body](ui::Dialog& d) {
      Fill(d, "ME", "YOU", "HI", body);
      d.QueueClick(ui::IDOK);
    }};
    EXPECT_EQ(composer_dialog.DoModal(), ui::IDOK);
  }
  const std::string file = work.Read("MAIL.DAT");
  EXPECT_TRUE(file.ends_with(Separator() + "SECOND"));
  EXPECT_EQ(file.find("FIRST"), std::string::npos);
}

TEST_F(MailTest, CancelLeavesMailDatAlone) {
  work.Write("MAIL.DAT", "EARLIER MAIL");
  EXPECT_EQ(Compose({[](ui::Dialog& d) {
              // The mail is complete and would pass the prompts, so only the Cancel button keeps
              // the file as it was.
              Fill(d, "ME", "YOU", "HI", "THERE");
              d.QueueClick(ui::IDCANCEL);
            }}),
            ui::IDCANCEL);
  EXPECT_EQ(work.Read("MAIL.DAT"), "EARLIER MAIL");
}

TEST_F(MailTest, AMailDatThatCannotBeWrittenIsError30AndNotToBeSent) {
  // Two ways to fail: the file cannot be opened at all, or it opens and its first write fails.
  // Both must end in the same single message.
  for (const bool missing_directory : {true, false}) {
    SCOPED_TRACE(missing_directory ? "no working directory" : "a write fails");
    composer.Clear();
    if (!missing_directory) files.FailCall(platform::FileCall::kWrite, 1);
    CMailDlg composer_dialog(files, missing_directory ? work.path() + "missing/" : work.path());
    composer.steps = {[](ui::Dialog& d) {
      Fill(d, "ME", "YOU", "HI", "THERE");
      d.QueueClick(ui::IDOK);
    }};
    // OK was clicked, yet the result is IDCANCEL, which is how the caller learns that there is no
    // mail to send.
    EXPECT_EQ(composer_dialog.DoModal(), ui::IDCANCEL);
    files.FailCall(platform::FileCall::kWrite, 0);
    EXPECT_EQ(composer.Texts(), test::ErrorTexts({30}));
  }
}

}  // namespace
}  // namespace tessaly
