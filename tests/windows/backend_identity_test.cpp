// Which windowed backend a program loads: the one beside the library first,
// then the loader's path; and only one built with the library. A stray copy
// from another build (or from before builds had an identity) placed first
// on LD_LIBRARY_PATH is refused with one line on standard error, and its
// entry is never called.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb.h"

extern char** environ;

namespace tessaly {
namespace {

namespace fs = std::filesystem;

struct ProbeRun {
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `program` with the loader's path `library_path` and the rules for
// windows set; what it printed.
ProbeRun RunProbe(const std::string& program, const std::string& library_path,
             const test_support::TempDir& dir) {
  std::vector<std::string> env{"LD_LIBRARY_PATH=" + library_path, "TESSALY_UI=windowed",
                               "GDK_BACKEND=x11", "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory",
                               "ASAN_OPTIONS=detect_leaks=0"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    if (name != "LD_LIBRARY_PATH" && name != "TESSALY_UI" && name != "ASAN_OPTIONS") {
      env.push_back(variable);
    }
  }
  std::vector<char*> envp;
  for (std::string& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string out = dir.path() + "probe.out";
  const std::string err = dir.path() + "probe.err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << program;
    return {};
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << " ended with " << status;
  return {Slurp(out), Slurp(err)};
}

enum class Beside { kNothing, kGenuine, kStray };

struct Case {
  const char* what;
  Beside beside;               // what lies beside the program
  std::string library_path;    // LD_LIBRARY_PATH
  bool loads;                  // the genuine backend is in use
  std::string why;             // part of the one line on standard error
};

const std::string kGenuineDir = fs::path(TESSALY_BACKEND).parent_path().string();

TEST(BackendIdentityTest, OnlyTheBackendBuiltWithTheLibraryIsLoaded) {
  const test::VirtualDisplay& display = test::VirtualDisplay::Get();
  if (!display.Started()) GTEST_SKIP() << "no X display for the genuine backend: " << display.Why();
  const std::string refused_stray = "is from another build (tessalydnc 0.0.0 build stray, the "
                                    "library is tessalydnc ";
  const std::vector<Case> cases{
      {"a stray of another build first on the path", Beside::kNothing,
       TESSALY_STRAY_DIR ":" + kGenuineDir, false, refused_stray},
      {"a stray with no build identity first on the path", Beside::kNothing,
       TESSALY_OLD_STRAY_DIR ":" + kGenuineDir, false, "(it has no build identity; the library is "},
      {"the genuine backend on the path", Beside::kNothing, kGenuineDir, true, ""},
      {"the genuine backend beside, a stray first on the path", Beside::kGenuine,
       TESSALY_STRAY_DIR ":" + kGenuineDir, true, ""},
      {"a stray beside, the genuine backend on the path", Beside::kStray, kGenuineDir, false,
       refused_stray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir;
    std::string program = TESSALY_PROBE;
    if (c.beside != Beside::kNothing) {
      program = dir.path() + "probe";
      fs::copy_file(TESSALY_PROBE, program);
      const std::string backend = c.beside == Beside::kGenuine
                                      ? std::string(TESSALY_BACKEND)
                                      : std::string(TESSALY_STRAY_DIR) + "/libtessalydnc-wx.so";
      fs::copy_file(backend, dir.path() + "libtessalydnc-wx.so");
    }
    const ProbeRun run = RunProbe(program, c.library_path, dir);
    EXPECT_EQ(run.out, c.loads ? "windows\n" : "headless\n");
    EXPECT_EQ(run.err.find("entry was called"), std::string::npos) << run.err;
    if (c.why.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    }
  }
}

}  // namespace
}  // namespace tessaly
