// What a run came to, for the exit status: an error outweighs a question
// nobody answered, and the last error carries its details.
#include "exit_report.h"

#include <gtest/gtest.h>

namespace tessaly::host {
namespace {

TEST(ExitReport, AnErrorOutweighsAnUnansweredQuestion) {
  ExitReport nothing;
  EXPECT_EQ(nothing.Status(), kExitDone);
  ExitReport unanswered;
  unanswered.Unanswered();
  EXPECT_EQ(unanswered.Status(), kExitUnanswered);
  ExitReport both;
  both.Unanswered();
  both.Error("Can not Open File");
  both.AddDetail("parts/O1.NC: No such file or directory");
  EXPECT_EQ(both.Status(), kExitFailed);
  EXPECT_EQ(both.LastError(), "Can not Open File: parts/O1.NC: No such file or directory");
  // A message of two lines keeps its line break and takes its detail below.
  ExitReport lines;
  lines.Error("Can not Open File: A:\\O1.NCP.\nCheck If Drive Ready.");
  lines.AddDetail("floppy/O1.NCP: Is a directory");
  EXPECT_EQ(lines.LastError(),
            "Can not Open File: A:\\O1.NCP.\nCheck If Drive Ready.\nfloppy/O1.NCP: Is a directory");
}

}  // namespace
}  // namespace tessaly::host
