// Copying a part program onto a CAD/CAM floppy (RenameToVeldaii), through
// the host's C calls, with the floppies placed by the drive map.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "floppy/floppy_fixture.h"
#include "floppy/to_floppy_dlg.h"
#include "programs/program_paths.h"
#include "support/error_texts.h"
#include "support/killed_host.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

using test::ProgramText;
using test::WithCrLf;

// Follows the target path when the floppy side fails; a missing source or a refused name ends its
// message with a plain full stop instead.
constexpr char kDriveReady[] = ".\nCheck If Drive Ready.";

class ToFloppy : public test::FloppyTest {
 protected:
  // The PC's program, with line-feed ends.
  std::string Source(const std::string& text = "O0042 (BRACKET)\nG01 X1.0\n") {
    // The file is written before the path is returned, so a caller may arm a fault afterwards that
    // hits only the copy. A call such as Source().c_str() inside an argument list is valid because
    // the temporary string lives until the whole call ends.
    programs.Write("O0042.PRG", text);
    return programs.path() + "O0042.PRG";
  }
};

TEST_F(ToFloppy, DriveZeroWritesDriveAWithCrLfLineEndsAndShowsThePaths) {
  const std::string source = Source();
  std::vector<std::string> shown;
  // The texts are read while the dialog opens, because RenameToVeldaii returns only after it is
  // done and hands back no window to ask.
  script.OnOpen(DNC_TEMPLATE_TO_FLOPPY, [&](DncWindow* w) {
    for (int id : {DNC_ID_FLOPPY_STATUS, DNC_ID_FLOPPY_SOURCE, DNC_ID_FLOPPY_TARGET}) shown.push_back(test::Script::Item(w, id));
  });
  RenameToVeldaii(source.c_str(), "O0042", 0);
  EXPECT_EQ(drive_a.Read("O0042.NCP"), "O0042 (BRACKET)\r\nG01 X1.0\r\n");
  EXPECT_EQ(FilesOf(drive_a), std::vector<std::string>{"O0042.NCP"});
  // The boxes show their text in capitals.
  std::string upper_source = source;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // path byte above 127 would give where char is signed.
  for (char& c : upper_source) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(shown, (std::vector<std::string>{"FILE TRANSFER...", upper_source, "A:\\O0042.NCP"}));
  EXPECT_EQ(script.opened, std::vector<int>{DNC_TEMPLATE_TO_FLOPPY});
  EXPECT_TRUE(script.boxes.empty());
}

TEST_F(ToFloppy, EveryOtherDriveIndexWritesDriveB) {
  const std::string source = Source();
  // Each index gets its own target name, O1 and O7, so both copies remain to be seen and neither
  // can hide the other.
  for (const int drive : {1, 7}) {
    RenameToVeldaii(source.c_str(), ("O" + std::to_string(drive)).c_str(), drive);
  }
  EXPECT_EQ(FilesOf(drive_b), (std::vector<std::string>{"O1.NCP", "O7.NCP"}));
  EXPECT_TRUE(FilesOf(drive_a).empty());
}

TEST_F(ToFloppy, TheStatusEndsAsCompletedAfterAPause) {
  const std::string source = Source();
  // The dialog is built directly here instead of through RenameToVeldaii, so that its status text
  // can still be read after DoModal has returned.
  CToFloppyDlg dialog(TheSession().Files(), TheSession().Time());
  dialog.m_strSourcePath = source;
  dialog.m_strTargetName = "O0042";
  const platform::Millis opened = clock.NowMs();
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(dialog.GetDlgItemText(DNC_ID_FLOPPY_STATUS), "Completed");
  // Measured on the fixture's clock, at least 110 ms must pass between the opening and the return.
  EXPECT_GE(clock.NowMs() - opened, 10 + 100);
}

TEST_F(ToFloppy, AnExistingTargetIsReplaced) {
  // The old file is far longer than the four bytes of the new one, so a copy that overwrote
  // without truncating would leave a tail of O characters.
  drive_a.Write("O0042.NCP", std::string(3000, 'O'));
  RenameToVeldaii(Source("N1\n").c_str(), "O0042", 0);
  EXPECT_EQ(drive_a.Read("O0042.NCP"), "N1\r\n");
  EXPECT_TRUE(script.boxes.empty());
}

