/*
 * Forms paths by plain string joining, without touching the disk: program_dir and job_dir are
 * joined as they stand, so they must end in their separator.
 */
#include "library_files.h"

namespace tessaly::host {

std::string ProgramPath(const LibraryFiles& files, const std::string& name) {
  return files.program_dir + name + (files.extension.empty() ? "" : "." + files.extension);
}

std::vector<std::string> SetupPaths(const LibraryFiles& files, const std::string& name) {
  return {files.program_dir + name + ".SET", files.program_dir + name + ".GMT"};
}

std::string SchedulePath(const LibraryFiles& files, const std::string& name) {
  return files.job_dir + name + ".SKD";
}

std::string ExchangePath(const LibraryFiles& files, std::string_view name) {
  std::string path = files.work_dir;
  // Only here is a missing separator supplied: "/work" and "/work/" both give "/work/MAIL.DAT",
  // while an empty directory leaves the bare name.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

std::vector<std::string> ExchangeFiles(const LibraryFiles& files) {
  std::vector<std::string> paths;
  for (const char* name : {"CNCDIR.DAT", "SETUP.DAT", "SCHEDULE.DAT", "MAIL.DAT"}) {
    paths.push_back(ExchangePath(files, name));
  }
  return paths;
}

}  // namespace tessaly::host
