// SETUP.DAT as received from the controller, turned into the program's
// .SET and .GMT files, which are then read back for the editor.
#include "fuzz_world.h"
#include "setup/setup_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  const fuzz::World& world = fuzz::World::Get();
  world.Clear();
  fuzz::World::WriteFile(world.work() + "SETUP.DAT", {data, size});
  CSetupData setup(world.files(), world.config(), world.work());
  setup.SetProgram("O1");
  setup.Save(CSetupData::kFromSetupDat);
  CSetupData again(world.files(), world.config());
  again.LoadForEdit("O1");
  return 0;
}
