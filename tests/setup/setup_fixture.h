// Shared ground for the setup tests: a program directory, a working
// directory and a drive C of their own, a fixed date, and little-endian
// helpers for building and reading record bytes by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "config/dnc_config.h"
#include "platform/clock.h"
#include "platform/local_time.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace tessaly::setup_test {

using Bytes = std::string;

// Builds and reads setup records as plain byte strings, and gives each test a private set of
// directories, a clock and a date. Expected files are put together with the Put helpers at the
// offsets named in set and gmt, then compared with what the code under test wrote. SetUp points
// the configuration and drive C at temporary directories, and TearDown takes back the clock and
// date, which are installed outside the fixture and would otherwise outlive it.
inline void Put16(Bytes& bytes, std::size_t offset, std::int16_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  bytes.at(offset) = static_cast<char>(v & 0xFF);
  bytes.at(offset + 1) = static_cast<char>(v >> 8);
}

inline void Put32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  // Goes through an unsigned value so that the shifts are well defined for negative numbers: -2
  // becomes FE FF FF FF. Access with at() throws on a wrong offset instead of growing the record.
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void PutReal(Bytes& bytes, std::size_t offset, double value) {
  // Stores the exact bit pattern, low byte first, so comparisons of files are exact and have no
  // tolerance.
  const auto v = std::bit_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < 8; ++i) bytes.at(offset + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void PutText(Bytes& bytes, std::size_t offset, std::string_view text) {
  // Overwrites just the length of the text, with no terminator or padding, so the rest of a field
  // keeps its old bytes. Text that runs past the end would lengthen the record.
  bytes.replace(offset, text.size(), text);
}

inline std::uint64_t UnsignedAt(const Bytes& bytes, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // The step through unsigned char matters: a negative char such as FF would otherwise be
    // sign-extended and set all higher bits of the result.
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes.at(offset + i))) << (8 * i);
  }
  return value;
}

inline std::int16_t Int16At(const Bytes& bytes, std::size_t offset) {
  // Narrowing the two bytes brings the sign back, so FE FF reads as -2.
  return static_cast<std::int16_t>(UnsignedAt(bytes, offset, 2));
}
inline std::int32_t Int32At(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(UnsignedAt(bytes, offset, 4));
}
inline double RealAt(const Bytes& bytes, std::size_t offset) {
  return std::bit_cast<double>(UnsignedAt(bytes, offset, 8));
}
// The raw bytes of a field, NULs included.
inline Bytes At(const Bytes& bytes, std::size_t offset, std::size_t width) {
  // A field that runs past the end comes back short, and an offset beyond the end throws, so tests
  // check the file size first.
  return bytes.substr(offset, width);
}
inline Bytes Padded(std::string_view text, std::size_t width) {
  Bytes field(text);
  // Fills with NULs up to the width, and cuts text that is longer.
  field.resize(width, '\0');
  return field;
}

// A .SET record as a new program gets it, laid out by hand.
inline Bytes DefaultSetRecord() {
  Bytes record(284, '\0');
  PutText(record, 116, "00/00/00");
  // Seven one-character fields in a row from 186 to 192: three '0', two '1', then unit 'I' and
  // clamp type 'L'.
  PutText(record, 186, "0001" "1IL");
  return record;
}

// The SET record offsets the tests address.
namespace set {
// The four clamps are 32-bit values from 136 on, 4 bytes apart. The second count ends the record
// at 284, where the entries begin.
inline constexpr std::size_t kName = 0, kRequiredSheets = 12, kTime = 16, kCustomer = 20,
                             kPart = 52, kProgrammer = 84, kDueDate = 116, kNextOperation = 126,
                             kRequiredParts = 128, kPartsPerSheet = 132, kClamp1 = 136,
                             kSizeX = 152, kSizeY = 156, kThickness = 160, kMaterialType = 164,
                             kMultiPart = 186, kBlockDelete = 187, kOptionalStop = 188,
                             kReposition = 189, kOverride = 190, kUnit = 191, kClampType = 192,
                             kComments = 194, kEntryCount = 276, kSecondCount = 280;
}  // namespace set

