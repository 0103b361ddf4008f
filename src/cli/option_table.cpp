/*
 * Reads a command line through CLI11 from a table of options, and formats that table as usage
 * lines. Parse registers a callback for each entry, so the `apply` functions run while CLI11 is
 * still reading, in the order given. Options read before an error have therefore already taken
 * effect. Bad values and an option that ends the reading leave the parse as exceptions, which
 * Parse turns into a ParseResult.
 */
#include "cli/option_table.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace tessaly::cli {

namespace {

// Thrown from an option's callback, which CLI11 runs as the option is read.
struct BadValue {
  std::string name;
  std::string value;
};

// CLI11 takes the names of one option as a single comma-separated text, such as "--help,-h".
std::string Names(const OptionSpec& spec) {
  std::string names(spec.name);
  if (!spec.short_name.empty()) names += "," + std::string(spec.short_name);
  return names;
}

void AddFlag(CLI::App& app, const OptionSpec& spec) {
  // trigger_on_parse runs the callback as soon as the flag is read, so throwing Success there
  // keeps the options after it from being applied or checked. `spec` is captured by reference, so
  // the caller's table must live through the parse.
  app.add_flag_callback(Names(spec),
                        [&spec] {
                          spec.apply({});
                          if (spec.ends_options) throw CLI::Success();
                        },
                        std::string(spec.help))
      ->trigger_on_parse();
}

void AddValued(CLI::App& app, const OptionSpec& spec) {
  // Each occurrence takes one value, and TakeAll lets the option be repeated. The first value that
  // `apply` rejects ends the parse.
  app.add_option(
         Names(spec),
         [&spec](const CLI::results_t& values) {
           for (const std::string& value : values) {
             if (!spec.apply(value)) throw BadValue{std::string(spec.name), value};
           }
           return true;
         },
         std::string(spec.help))
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
}

// The option a CLI11 message about a missing value starts with.
std::string MissingValue(std::span<const OptionSpec> options, std::string_view message) {
  for (const OptionSpec& spec : options) {
    // The colon keeps "--port" from matching a message about a longer name such as "--port-speed".
    if (message.starts_with(std::string(spec.name) + ":")) {
      return std::string(spec.name) + " needs " + std::string(spec.argument);
    }
  }
  return std::string(message);
}

ParseResult Error(std::string text) { return ParseResult{std::move(text), {}}; }

}  // namespace

ParseResult Parse(std::span<const OptionSpec> options, std::span<const std::string> args,
                  Words words) {
  CLI::App app;
  app.set_help_flag();  // --help is one of the table's options
  app.allow_extras();
  app.prefix_command(words == Words::kAfterOptions);
  for (const OptionSpec& spec : options) {
    if (spec.argument.empty()) {
      AddFlag(app, spec);
    } else {
      AddValued(app, spec);
    }
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
  try {
    // Success and ArgumentMismatch derive from ParseError, so their handlers must stand before the
    // general one.
    app.parse(reversed);
  } catch (const CLI::Success&) {
    // Neither an error nor words, the same result as for an empty command line.
    return {};
  } catch (const BadValue& bad) {
    return Error("bad value for " + bad.name + ": " + bad.value);
  } catch (const CLI::ArgumentMismatch& mismatch) {
    return Error(MissingValue(options, mismatch.what()));
  } catch (const CLI::ParseError& other) {
    return Error(other.what());
  }
  ParseResult result;
  result.words = app.remaining();
  if (result.words.empty()) return result;
  const std::string& first = result.words.front();
  // An option missing from the table turns up as the first word left over: with kAfterOptions "-x"
  // is an error, while "file" is kept.
  if (words == Words::kNone || (first.starts_with('-') && first != "--")) {
    return Error("unknown option " + first);
  }
  // Only the marker goes: "-- -x" leaves the word "-x".
  if (first == "--") result.words.erase(result.words.begin());
  return result;
}

std::string OptionLines(std::span<const OptionSpec> options, std::size_t column) {
  std::string lines;
  for (const OptionSpec& spec : options) {
    std::string left = "  " + std::string(spec.name);
    if (!spec.short_name.empty()) left += ", " + std::string(spec.short_name);
    if (!spec.argument.empty()) left += ' ' + std::string(spec.argument);
    // With a column of 20, "  --port PORT" (13 characters) gets 7 spaces of padding and then the
    // separating one. A longer left part is not cut; its help follows after a single space.
    if (left.size() < column) left.resize(column, ' ');
    lines += left + ' ' + std::string(spec.help) + '\n';
  }
  return lines;
}

}  // namespace tessaly::cli
