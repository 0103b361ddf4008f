#include "sim/directory_listing.h"

#include <cstdio>

namespace tessaly::sim {

namespace {

std::string Digits(long long value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, value);
  return text;
}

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
    text += program.name + '(' + program.comment + ')' + std::to_string(program.size) + '\n';
  }
  return text + '%';
}

}  // namespace tessaly::sim
