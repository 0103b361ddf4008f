// Operator mail end to end: the composer through the host's C calls, and
// the mail on the line against the simulated controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/script.h"
#include "platform/local_time.h"
#include "support/error_texts.h"
#include "support/sim_line.h"
#include "support/sim_world.h"
#include "support/temp_dir.h"
#include "support/wire_bytes.h"
#include "tessalydnc.h"

namespace tessaly {
namespace {

using test::B;
using test::Bytes;
using test::Concat;
using test::Data;


// The header block of a mail: SOH S N L STX, no data, ETX and its check.
const Bytes kMailHeader = B({0x01, 'S', 'N', 'L', 0x02, 0x03, 'S' ^ 'N' ^ 'L' ^ 0x02 ^ 0x03});

// Drops a CR only when an LF comes right after it; a lone CR, or one that ends the text, stays.
// "A\r\nB\r" gives "A\nB\r".
std::string WithoutCrBeforeLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// A body of many lines, so that the mail needs three blocks.
std::string LongBody() {
  std::string body;
  // Numbers 10 to 51 have two digits each, so all 42 lines are 24 bytes here and 23 once their CR
  // is gone: 966, and 969 with "END". The fields above the body must bring the mail past 1024.
  for (int i = 10; i < 52; ++i) body += "LINE " + std::to_string(i) + " OF THE MESSAGE\r\n";
  return body + "END";
}

// Holds a configured library with its port open against the simulated controller. Derived fixtures
// pass `options` to put a fault on the line, since the controller is built before the
// constructor's body runs.
class MailOnTheLine : public ::testing::Test, public test::SimWorld {
 protected:
  explicit MailOnTheLine(sim::Options options = {}) : SimWorld(std::move(options)) {
    platform::InstallFixedTime(platform::LocalDateTime{{1997, 3, 11}, 16, 0, 0, 0});
    Configure(0);
    Open();
  }
  // The fixed time is global and would otherwise carry over into later tests.
  ~MailOnTheLine() override { platform::InstallFixedTime(std::nullopt); }

  void Configure(int comm_type) { ConfigureLibrary({"", work_.path(), "", comm_type}); }

  void ComposeAndSend(const std::string& body) {
    // The handler has to be registered before Mail(), which opens the composer and runs the whole
    // exchange before it returns.
    script_.OnOpen(DNC_TEMPLATE_MAIL, [body](DncWindow* w) {
      DncSetItemText(w, DNC_ID_MAIL_FROM, "OFFICE");
      DncSetItemText(w, DNC_ID_MAIL_TO, "MACHINE 7");
      DncSetItemText(w, DNC_ID_MAIL_SUBJECT, "NEXT JOB");
      DncSetItemText(w, DNC_ID_MAIL_MESSAGE, body.c_str());
      DncClick(w, DNC_IDOK);
    });
    Mail();
  }

  test::Script script_;
};

TEST_F(MailOnTheLine, GoesAsHeaderAndBlocksOf512WithEachCrLfOnDiskSentAsLf) {
  ComposeAndSend(LongBody());
  // The expected bytes are taken from the file the library wrote, so this test does not pin the
  // layout of the mail's fields.
  const std::string sent = WithoutCrBeforeLf(work_.Read("MAIL.DAT"));
  // Stops here on a shorter mail: the third block would be empty at 1024 bytes, and substr(1024)
  // would throw below that.
  ASSERT_GT(sent.size(), 1024u);
  EXPECT_NE(sent.find("MESSAGE\r\nLINE 11 "), std::string::npos);
  EXPECT_EQ(sim_.FromPc(), Concat({B({0x05}), kMailHeader, Data(sent.substr(0, 512)),
                                   Data(sent.substr(512, 512)), Data(sent.substr(1024)),
                                   B({0x04})}));
  EXPECT_EQ(sim_.store.Read("mail/0001.txt"), sent);
  EXPECT_EQ(script_.opened, (std::vector<int>{DNC_TEMPLATE_MAIL, DNC_TEMPLATE_COMM}));
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(MailOnTheLine, ShowsSendingMailAndIsSentWithCommunicationTypeThree) {
  Configure(3);
  std::string caption;
  // Each idle event overwrites the caption, so the last one shown is what gets compared.
  script_.OnIdle(DNC_TEMPLATE_COMM, [&](DncWindow* w) { caption = test::Script::Item(w, DNC_ID_COMM_CAPTION); });
  ComposeAndSend("HELLO");
  EXPECT_EQ(caption, "SENDING MAIL");
  EXPECT_TRUE(sim_.store.Read("mail/0001.txt").ends_with("\n\nHELLO"));
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(MailOnTheLine, AMailDatThatCannotBeCreatedIsError30AndNothingIsSent) {
  LoseWorkingDirectory();
  script_.ExpectErrors({30});
  ComposeAndSend("HELLO");
  EXPECT_EQ(script_.boxes, test::ErrorTexts({30}));
  // The composer alone was opened: the failure comes before any communication dialog.
  EXPECT_EQ(script_.opened, std::vector<int>{DNC_TEMPLATE_MAIL});
  EXPECT_TRUE(sim_.FromPc().empty());
}

TEST_F(MailOnTheLine, CancelSendsNothing) {
  script_.OnOpen(DNC_TEMPLATE_MAIL, [](DncWindow* w) {
    DncSetItemText(w, DNC_ID_MAIL_FROM, "OFFICE");
    DncClick(w, DNC_IDCANCEL);
  });
  Mail();
  EXPECT_EQ(script_.opened, std::vector<int>{DNC_TEMPLATE_MAIL});
  EXPECT_TRUE(sim_.FromPc().empty());
  EXPECT_FALSE(work_.Exists("MAIL.DAT"));
}

class RefusedMail : public MailOnTheLine {
 protected:
  RefusedMail() : MailOnTheLine(test::WithFault({sim::FaultKind::kRefuseBlock, 1})) {}
};

TEST_F(RefusedMail, ShowsTheLinksMessageThenError36AndKeepsMailDat) {
  // The order counts: the link's own message first, then the one for the failed send.
  script_.ExpectErrors({27, 36});
  ComposeAndSend("HELLO");
  EXPECT_EQ(script_.boxes, test::ErrorTexts({27, 36}));
  EXPECT_TRUE(work_.Read("MAIL.DAT").ends_with("HELLO"));
  EXPECT_FALSE(sim_.store.Exists("mail/0001.txt"));
}

}  // namespace
}  // namespace tessaly
