// The controller's program directory as it sends it: four header lines, '%',
// one NAME(COMMENT)SIZE line per program, '%'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sim/options.h"

namespace tessaly::sim {

struct ProgramInfo {
  std::string name;
  std::string comment;
  std::size_t size = 0;
};

// The text of the first "(...)" comment on the first line of `program`;
// empty when that line has none.
std::string FirstLineComment(std::string_view program);

// The listing of `programs` (in the order given) with the header values that
// `options` sets: count, capacity minus count, the third value, and memory
// capacity minus the programs' total size unless a text replaces it.
std::string DirectoryListing(const std::vector<ProgramInfo>& programs, const Options& options);

}  // namespace tessaly::sim
