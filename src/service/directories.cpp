/*
 * Checks a machine's three directories in turn and stops at the first that is not usable,
 * returning a message with its key, its path and the system's reason. Directories made before that
 * one stay.
 */
#include "service/directories.h"

#include <array>
#include <filesystem>
#include <utility>

#include "service/names.h"

namespace tessaly::service {

namespace {

namespace fs = std::filesystem;

// Follows links, so a link to a directory will do.
std::optional<std::string> Prepare(const std::string& key, const std::string& directory, bool create) {
  const std::string named = key + " " + Quoted(directory);
  std::error_code error;
  const fs::file_status status = fs::status(directory, error);
  if (fs::is_directory(status)) return std::nullopt;
  // Something is there, or could not be looked at: create_dirs does not help here, so this comes
  // before the create test.
  if (status.type() != fs::file_type::not_found) {
    return named + ": " + (error ? error.message() : "not a directory");
  }
  if (!create) {
    return named + ": " + error.message() +
           " (make it, or let the service make it with create_dirs = true)";
  }
  fs::create_directories(directory, error);
  // The error code decides, as create_directories also returns false when nothing had to be made.
  if (error) return named + ": cannot be made: " + error.message();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PrepareDirectories(const MachineConfig& machine) {
  const std::array<std::pair<const char*, const std::string*>, 3> directories = {{
      {"work_dir", &machine.work_dir},
      {"program_dir", &machine.program_dir},
      {"job_dir", &machine.job_dir},
  }};
  for (const auto& [key, directory] : directories) {
    if (auto problem = Prepare(key, *directory, machine.create_dirs)) return problem;
  }
  return std::nullopt;
}

}  // namespace tessaly::service
