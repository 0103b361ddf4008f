// The ways a held lock file stops keeping anyone out while its holder still
// has it open: removed, or replaced by another file under its name.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace tessaly::test {

struct LockFileLoss {
  const char* name;
  void (*lose)(const std::string& lock_file);
};

inline constexpr std::array<LockFileLoss, 2> kLockFileLosses = {{
    {"removed", [](const std::string& lock_file) { std::remove(lock_file.c_str()); }},
    {"replaced",
     [](const std::string& lock_file) {
       const std::string fresh = lock_file + ".new";
       std::ofstream{fresh};
       std::rename(fresh.c_str(), lock_file.c_str());
     }},
}};

}  // namespace tessaly::test
