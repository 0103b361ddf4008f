// Whole records to and from the setup files.
#pragma once

#include <array>
#include <cstddef>

#include "platform/dos_file.h"

namespace tessaly {

// Reads one whole record; false when the file ended before it.
template <std::size_t N>
bool ReadWhole(platform::DosFile& file, std::array<unsigned char, N>& bytes) {
  return file.Read(bytes.data(), N) == N;
}

template <std::size_t N>
bool WriteWhole(platform::DosFile& file, const std::array<unsigned char, N>& bytes) {
  return file.Write(bytes.data(), N);
}

}  // namespace tessaly
