// What every fuzz target shares: a scratch directory for the files a loader
// reads, the library configured to use it, and a host that answers every
// message box and dialog at once, so that a run never waits for a person.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {
class CDncConfig;
}

namespace tessaly::platform {
class FileSystem;
}

namespace tessaly::fuzz {

// Set up on first use, for the life of the process.
class World {
 public:
  static World& Get();

  // The working directory (exchange files) and the part program directory,
  // both ending in '/'.
  const std::string& work() const { return work_; }
  const std::string& programs() const { return programs_; }
  // The job schedule directory, ending in '/'.
  const std::string& jobs() const { return jobs_; }
  // Root of drive C: (the machine parameter file lives below it).
  const std::string& drive_c() const { return drive_c_; }
  // The configuration SetupConfig gave the library: these directories.
  const CDncConfig& config() const;
  // The files the library was handed, its drive map applied.
  platform::FileSystem& files() const;

  // Writes `bytes` as the file at `path`, replacing it.
  static void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);
  // Removes every file the last run left in the three directories.
  void Clear() const;

 private:
  World();
  // The scratch directory goes when the process ends.
  ~World();
  std::string root_;
  std::string work_;
  std::string programs_;
  std::string jobs_;
  std::string drive_c_;
};

// The input cut into the chunks of a scripted peer: each chunk is one length
// byte and that many bytes (the last one takes what is left).
std::vector<std::vector<std::uint8_t>> Chunks(std::span<const std::uint8_t> data);

}  // namespace tessaly::fuzz
