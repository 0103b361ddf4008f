// The files a test hands to what it tests: this machine's, through a drive
// map of the test's own, behind a wrapper that fails the calls the test
// tells it to.
#pragma once

#include "platform/faulty_file_system.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace tessaly::test {

struct TestFiles {
  platform::DriveMap drives;
  platform::RealFileSystem machine{drives};
  platform::FaultyFileSystem files{machine};
};

}  // namespace tessaly::test
