// The session's files behind a wrapper that fails the calls a test tells it
// to, for tests that go through the exports (the machine's files come back
// when it goes), and the sweep that fails each call of each kind in turn.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>

#include "api/session.h"
#include "platform/faulty_file_system.h"

namespace tessaly::test {

class SessionFiles {
 public:
  SessionFiles() { TheSession().UseFiles(&faults); }
  ~SessionFiles() { TheSession().UseFiles(nullptr); }
  SessionFiles(const SessionFiles&) = delete;
  SessionFiles& operator=(const SessionFiles&) = delete;

  platform::FaultyFileSystem faults{TheSession().MachineFiles()};
};

// Runs `run` for the 1st, 2nd, ... call of each kind of `calls` until a run
// meets no fault; `run` fails that call, checks its outcome, and gives true
// when the fault fired. At most `most` runs of a kind.
inline void SweepFileCalls(std::span<const platform::FileCall> calls, int most,
                           const std::function<bool(platform::FileCall, int)>& run) {
  for (const platform::FileCall call : calls) {
    SCOPED_TRACE("failing " + std::string(platform::NameOf(call)));
    int nth = 1;
    while (nth <= most && run(call, nth)) ++nth;
    EXPECT_LE(nth, most) << "a run without a fault never came";
  }
}

}  // namespace tessaly::test
