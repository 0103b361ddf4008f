/*
 * Builds the 444-byte machine parameter block of a .GMT file, and derives the parameter file's
 * path and the short machine name from the same configured file name. The block starts as built-in
 * defaults for the unit, and the parameter file is then read over it, so a short or missing file
 * still yields a full block.
 */
#include "setup/machine_parameters.h"

#include <algorithm>
#include <cstdint>

#include "config/dnc_config.h"
#include "setup/byte_layout.h"
#include "setup/units.h"

namespace tessaly {

namespace {

constexpr std::size_t kParameterCount = 36;
constexpr std::size_t kParameters = 244;

// Each column holds its own values; neither is converted from the other.
constexpr std::array<std::int32_t, kParameterCount> kInchParameters = {
    8110, 8110, 0,    7995, 22000, 20400, -29528, -5200, 1250, 31500, 3150, 400,
    7000, 6000, 19690, 5800, 2165, 2559, 3346,   4134,  4843, 5906,  0,    0,
    984,  1377, 2165, 2953, 3661, 4921, 0,      0,     -29528, 0,   120,  90};
constexpr std::array<std::int32_t, kParameterCount> kMetricParameters = {
    206000, 206000, 0,      203000, 559000, 520000, -750000, -132000, 31750, 800000, 80000, 10000,
    178000, 153000, 500000, 148000, 55000,  65000,  85000,   105000,  123000, 150000, 0,     0,
    25000,  35000,  55000,  75000,  93000,  125000, 0,       0,       -75000, 0,      3000,  2200};

// Writes just the letters, without padding or terminator, so the bytes behind them keep what the
// block held. Offset plus length must stay within the block.
void PutLetters(ByteSpan bytes, std::size_t offset, std::string_view letters) {
  for (std::size_t i = 0; i < letters.size(); ++i) {
    bytes[offset + i] = static_cast<unsigned char>(letters[i]);
  }
}

}  // namespace

MachineParameterBlock DefaultMachineParameters(char unit, char clamp_type) {
  MachineParameterBlock block{};
  Fill(block, 0, 16, ' ');
  PutLetters(block, 16, UnitTag(unit));
  Fill(block, 20, 6, ' ');
  block[216] = static_cast<unsigned char>(clamp_type);
  PutLetters(block, 217, "R5MT");
  PutLetters(block, 225, "EIA");
  Fill(block, 228, 8, ' ');
  PutLetters(block, 236, "NNL");
  const auto& parameters = IsMetric(unit) ? kMetricParameters : kInchParameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // The 36 four-byte values fill offsets 244 to 387, so the two-byte value written next at 388
    // follows them directly.
    PutInt32(block, kParameters + 4 * i, parameters[i]);
  }
  PutInt16(block, 388, 3000);
  Fill(block, 408, 34, ' ');
  return block;
}

std::string MachineParameterFilePath(const CDncConfig& config) {
  return "C:\\KLD7F\\PERM\\" + config.GetParamFileName();
}

MachineParameterBlock LoadMachineParameters(platform::FileSystem& files, const CDncConfig& config,
                                            char unit, char clamp_type) {
  MachineParameterBlock block = DefaultMachineParameters(unit, clamp_type);
  if (auto file = files.Open(MachineParameterFilePath(config), "rb")) {
    // A file of more than 216 bytes also replaces the clamp type that came from the record.
    file->Read(block.data(), block.size());
  }
  return block;
}

std::string MachineName(const CDncConfig& config) {
  const std::string file_name = config.GetParamFileName();
  // Without a '.', find returns npos and the minimum leaves the limit of 8.
  return file_name.substr(0, std::min<std::size_t>(file_name.find('.'), 8));
}

}  // namespace tessaly
