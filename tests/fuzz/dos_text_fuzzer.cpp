// The DOS text reader against a plain model of it: CR LF becomes LF, a lone
// CR stays, Ctrl-Z ends the data. Read byte by byte and in blocks.
#include <string>

#include "fuzz_world.h"
#include "platform/file_system.h"

namespace {

std::string Expected(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size && data[i] != 0x1A; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    text.push_back(static_cast<char>(data[i]));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  const std::string path = fuzz::World::Get().work() + "TEXT.DAT";
  fuzz::World::WriteFile(path, {data, size});
  const std::string expected = Expected(data, size);

  auto by_char = fuzz::World::Get().files().Open(path, "r");
  std::string read;
  for (int c = by_char->GetChar(); c != platform::kEof; c = by_char->GetChar()) {
    read.push_back(static_cast<char>(c));
  }
  if (read != expected || !by_char->AtEnd()) __builtin_trap();

  auto by_block = fuzz::World::Get().files().Open(path, "ra");
  std::string blocks;
  char buffer[7];
  while (const std::size_t got = by_block->Read(buffer, sizeof buffer)) blocks.append(buffer, got);
  if (blocks != expected) __builtin_trap();
  return 0;
}
