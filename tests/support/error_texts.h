// The texts a run is expected to show, from their error codes.
#pragma once

#include <string>
#include <vector>

#include "config/error_table.h"

namespace tessaly::test {

inline std::vector<std::string> ErrorTexts(const std::vector<int>& codes) {
  std::vector<std::string> texts;
  for (int code : codes) texts.emplace_back(ErrorMessage(ErrorFromNumber(code)));
  return texts;
}

}  // namespace tessaly::test
