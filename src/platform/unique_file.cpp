#include "platform/unique_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace tessaly::platform {

namespace {

constexpr int kAttempts = 100;

std::string Hex(unsigned long value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

}  // namespace

std::string CreateUniqueFile(const std::string& prefix) {
  static unsigned long counter = 0;
  const std::string process = Hex(static_cast<unsigned long>(::getpid()));
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string path = prefix + process + "-" + Hex(++counter);
    const int fd = ::open(ToNativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace tessaly::platform
