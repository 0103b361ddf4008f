// A fresh directory for one test, removed with everything in it when the
// test ends. Names are relative to it; contents are exact bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tessaly::test_support {

// Creates its directory in the constructor and deletes the tree in the destructor; the other
// methods append the name they are given to path_. Errors while creating, writing or reading are
// recorded as gtest failures, after which the test body goes on.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-XXXXXX").string();
    // mkdtemp replaces the six X's in the string itself, so pattern must be writable and holds the
    // real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot create a temporary directory";
      return;
    }
    path_ = pattern + '/';
  }
  ~TempDir() {
    if (path_.empty()) return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending in '/'.
  const std::string& path() const { return path_; }

  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path_ + name;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path_ + name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ + name); }

  void MakeDirectory(const std::string& name) const {
    std::error_code error;
    // The result is also false for a directory that already exists, so making the same name twice
    // fails the test.
    if (!std::filesystem::create_directories(path_ + name, error)) {
      ADD_FAILURE() << "cannot create directory " << path_ + name;
    }
  }

 private:
  std::string path_;
};

}  // namespace tessaly::test_support
