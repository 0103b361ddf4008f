// Copying part programs from a CAD/CAM floppy (RenameFromVeldaii), through
// the host's C calls, with the floppies placed by the drive map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "floppy/floppy_fixture.h"
#include "support/error_texts.h"
#include "tessalydnc_ids.h"

namespace tessaly {
namespace {

using test::ProgramText;
using test::Script;
using test::WithCrLf;


// These tests drive the copy dialog through scripted handlers. Each one puts files on the
// temporary drives, registers what the user does on opening or at idle, and registers any message
// box it expects, all before calling RenameFromVeldaii. That call runs the dialog and the copying,
// so its results can be checked only once it returns: the boxes shown, the contents of the program
// directory, and any former copies that must survive. Handlers hand what they saw back to the test
// through the fixture's members or captured locals.
std::vector<std::string> Lines(DncWindow* w, int id) {
  std::vector<std::string> lines;
  for (int i = 0; i < DncItemCount(w, id); ++i) lines.push_back(Script::Line(w, id, i));
  return lines;
}

// The path is in drive-letter form, such as A:\O0042.ncp, not the temporary directory that the
// drive map puts behind it.
std::string DriveMessage(const std::string& path) {
  return "Can not Open File: " + path + ".\nCheck If Drive Ready.";
}

class FromFloppy : public test::FloppyTest {
 protected:
  // What the dialog shows on opening.
  struct Opening {
    // The selected drive with its colon, such as "B:".
    std::string drive;
    // Names in list order without their extension, so ONB.NCP appears as "ONB".
    std::vector<std::string> files;
  };

  // Marks the lines in the order given, then presses Transfer.
  void MarkAndTransfer(std::vector<int> lines) {
    // The handler runs after this method has returned, so it must hold its own copy of the lines;
    // a reference to the parameter would dangle.
    script.OnOpen(DNC_TEMPLATE_FROM_FLOPPY, [this, lines](DncWindow* w) {
      opening = {Script::Item(w, DNC_ID_FLOPPY_DRIVE), Lines(w, DNC_ID_FLOPPY_FILES)};
      for (int line : lines) DncSelectLine(w, DNC_ID_FLOPPY_FILES, line);
      DncClick(w, DNC_IDOK);
    });
  }