TEST_F(ToFloppy, AMissingSourceIsShownWithItsPathAndLeavesTheFloppyFile) {
  drive_a.Write("O0042.NCP", "OLD\r\n");
  const std::string missing = programs.path() + "MISSING.PRG";
  script.Expect("Can not Open File: " + missing + ".");
  RenameToVeldaii(missing.c_str(), "O0042", 0);
  EXPECT_EQ(script.boxes, std::vector<std::string>{"Can not Open File: " + missing + "."});
  EXPECT_EQ(drive_a.Read("O0042.NCP"), "OLD\r\n");
  EXPECT_EQ(FilesOf(drive_a), std::vector<std::string>{"O0042.NCP"});
}

TEST_F(ToFloppy, NoDiskAsksToCheckTheDriveWithTheTargetPath) {
  TheSession().Drives().SetDriveRoot('A', drive_a.path() + "no-disk/");
  script.Expect(std::string("Can not Open File: A:\\O0042.NCP") + kDriveReady);
  RenameToVeldaii(Source().c_str(), "O0042", 0);
  EXPECT_EQ(script.boxes, std::vector<std::string>{std::string("Can not Open File: A:\\O0042.NCP") +
                                                   kDriveReady});
  EXPECT_TRUE(FilesOf(drive_a).empty());
}

TEST_F(ToFloppy, CancelBeforeTheStartCopiesNothing) {
  script.OnOpen(DNC_TEMPLATE_TO_FLOPPY, [](DncWindow* w) { DncClick(w, DNC_IDCANCEL); });
  RenameToVeldaii(Source().c_str(), "O0042", 0);
  EXPECT_TRUE(FilesOf(drive_a).empty());
  EXPECT_TRUE(script.boxes.empty());
}

TEST_F(ToFloppy, CancelDuringTheCopyHidesTheDialogButTheCopyRunsToItsEnd) {
  const std::string text = ProgramText("A", 300);
  bool cancelled = false;
  script.OnIdle(DNC_TEMPLATE_TO_FLOPPY, [&](DncWindow* w) {
    // Idle events can come many times: the click waits until the copy has begun and is then made
    // only once.
    if (cancelled || !CopyUnderWay(drive_a)) return;
    DncClick(w, DNC_IDCANCEL);
    cancelled = true;
  });
  RenameToVeldaii(Source(text).c_str(), "O0042", 0);
  // Without this check the test would also pass if the copy had finished before any idle event
  // clicked Cancel.
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(drive_a.Read("O0042.NCP"), WithCrLf(text));
}

TEST_F(ToFloppy, AReadErrorShowsError38AndKeepsTheFormerCopy) {
  drive_a.Write("O0042.NCP", "OLD\r\n");
  const std::string source = Source(ProgramText("A", 50));
  files.FailCall(platform::FileCall::kRead, 200);
  script.ExpectErrors({38});
  RenameToVeldaii(source.c_str(), "O0042", 0);
  // Shows that the armed read fault was really hit; otherwise the error expected below would have
  // another cause.
  EXPECT_FALSE(files.FaultPending());
  EXPECT_EQ(script.boxes, test::ErrorTexts({38}));
  EXPECT_EQ(drive_a.Read("O0042.NCP"), "OLD\r\n");
  EXPECT_EQ(FilesOf(drive_a), std::vector<std::string>{"O0042.NCP"});
}

TEST_F(ToFloppy, AWriteErrorAsksToCheckTheDriveAndKeepsTheFormerCopy) {
  drive_a.Write("O0042.NCP", "OLD\r\n");
  const std::string source = Source(ProgramText("A", 50));
  files.FailCall(platform::FileCall::kWrite, 3);
  script.Expect(std::string("Can not Open File: A:\\O0042.NCP") + kDriveReady);
  RenameToVeldaii(source.c_str(), "O0042", 0);
  EXPECT_EQ(script.boxes, std::vector<std::string>{std::string("Can not Open File: A:\\O0042.NCP") +
                                                   kDriveReady});
  EXPECT_EQ(drive_a.Read("O0042.NCP"), "OLD\r\n");
  // The former copy must be the only file left, so the broken-off copy may leave no partial file
  // beside it.
  EXPECT_EQ(FilesOf(drive_a), std::vector<std::string>{"O0042.NCP"});
}

