// A program's options as a table (name, argument, help, what it does), read
// through CLI11 in the order they are given, with the messages our programs
// have always given: "unknown option X", "X needs ARG", "bad value for X: V".
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cli {

struct OptionSpec {
  std::string_view name;      // "--port"
  std::string_view argument;  // its value's name in the usage text; empty: a flag
  std::string_view help;
  // Applies the value (empty for a flag); false when it is bad.
  std::function<bool(std::string_view value)> apply;
  std::string_view short_name = {};  // "-h", or empty
  bool ends_options = false;         // --help: what follows is not read
};

struct ParseResult {
  std::string error;               // empty when the command line was good
  std::vector<std::string> words;  // with words allowed: the first word that is
                                   // not an option and every word after it
};

enum class Words { kNone, kAfterOptions };

// Options come first. With Words::kAfterOptions the first word that is not an
// option (or every word after "--") ends them; with Words::kNone any such word
// is an unknown option.
ParseResult Parse(std::span<const OptionSpec> options, std::span<const std::string> args,
                  Words words);

// One line per option, its name and argument padded to `column`, then its help.
std::string OptionLines(std::span<const OptionSpec> options, std::size_t column);

// A program's own table, each row applying its value to the program's
// parser: a table of plain rows that Bind ties to one parser.
template <typename Parser>
struct OptionRow {
  std::string_view name;
  std::string_view argument;  // empty: a flag
  std::string_view help;
  bool (*apply)(Parser& parser, std::string_view value);  // false when the value is bad
  std::string_view short_name = {};
  bool ends_options = false;
};

// `rows` tied to `parser`; `given`, when there is one, is told the name of
// each option before it applies.
template <typename Parser>
std::vector<OptionSpec> Bind(std::span<const OptionRow<Parser>> rows, Parser& parser,
                             void (*given)(Parser& parser, std::string_view name) = nullptr) {
  std::vector<OptionSpec> bound;
  for (const OptionRow<Parser>& row : rows) {
    bound.push_back(OptionSpec{row.name, row.argument, row.help,
                               [&parser, &row, given](std::string_view value) {
                                 if (given != nullptr) given(parser, row.name);
                                 return row.apply(parser, value);
                               },
                               row.short_name, row.ends_options});
  }
  return bound;
}

}  // namespace tessaly::cli
