// Closed sets of values with their names in payloads and the journal, kept
// as one table per set.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tessaly::service {

template <typename Value, std::size_t N>
using NameTable = std::array<std::pair<Value, std::string_view>, N>;

template <typename Value, std::size_t N>
std::string_view NameIn(const NameTable<Value, N>& table, Value value) {
  for (const auto& [entry, name] : table) {
    if (entry == value) return name;
  }
  return {};
}

template <typename Value, std::size_t N>
std::optional<Value> ValueNamed(const NameTable<Value, N>& table, std::string_view name) {
  for (const auto& [entry, text] : table) {
    if (text == name) return entry;
  }
  return std::nullopt;
}

}  // namespace tessaly::service
