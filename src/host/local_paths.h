// The library's paths as the host finds them on this machine: a drive
// letter's path goes through the library's drive map, and a directory is
// listed as the library lists it (DOS wildcards, letters without case).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::host {

// Where the library's `path` lies on this machine ("A:\O1.NCP" through the
// drive map; any other path as it is).
std::string NativePath(const std::string& path);

bool IsDirectory(const std::string& path);
bool PathExists(const std::string& path);

// DOS matching: '*' any run, '?' any one character, letters without case.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// The names of the regular files in `directory` that match `pattern`, in
// the order the directory gives them.
std::vector<std::string> ListMatching(const std::string& directory, std::string_view pattern);

}  // namespace tessaly::host