TEST_F(ToFloppy, LongSourcePathsAndTargetNamesAreHeldWhole) {
  programs.MakeDirectory(std::string(120, 'D'));
  const std::string source = programs.path() + std::string(120, 'D') + "/O0042.PRG";
  programs.Write(std::string(120, 'D') + "/O0042.PRG", "N1\n");
  // The directory name and the file part alone make 120 + 10 = 130 characters, so any root in
  // front takes the path past 130.
  ASSERT_GT(source.size(), 130u);
  const std::string name(110, 'N');
  std::string shown_source;
  script.OnOpen(DNC_TEMPLATE_TO_FLOPPY, [&](DncWindow* w) {
    char buf[512];
    DncItemText(w, DNC_ID_FLOPPY_SOURCE, buf, sizeof buf);
    shown_source = buf;
  });
  RenameToVeldaii(source.c_str(), name.c_str(), 0);
  // Only the lengths are compared, because the box shows the path in capitals; a cut path would
  // come out shorter.
  EXPECT_EQ(shown_source.size(), source.size());
  EXPECT_EQ(drive_a.Read(name + ".NCP"), "N1\r\n");
  EXPECT_TRUE(script.boxes.empty());
}

// The copy's own temporary file has a short name, so any target name the
// floppy's file system takes can be copied; a longer one it refuses.
TEST_F(ToFloppy, TargetNamesUpToTheLongestFileNameAreCopied) {
  const std::string source = Source("N1\n");
  // The extension counts towards the file name's limit: with a NAME_MAX of 255 and the four
  // characters of .NCP, the longest target name is 251.
  const std::size_t longest = NAME_MAX - kFloppyExtension.size();
  for (std::size_t length : {std::size_t{245}, longest}) {
    const std::string name(length, 'N');
    script.boxes.clear();
    RenameToVeldaii(source.c_str(), name.c_str(), 0);
    EXPECT_TRUE(script.boxes.empty()) << length;
    EXPECT_EQ(drive_a.Read(name + ".NCP"), "N1\r\n") << length;
    EXPECT_EQ(FilesOf(drive_a), std::vector<std::string>{name + ".NCP"}) << length;
    // Removed so that the next length finds an empty floppy and its listing holds its own file
    // alone.
    std::filesystem::remove(drive_a.path() + name + ".NCP");
  }
  // One character more makes the full name NAME_MAX + 1 long, which the file system refuses, so
  // the copy fails as it does with no disk.
  const std::string too_long(longest + 1, 'N');
  script.boxes.clear();
  script.Expect("Can not Open File: A:\\" + too_long + ".NCP" + kDriveReady);
  RenameToVeldaii(source.c_str(), too_long.c_str(), 0);
  EXPECT_EQ(script.boxes,
            std::vector<std::string>{"Can not Open File: A:\\" + too_long + ".NCP" + kDriveReady});
  EXPECT_TRUE(FilesOf(drive_a).empty());
}

TEST_F(ToFloppy, ACopyClearsWhatAKilledCopyLeftOnTheFloppy) {
  // Both assertions guard the setup: unless exactly one leftover file lies on the floppy, the
  // listing after the copy would prove nothing about clearing.
  ASSERT_FALSE(test::FileLeftByAKilledHost(drive_a.path() + "O0042.NCP").empty());
  ASSERT_EQ(FilesOf(drive_a).size(), 1u);
  const std::string source = Source("N1\n");
  RenameToVeldaii(source.c_str(), "O0042", 0);
  EXPECT_EQ(FilesOf(drive_a), std::vector<std::string>{"O0042.NCP"});
  EXPECT_TRUE(script.boxes.empty());
}

TEST_F(ToFloppy, ANameThatWouldLeaveTheRootIsRefused) {
  // SUB really exists, so a name leading into it is refused for its form and not because the
  // directory is missing.
  drive_a.MakeDirectory("SUB");
  const std::string source = Source();
  // Both kinds of slash are tried, along with the bare parent name and the empty name, which would
  // otherwise give a file called just .NCP.
  for (const char* name : {"../O0042", "..\\O0042", "SUB/O0042", "SUB\\O0042", "..", ""}) {
    script.boxes.clear();
    script.Expect("Can not Open File: A:\\" + std::string(name) + ".NCP.");
    RenameToVeldaii(source.c_str(), name, 0);
    EXPECT_EQ(script.boxes,
              std::vector<std::string>{"Can not Open File: A:\\" + std::string(name) + ".NCP."})
        << name;
  }
  EXPECT_EQ(FilesOf(drive_a), std::vector<std::string>{});
  // These are the places where an escaped copy would land: inside SUB, or beside the floppy's root
  // for the names that begin with two dots.
  EXPECT_TRUE(TheSession().MachineFiles().ListMatching(drive_a.path() + "SUB/", "*").empty());
  EXPECT_TRUE(TheSession().MachineFiles().ListMatching(drive_a.path() + "../", "*.NCP").empty());
}

}  // namespace
}  // namespace tessaly
