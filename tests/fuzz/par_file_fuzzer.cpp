// The controller software's machine parameter file, as the .GMT files take
// their machine block from it.
#include "fuzz_world.h"
#include "setup/machine_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  const fuzz::World& world = fuzz::World::Get();
  fuzz::World::WriteFile(world.drive_c() + "KLD7F/PERM/VOLK357.PAR", {data, size});
  const MachineParameterBlock block =
      LoadMachineParameters(world.files(), world.config(), size % 2 == 0 ? 'M' : 'I', '1');
  // The block holds the file's first bytes, the defaults after them.
  for (std::size_t i = 0; i < std::min(size, block.size()); ++i) {
    if (block[i] != data[i]) __builtin_trap();
  }
  return 0;
}
