// A program's .SET or .GMT file as another program (or a floppy) left it:
// the first input byte picks which, the rest is the file. Loaded for the
// editor, exported as SETUP.DAT, and stored again from the record.
#include "fuzz_world.h"
#include "setup/setup_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size == 0) return 0;
  const fuzz::World& world = fuzz::World::Get();
  world.Clear();
  const char* extension = data[0] % 2 == 0 ? ".SET" : ".GMT";
  fuzz::World::WriteFile(world.programs() + "O1" + extension, {data + 1, size - 1});
  CSetupData setup(world.files(), world.config());
  if (setup.LoadForEdit("O1")) setup.Save(CSetupData::kFromRecord);
  CSetupData exported(world.files(), world.config(), world.work());
  exported.ExportSetupDat("O1");
  return 0;
}
