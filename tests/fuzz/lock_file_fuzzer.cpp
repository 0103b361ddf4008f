// Whatever a lock file holds (the lock directory is writable by every
// user): a pid is read only from plain decimal text, and an open either is
// refused with the file left as it was, or takes the lock, writes its own
// pid and removes its file when it lets go.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_world.h"
#include "platform/uucp_lock.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// The pid as plain decimal text reads it: digits between blanks.
bool ReadsAs(const std::string& text, long pid) {
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  const std::size_t last = text.find_last_not_of(" \t\n\r");
  if (first == std::string::npos) return false;
  const std::string digits = text.substr(first, last - first + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  return digits.substr(std::min(digits.find_first_not_of('0'), digits.size())) ==
         std::to_string(pid);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& LockPath() {
  static const std::string path = [] {
    const std::string directory = tessaly::fuzz::World::Get().work() + "locks";
    std::filesystem::create_directories(directory);
    ::setenv("TESSALY_LOCK_DIR", directory.c_str(), 1);
    return directory + "/" + tessaly::platform::LockFileName("/dev/fuzz-port");
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<long> pid = platform::ParseLockPid(text);
  if (pid) Check(*pid >= 1 && *pid <= platform::kLargestPid && ReadsAs(text, *pid));

  const std::string& path = LockPath();
  fuzz::World::WriteFile(path, {data, size});
  std::string error;
  std::optional<platform::UucpLock> lock = platform::UucpLock::Take("/dev/fuzz-port", error);
  if (!lock) {
    Check(error.find("(lock file " + path) != std::string::npos && Contents(path) == text);
    std::filesystem::remove(path);
    return 0;
  }
  char own[16];
  std::snprintf(own, sizeof own, "%10ld\n", static_cast<long>(::getpid()));
  Check(Contents(path) == own);
  lock.reset();
  Check(!std::filesystem::exists(path));
  return 0;
}
