// The link and the transfer loops against a controller that says whatever
// the input says: the first byte picks the operation (receive the
// directory, receive a program, send one, delete one), the rest is cut into
// the chunks the "controller" writes, one each time the PC has written
// something. The manual clock runs every time-out at once, so each run ends
// when the chunks run out.
#include <memory>
#include <optional>

#include "fuzz_world.h"
#include "platform/clock.h"
#include "platform/memory_line.h"
#include "tessalydnc.h"

namespace {

using namespace tessaly;

// The far end of the line: takes what the PC wrote, answers with the next
// chunk a millisecond later.
class ScriptedController {
 public:
  ScriptedController(platform::ManualClock& clock, platform::MemoryLine& line,
                     std::vector<std::vector<std::uint8_t>> chunks)
      : clock_(clock), line_(line), chunks_(std::move(chunks)),
        port_(line.OpenEnd(platform::End::kFar)) {
    line_.OnArrival(platform::End::kFar, [this] { Schedule(); });
  }
  ~ScriptedController() {
    line_.OnArrival(platform::End::kFar, nullptr);
    if (pending_) clock_.Cancel(*pending_);
  }

 private:
  void Schedule() {
    if (pending_) return;
    pending_ = clock_.Schedule(clock_.NowMs() + 1, [this] {
      pending_.reset();
      while (port_->ReadByte() >= 0) {
      }
      if (next_ < chunks_.size()) {
        const std::vector<std::uint8_t>& chunk = chunks_[next_++];
        static_cast<void>(port_->Write(chunk.data(), chunk.size()));
      }
    });
  }

  platform::ManualClock& clock_;
  platform::MemoryLine& line_;
  std::vector<std::vector<std::uint8_t>> chunks_;
  std::size_t next_ = 0;
  std::unique_ptr<platform::SerialPort> port_;
  std::optional<platform::ManualClock::EventId> pending_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::World& world = fuzz::World::Get();
  world.Clear();
  static const std::uint8_t kProgram[] = "O12 (FUZZ)\r\nG01 X1.0\r\n";
  fuzz::World::WriteFile(world.programs() + "O12", kProgram);

  platform::ManualClock clock(0);
  clock.SetHorizon(24LL * 3600 * 1000);  // longer than any run: a hang
  platform::InstallClock(&clock);
  auto line = platform::MemoryLine::Create();
  {
    ScriptedController controller(clock, *line, fuzz::Chunks({data + 1, size - 1}));
    platform::InstallPortOpener(
        [line](const std::string&) { return line->OpenEnd(platform::End::kPc); });
    fOpenComm("SIM", 7, 4, 0, 1);
    switch (data[0] % 4) {
      case 0: ReceiveDirectory(nullptr); break;
      case 1: ReceiveProgramAndSetup(); break;
      case 2: SendProgramAndSetup("O12"); break;
      default: DeleteSingleProgramAndSetup(); break;
    }
    fCloseComm();
    platform::InstallPortOpener({});
  }
  platform::InstallClock(nullptr);
  return 0;
}