  // Filled by a handler while the dialog is open, so it means something only after
  // RenameFromVeldaii returns.
  Opening opening;
};

TEST_F(FromFloppy, OpensOnTheConfiguredDriveOrOnAWhenItIsNeither) {
  drive_a.Write("ONA.NCP", "");
  drive_b.Write("ONB.NCP", "");
  // Drive numbers count from 0 for A, so 1 opens on B. Both 5 and -1 are outside the two drives
  // and fall back to A. Each drive holds a different name, which shows that the list follows the
  // drive.
  const std::pair<int, Opening> cases[] = {
      {1, {"B:", {"ONB"}}}, {0, {"A:", {"ONA"}}}, {5, {"A:", {"ONA"}}}, {-1, {"A:", {"ONA"}}}};
  for (const auto& [configured, expected] : cases) {
    Configure(configured);
    script.OnOpen(DNC_TEMPLATE_FROM_FLOPPY, [this](DncWindow* w) {
      opening = {Script::Item(w, DNC_ID_FLOPPY_DRIVE), Lines(w, DNC_ID_FLOPPY_FILES)};
      DncClick(w, DNC_IDCANCEL);
    });
    RenameFromVeldaii();
    EXPECT_EQ(opening.drive, expected.drive) << configured;
    EXPECT_EQ(opening.files, expected.files) << configured;
  }
  EXPECT_TRUE(FilesOf(programs).empty());
}

TEST_F(FromFloppy, ListsTheNcpFilesAndCopiesTheMarkedOnesInNameOrder) {
  drive_a.Write("O0010.NCP", "O0010\n");
  // One line ends in CR LF and the other in LF alone. Both must arrive with CR LF, so an existing
  // CR must not be doubled.
  drive_a.Write("O0002.NCP", "O0002\r\nG01\n");
  drive_a.Write("PART.TXT", "not a program");
  MarkAndTransfer({1, 0});
  RenameFromVeldaii();
  EXPECT_EQ(opening.files, (std::vector<std::string>{"O0002", "O0010"}));
  EXPECT_EQ(programs.Read("O0002.NC"), "O0002\r\nG01\r\n");
  EXPECT_EQ(programs.Read("O0010.NC"), "O0010\r\n");
  EXPECT_EQ(FilesOf(programs), (std::vector<std::string>{"O0002.NC", "O0010.NC"}));
  EXPECT_TRUE(script.boxes.empty());
}

// A disk written elsewhere may carry the extension in any case: the list
// shows the name part as it is, and the copy opens the file that was listed.
TEST_F(FromFloppy, ExtensionsInAnyCaseAreListedAndCopiedByTheirNamesOnTheDisk) {
  drive_a.Write("O0042.ncp", "N42\n");
  drive_a.Write("O0043.Ncp", "N43\n");
  drive_a.Write("o0044.NCP", "N44\n");
  MarkAndTransfer({0, 1, 2});
  RenameFromVeldaii();
  // The lower-case o is kept in the list and in the target name; only the extension is replaced.
  EXPECT_EQ(opening.files, (std::vector<std::string>{"O0042", "O0043", "o0044"}));
  EXPECT_TRUE(script.boxes.empty());
  EXPECT_EQ(programs.Read("O0042.NC"), "N42\r\n");
  EXPECT_EQ(programs.Read("O0043.NC"), "N43\r\n");
  EXPECT_EQ(programs.Read("o0044.NC"), "N44\r\n");
  EXPECT_EQ(FilesOf(programs), (std::vector<std::string>{"O0042.NC", "O0043.NC", "o0044.NC"}));
}

// The message names the file as it was listed.
TEST_F(FromFloppy, AListedFileGoneBeforeItsCopyIsToldByItsNameOnTheDisk) {
  drive_a.Write("O0042.ncp", "N42\n");
  script.OnOpen(DNC_TEMPLATE_FROM_FLOPPY, [this](DncWindow* w) {
    DncSelectLine(w, DNC_ID_FLOPPY_FILES, 0);
    // The list is already filled when the drive is pointed at a directory that does not exist, so
    // the name can still be marked but opening its file fails.
    TheSession().Drives().SetDriveRoot('A', drive_a.path() + "no-disk/");
    DncClick(w, DNC_IDOK);
  });
  script.Expect(DriveMessage("A:\\O0042.ncp"));
  RenameFromVeldaii();
  EXPECT_EQ(script.boxes, std::vector<std::string>{DriveMessage("A:\\O0042.ncp")});
  EXPECT_TRUE(FilesOf(programs).empty());
}

TEST_F(FromFloppy, ARemovedDiskIsToldOncePerMarkedFileInNameOrderAndChangesNothing) {
  drive_a.Write("O0010.NCP", "NEW\n");
  drive_a.Write("O0002.NCP", "NEW\n");
  programs.Write("O0002.NC", "OLD\r\n");
  script.OnOpen(DNC_TEMPLATE_FROM_FLOPPY, [this](DncWindow* w) {
    DncSelectLine(w, DNC_ID_FLOPPY_FILES, 1);
    DncSelectLine(w, DNC_ID_FLOPPY_FILES, 0);
    TheSession().Drives().SetDriveRoot('A', drive_a.path() + "no-disk/");
    DncClick(w, DNC_IDOK);
  });
  script.Expect(DriveMessage("A:\\O0002.NCP"));
  script.Expect(DriveMessage("A:\\O0010.NCP"));
  RenameFromVeldaii();
  EXPECT_EQ(script.boxes, (std::vector<std::string>{DriveMessage("A:\\O0002.NCP"),
                                                    DriveMessage("A:\\O0010.NCP")}));
  EXPECT_EQ(FilesOf(programs), std::vector<std::string>{"O0002.NC"});
  EXPECT_EQ(programs.Read("O0002.NC"), "OLD\r\n");
}

TEST_F(FromFloppy, SwitchingDrivesDropsTheMarks) {
  drive_a.Write("O0001.NCP", "N1\n");
  drive_b.Write("O0002.NCP", "N2\n");
  std::vector<std::string> on_b;
  script.OnOpen(DNC_TEMPLATE_FROM_FLOPPY, [](DncWindow* w) {
    DncSelectLine(w, DNC_ID_FLOPPY_FILES, 0);
    DncSelectLine(w, DNC_ID_FLOPPY_DRIVE, 1);
  });
  script.OnIdle(DNC_TEMPLATE_FROM_FLOPPY, [&](DncWindow* w) {
    // Idle events can come repeatedly; a filled list means that Transfer has already been pressed.
    if (!on_b.empty()) return;
    on_b = Lines(w, DNC_ID_FLOPPY_FILES);
    DncClick(w, DNC_IDOK);
  });
  RenameFromVeldaii();
  EXPECT_EQ(on_b, std::vector<std::string>{"O0002"});
  EXPECT_TRUE(FilesOf(programs).empty());
  EXPECT_TRUE(script.boxes.empty());
}

TEST_F(FromFloppy, TransferWithNothingMarkedClosesSilently) {
  drive_a.Write("O0001.NCP", "N1\n");
  MarkAndTransfer({});
  RenameFromVeldaii();
  EXPECT_EQ(script.opened, std::vector<int>{DNC_TEMPLATE_FROM_FLOPPY});
  EXPECT_TRUE(FilesOf(programs).empty());
  EXPECT_TRUE(script.boxes.empty());
}

// Two files are marked but only one box is expected: a target that can't be created ends the whole
// transfer, whereas an unreadable source is told file by file.
TEST_F(FromFloppy, AMissingProgramDirectoryIsToldWithTheFirstTargetAndCopiesNothing) {
  drive_a.Write("O0001.NCP", "N1\n");
  drive_a.Write("O0002.NCP", "N2\n");
  const std::string missing = programs.path() + "missing/";
  SetupConfig("", missing.c_str(), "NC", 1, 0, 0, 0);
  MarkAndTransfer({0, 1});
  script.Expect("Can not Open File: " + missing + "O0001.NC.");
  RenameFromVeldaii();
  EXPECT_EQ(script.boxes, std::vector<std::string>{"Can not Open File: " + missing + "O0001.NC."});
  EXPECT_TRUE(FilesOf(programs).empty());
}

TEST_F(FromFloppy, ALongProgramDirectoryIsHeldWhole) {
  drive_a.Write("O0001.NCP", "N1\n");
  // The directory name alone takes 120 characters, before the temporary path and the file name are
  // added.
  const std::string deep(120, 'D');
  programs.MakeDirectory(deep);
  const std::string directory = programs.path() + deep + "/";
  SetupConfig("", directory.c_str(), "NC", 1, 0, 0, 0);
  MarkAndTransfer({0});
  RenameFromVeldaii();
  EXPECT_EQ(programs.Read(deep + "/O0001.NC"), "N1\r\n");
  EXPECT_TRUE(script.boxes.empty());
}

TEST_F(FromFloppy, CancelDuringTheSecondOfThreeKeepsTheFirstAndTheSecondsFormerCopy) {
  // Each program has 300 lines, so that the copy lasts long enough for idle events to come in the
  // middle of it.
  for (const char* name : {"O0001", "O0002", "O0003"}) {
    drive_a.Write(std::string(name) + ".NCP", ProgramText(name, 300));
  }
  programs.Write("O0002.NC", "OLD\r\n");
  MarkAndTransfer({0, 1, 2});
  bool cancelled = false;
  script.OnIdle(DNC_TEMPLATE_FROM_FLOPPY, [&](DncWindow* w) {
    // O0001.NC did not exist at the start, so its presence means the first copy is finished, and a
    // temporary file beside it then belongs to a later one. The flag keeps Cancel to a single
    // press.
    if (cancelled || !programs.Exists("O0001.NC") || !CopyUnderWay(programs)) return;
    DncClick(w, DNC_IDCANCEL);
    cancelled = true;
  });
  RenameFromVeldaii();
  // Without this check the test could go on after a run in which no idle event met the condition.
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(programs.Read("O0001.NC"), WithCrLf(ProgramText("O0001", 300)));
  EXPECT_EQ(programs.Read("O0002.NC"), "OLD\r\n");
  // Neither a temporary file nor O0003.NC may be left behind.
  EXPECT_EQ(FilesOf(programs), (std::vector<std::string>{"O0001.NC", "O0002.NC"}));
  EXPECT_TRUE(script.boxes.empty());
}

TEST_F(FromFloppy, AReadErrorShowsError38KeepsThatFilesFormerCopyAndGoesOn) {
  drive_a.Write("O0001.NCP", ProgramText("O0001", 50));
  drive_a.Write("O0002.NCP", "N2\n");
  programs.Write("O0001.NC", "OLD\r\n");
  script.OnOpen(DNC_TEMPLATE_FROM_FLOPPY, [this](DncWindow* w) {
    DncSelectLine(w, DNC_ID_FLOPPY_FILES, 0);
    DncSelectLine(w, DNC_ID_FLOPPY_FILES, 1);
    // The fault is set just before Transfer, after the list has been read and marked, so that it
    // strikes during the copying. O0001 is the longer file and comes first; O0002 must still be
    // copied after the error.
    files.FailCall(platform::FileCall::kRead, 100);
    DncClick(w, DNC_IDOK);
  });
  script.ExpectErrors({38});
  RenameFromVeldaii();
  EXPECT_EQ(script.boxes, test::ErrorTexts({38}));
  EXPECT_EQ(programs.Read("O0001.NC"), "OLD\r\n");
  EXPECT_EQ(programs.Read("O0002.NC"), "N2\r\n");
  EXPECT_EQ(FilesOf(programs), (std::vector<std::string>{"O0001.NC", "O0002.NC"}));
}

}  // namespace
}  // namespace tessaly
