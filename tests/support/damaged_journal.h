// A journal whose file is damaged past its first page: it opens (the header
// and the schema are whole) and fails when its rows are read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "service/journal.h"
#include "support/temp_dir.h"

namespace tessaly::test_support {

// Writes the journal `name` in `dir` with enough rows to fill several pages,
// then turns every page but the first into garbage.
inline void WriteDamagedJournal(const TempDir& dir, const std::string& name) {
  constexpr std::size_t kPage = 4096;
  {
    std::string error;
    const auto journal = service::Journal::Open(dir.path() + name, error);
    ASSERT_NE(journal, nullptr) << error;
    for (int i = 0; i < 200; ++i) {
      journal->Receive("c-" + std::to_string(i), "Mail", std::string(100, 'x'), 1798279200);
    }
  }
  std::string bytes = dir.Read(name);
  ASSERT_GT(bytes.size(), 3 * kPage);
  for (std::size_t i = kPage; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  dir.Write(name, bytes);
}

}  // namespace tessaly::test_support
