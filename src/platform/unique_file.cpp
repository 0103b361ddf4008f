/*
 * Makes file names out of two hex numbers between a fixed stem and suffix, and reads them back to
 * decide what may be deleted. UniqueFilePath and UniqueFileOwner must agree on the form, since a
 * name the second refuses is left in place by the sweep. The sweep lists by a loose wildcard, then
 * removes only names that parse strictly and whose process has ended.
 */
#include "platform/unique_file.h"

#include <climits>

#include "platform/process.h"

namespace tessaly::platform {

namespace {

constexpr std::string_view kStem = "~tessaly-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::string_view kHexDigits = "0123456789abcdef";
// As many as an unsigned long holds: enough for any process id and count.
constexpr std::size_t kMaxHexDigits = 2 * sizeof(unsigned long);

// Digits come out lowest first and go in at the front: 10793 yields 9, 2, a, 2 and so "2a29".
std::string Hex(unsigned long value) {
  std::string text;
  do {
    text.insert(text.begin(), kHexDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

// Lower-case hex digits without leading zeros, as Hex writes them.
std::optional<unsigned long> ParseHex(std::string_view text) {
  // The length cap keeps the multiplication below from overflowing: 16 digits just fill an 8-byte
  // long.
  if (text.empty() || text.size() > kMaxHexDigits || text.front() == '0') return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    const std::size_t digit = kHexDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

// The directory part of a path in the caller's form, its separator kept.
std::string DirectoryPart(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

}  // namespace

std::string UniqueFilePath(const std::string& target, long pid, unsigned long count) {
  return DirectoryPart(target) + std::string(kStem) + Hex(static_cast<unsigned long>(pid)) + "-" +
         Hex(count) + std::string(kSuffix);
}

std::optional<long> UniqueFileOwner(std::string_view file_name) {
  if (file_name.size() < kStem.size() + kSuffix.size() || !file_name.starts_with(kStem) ||
      !file_name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  file_name.remove_prefix(kStem.size());
  file_name.remove_suffix(kSuffix.size());
  const std::size_t dash = file_name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<unsigned long> pid = ParseHex(file_name.substr(0, dash));
  // A further dash fails here too: "2a29-1-2" leaves "1-2" as the count, and '-' is no hex digit.
  if (!pid || *pid > static_cast<unsigned long>(INT_MAX) || !ParseHex(file_name.substr(dash + 1))) {
    return std::nullopt;
  }
  return static_cast<long>(*pid);
}

void RemoveAbandonedFilesBeside(FileSystem& files, const std::string& target) {
  const std::string directory = DirectoryPart(target);
  const std::string pattern = std::string(kStem) + "*" + std::string(kSuffix);
  // Only the listing needs "."; the removal below joins the bare name to an empty directory.
  for (const std::string& name : files.ListMatching(directory.empty() ? "." : directory, pattern)) {
    const std::optional<long> owner = UniqueFileOwner(name);
    if (owner && ProcessHasEnded(*owner)) files.RemoveFile(directory + name);
  }
}

}  // namespace tessaly::platform
