// A job schedule from outside: the first input byte picks SCHEDULE.DAT as
// received from the controller or a .SKD file in the job directory, the rest
// is the file. Parsed or loaded, saved, and exported again.
#include "fuzz_world.h"
#include "schedule/job_schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size == 0) return 0;
  const fuzz::World& world = fuzz::World::Get();
  world.Clear();
  CJobSchedule schedule(world.files(), world.config(), world.work());
  if (data[0] % 2 == 0) {
    fuzz::World::WriteFile(world.work() + "SCHEDULE.DAT", {data + 1, size - 1});
    if (!schedule.Load("", CJobSchedule::kReceivedMode)) return 0;
    schedule.UpdateRemainingSheets();
    schedule.SaveAs("J0001");
  } else {
    fuzz::World::WriteFile(world.jobs() + "J0001.SKD", {data + 1, size - 1});
    if (!schedule.Load("J0001", CJobSchedule::kFileMode)) return 0;
    schedule.Save();
  }
  CJobSchedule exported(world.files(), world.config(), world.work());
  exported.ExportScheduleFile("J0001");
  return 0;
}
