#include "sim/directory_listing.h"

#include <algorithm>
#include <cstdio>

namespace tessaly::sim {

namespace {

// `value` in `width` digits with leading zeros, held between 0 and the
// largest number of that width, so that no figure wraps or overflows its line.
std::string Digits(long long value, int width) {
  long long largest = 1;
  for (int i = 0; i < width; ++i) largest *= 10;
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, std::clamp(value, 0LL, largest - 1));
  return text;
}

// What a directory line keeps of a program's comment.
constexpr std::size_t kCommentWidth = 48;

}  // namespace

std::string FirstLineComment(std::string_view program) {
  const std::string_view first_line = program.substr(0, program.find('\n'));
  const std::size_t open = first_line.find('(');
  if (open == std::string_view::npos) return {};
  const std::size_t close = first_line.find(')', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(first_line.substr(open + 1, close - open - 1));
}

std::string DirectoryListing(const std::vector<ProgramInfo>& programs, const Options& options) {
  const auto count = static_cast<long long>(programs.size());
  long long total_size = 0;
  for (const ProgramInfo& program : programs) total_size += static_cast<long long>(program.size);

  const std::string memory_remaining =
      options.memory_remaining_text.value_or(Digits(options.memory_capacity - total_size, 8));
  std::string text = Digits(count, 4) + '\n' + Digits(options.program_capacity - count, 4) + '\n' +
                     Digits(options.third_value, 8) + '\n' + memory_remaining + '\n' + '%';
  for (const ProgramInfo& program : programs) {
    text += program.name + '(' + program.comment.substr(0, kCommentWidth) + ')' +
            std::to_string(program.size) + '\n';
  }
  return text + '%';
}

}  // namespace tessaly::sim