namespace gmt {
// Both counts are 16 bits wide here but 32 bits in the .SET record, so values need narrowing or
// widening between the formats.
inline constexpr std::size_t kSizeX = 40, kSizeY = 44, kThickness = 48, kClamp1 = 52,
                             kDate = 68, kComment = 78, kUnitTag = 118, kMultiPart = 122,
                             kEntryCount = 124, kSecondCount = 126, kProgrammer = 128,
                             kMachine = 138, kMaterialType = 146, kPart = 166,
                             kBlockDelete = 198, kPartsPerSheet = 200, kBlock = 252,
                             kEntries = 696;
}  // namespace gmt

// A 48-byte .SET entry.
inline Bytes SetEntry(std::int16_t number, std::string_view codes, double v1, double v2, double v3,
                      double v4, double v5) {
  Bytes entry(48, '\0');
  Put16(entry, 0, number);
  PutText(entry, 2, codes);
  const double values[] = {v1, v2, v3, v4, v5};
  // The values start at 8, 16, 24, 32 and 40. Codes begin at 2, so more than six characters would
  // be overwritten by the first value.
  for (std::size_t i = 0; i < 5; ++i) PutReal(entry, 8 + 8 * i, values[i]);
  return entry;
}

// A 68-byte .GMT entry, with the filler the format expects.
inline Bytes GmtEntry(std::int16_t number, std::string_view codes, std::int32_t v1,
                      std::int32_t v2, std::int32_t v3, std::int32_t v4, std::int32_t v5) {
  Bytes entry(68, '\0');
  Put16(entry, 0, number);
  PutText(entry, 2, codes);
  const std::int32_t values[] = {v1, v2, v3, v4, v5};
  // The five 32-bit values fill bytes 8 to 27, and the filler starts right after them at 28.
  for (std::size_t i = 0; i < 5; ++i) Put32(entry, 8 + 4 * i, values[i]);
  PutText(entry, 28, "          ");
  PutText(entry, 44, "N                     ");
  return entry;
}

class SetupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallClock(&clock_);
    // The source of the stamp " 3/ 7/1997" that the tests expect.
    platform::InstallFixedDate(platform::LocalDate{1997, 3, 7});
    test_files_.drives.SetDriveRoot('C', drive_c_.path());
    config_.SetupConfig(work_.path(), programs_.path(), "NCP", 1, 0, 0, 0);
  }
  void TearDown() override {
    platform::InstallFixedDate(std::nullopt);
    // The installed pointer refers to a member of this fixture, so it must be withdrawn before the
    // object is destroyed.
    platform::InstallClock(nullptr);
  }

  void WriteMachineParameterFile(const Bytes& bytes) {
    // A test may call this more than once, so the directory is made only the first time.
    if (!drive_c_.Exists("KLD7F/PERM")) drive_c_.MakeDirectory("KLD7F/PERM");
    drive_c_.Write("KLD7F/PERM/VOLK357.PAR", bytes);
  }

  // Makes `newer` younger than `older` by a minute, both in the past.
  void Age(const std::string& older, const std::string& newer) {
    // Both times are set explicitly, a minute apart, so the order depends neither on which file
    // was written last nor on how finely the file system keeps time.
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(programs_.path() + older, base);
    std::filesystem::last_write_time(programs_.path() + newer, base + std::chrono::minutes(1));
  }
  std::filesystem::file_time_type ModifiedTime(const std::string& name) const {
    return std::filesystem::last_write_time(programs_.path() + name);
  }
  // The names in the program directory, sorted.
  std::vector<std::string> ProgramFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(programs_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so sorting is what makes comparisons with a list
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::ManualClock clock_{1000};
  test_support::TempDir programs_;
  test_support::TempDir work_;
  test_support::TempDir drive_c_;
  CDncConfig config_;
  // Must stay declared before files_, which is bound to a member of it during construction.
  test::TestFiles test_files_;
  // What the setup code under test is handed.
  platform::FaultyFileSystem& files_ = test_files_.files;
};

}  // namespace tessaly::setup_test
