// The simulator's framing and its controller against a PC that writes
// whatever the input says: parsed as a block directly, then cut into chunks
// that arrive 50 ms apart on the in-memory line.
#include <memory>
#include <optional>

#include "fuzz_world.h"
#include "platform/clock.h"
#include "platform/memory_line.h"
#include "sim/controller.h"
#include "sim/drivers.h"
#include "sim/framing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  const std::span<const std::uint8_t> bytes(data, size);
  if (std::optional<sim::Header> header = sim::ParseHeader(bytes)) sim::FrameData(header->name, 0x03);
  if (!bytes.empty()) sim::BlockData(bytes);
  sim::CheckCharacter(bytes);

  const fuzz::World& world = fuzz::World::Get();
  platform::ManualClock clock(0);
  platform::InstallClock(&clock);
  {
    auto line = platform::MemoryLine::Create();
    auto far = line->OpenEnd(platform::End::kFar);
    auto pc = line->OpenEnd(platform::End::kPc);
    sim::Options options;
    options.block_size = 16;
    options.keep_log = false;
    sim::Controller controller(*far, options, world.work() + "store/");
    sim::ManualClockDriver driver(clock, *line, controller);
    for (const std::vector<std::uint8_t>& chunk : fuzz::Chunks(bytes)) {
      static_cast<void>(pc->Write(chunk.data(), chunk.size()));
      clock.Advance(50);
      while (pc->ReadByte() >= 0) {
      }
    }
    clock.Advance(60000);
  }
  platform::InstallClock(nullptr);
  return 0;
}
