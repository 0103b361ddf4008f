// CNCDIR.DAT as the controller sent it: read, then every line formatted as
// the directory dialogs show it.
#include "fuzz_world.h"
#include "platform/file_system.h"
#include "programs/program_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  const fuzz::World& world = fuzz::World::Get();
  fuzz::World::WriteFile(world.work() + "CNCDIR.DAT", {data, size});
  CProgramDirectory directory;
  if (directory.ReadCncDirectory(world.files(), world.work())) {
    for (int i = 0; i < directory.GetEntryCount(ProgramList::kCnc); ++i) {
      // Toggling each entry once gives the draining loop below a selection to work through.
      directory.ToggleMark(ProgramList::kCnc, i);
      directory.FormatEntryLine(ProgramList::kCnc, i, i % 2 == 0);
    }
    directory.GetProgramCount();
    directory.GetProgramsRemaining();
    directory.GetMemoryRemainingFeet();
    // Ends only when an empty result comes back, so a take that left its entry selected would hang
    // the run.
    while (!directory.TakeNextSelected(ProgramList::kCnc).empty()) {
    }
  }
  // Stands outside the condition, so the list is also freed after a failed read.
  directory.FreeList(ProgramList::kCnc);
  return 0;
}
