// A host killed with SIGKILL while it wrote a replacement: its temporary
// file stays behind, named for a process that no longer runs.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/unique_file.h"

namespace tessaly::test {

// The path of the file a killed process left beside `target`; empty when
// none was left.
inline std::string FileLeftByAKilledHost(const std::string& target) {
  const platform::DriveMap drives;
  platform::RealFileSystem files(drives);
  const pid_t child = ::fork();
  if (child == 0) {
    files.CreateUniqueFileBeside(target);
    ::raise(SIGKILL);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) {
    ADD_FAILURE() << "the host to be killed did not run";
    return {};
  }
  const std::string directory = target.substr(0, target.rfind('/') + 1);
  for (const std::string& name : files.ListMatching(directory, "*")) {
    if (platform::UniqueFileOwner(name) == static_cast<long>(child)) return directory + name;
  }
  return {};
}

}  // namespace tessaly::test
