// The reading of a TOML file whose every error names its place,
// FILE:LINE:COLUMN: what is wrong. Each check throws a TomlRefusal at the
// first fault; the machine files and the console's file are read with it.
#pragma once

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "service/machine_config.h"
#include "service/names.h"

namespace tessaly::service {

// What ends the reading: the text of the error, its place already in front.
struct TomlRefusal {
  std::string text;
};

// Reads one file's tables; each check throws a Refusal at the first fault.
class TomlReader {
 public:
  explicit TomlReader(std::string path) : path_(std::move(path)) {}

  toml::table Parse() const {
    try {
      return toml::parse_file(path_);
    } catch (const toml::parse_error& error) {
      throw TomlRefusal{At(error.source()) + std::string(error.description())};
    }
  }

  [[noreturn]] void Refuse(const toml::source_region& where, const std::string& what) const {
    throw TomlRefusal{At(where) + what};
  }

  // The place of a table, 1:1 for the file's root (which has none of its own).
  std::string At(const toml::source_region& where) const {
    const auto line = std::max<toml::source_index>(where.begin.line, 1);
    const auto column = std::max<toml::source_index>(where.begin.column, 1);
    return path_ + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
  }

  // Refuses the first key (in the file's order) that `known` does not hold.
  template <std::size_t N>
  void RefuseUnknownKeys(const toml::table& table, const std::array<std::string_view, N>& known,
                         const std::string& table_name) const {
    const toml::key* first = nullptr;
    for (const auto& [key, node] : table) {
      if (std::ranges::find(known, key.str()) != known.end()) continue;
      if (first == nullptr || Before(key.source(), first->source())) first = &key;
    }
    if (first != nullptr) Refuse(first->source(), "unknown key " + Quoted(Dotted(table_name, first->str())));
  }

  static std::string Dotted(const std::string& table_name, std::string_view key) {
    return table_name.empty() ? std::string(key) : table_name + "." + std::string(key);
  }

 private:
  static bool Before(const toml::source_region& a, const toml::source_region& b) {
    return a.begin.line != b.begin.line ? a.begin.line < b.begin.line
                                        : a.begin.column < b.begin.column;
  }

  std::string path_;
};

// One table of the file with its name ("" for the root), read key by key.
class TomlTableReader {
 public:
  TomlTableReader(const TomlReader& reader, const toml::table& table, std::string name)
      : reader_(reader), table_(table), name_(std::move(name)) {}

  const toml::node* Find(std::string_view key) const { return table_.get(key); }

  const toml::node& Require(std::string_view key) const {
    const toml::node* node = Find(key);
    if (node == nullptr) reader_.Refuse(table_.source(), "missing key " + Quoted(Name(key)));
    return *node;
  }

  // A NUL would cut the text short where it becomes a path or a name.
  std::string Text(const toml::node& node, std::string_view key) const {
    const auto* text = node.as_string();
    if (text == nullptr) reader_.Refuse(node.source(), Quoted(Name(key)) + " must be a string");
    if (text->get().find('\0') != std::string::npos) {
      reader_.Refuse(node.source(), Quoted(Name(key)) + " must not hold a NUL character");
    }
    return text->get();
  }
  std::string RequiredText(std::string_view key) const { return Text(Require(key), key); }
  std::string OptionalText(std::string_view key, std::string_view otherwise) const {
    const toml::node* node = Find(key);
    return node == nullptr ? std::string(otherwise) : Text(*node, key);
  }

  bool OptionalFlag(std::string_view key) const {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    const auto* flag = node->as_boolean();
    if (flag == nullptr) reader_.Refuse(node->source(), Quoted(Name(key)) + " must be true or false");
    return flag->get();
  }

  int Integer(const toml::node& node, std::string_view key, long long lowest, long long highest,
              std::string_view meaning) const {
    const auto* integer = node.as_integer();
    if (integer == nullptr) reader_.Refuse(node.source(), Quoted(Name(key)) + " must be an integer");
    const long long value = integer->get();
    if (value < lowest || value > highest) {
      reader_.Refuse(node.source(), Quoted(Name(key)) + " must be " + std::string(meaning) +
                                        ", not " + std::to_string(value));
    }
    return static_cast<int>(value);
  }
  int OptionalInteger(std::string_view key, int otherwise, long long lowest, long long highest,
                      std::string_view meaning) const {
    const toml::node* node = Find(key);
    return node == nullptr ? otherwise : Integer(*node, key, lowest, highest, meaning);
  }

  // A value that another check found wrong, with the reason.
  [[noreturn]] void RefuseValue(std::string_view key, const std::string& why) const {
    reader_.Refuse(Require(key).source(), Quoted(Name(key)) + ": " + why);
  }

  std::string Name(std::string_view key) const { return TomlReader::Dotted(name_, key); }

 private:
  const TomlReader& reader_;
  const toml::table& table_;
  std::string name_;
};


// The table `name` of the root, or nothing when the file has none.
const toml::table* SubTable(const TomlReader& reader, const toml::table& root, std::string_view name);

// The [mqtt] table, required: url, prefix, username, password_file (its
// password read, refused when others may read the file), cafile.
MqttConfig ReadMqtt(const TomlReader& reader, const toml::table& root);

}  // namespace tessaly::service
