// A file open in one of the modes the system uses, as a file system hands
// it out (platform/file_system.h): binary ("rb", "wb", "rb+") or DOS text
// ("r", "ra" reading; "w", "wa" writing).
//
// Text mode: writing turns every LF into CR LF; reading turns CR LF into LF,
// keeps a lone CR, and ends the data at a Ctrl-Z byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessaly::platform {

inline constexpr int kEof = -1;

class DosFile {
 public:
  virtual ~DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // The next byte (0 to 255) or kEof; at the end, AtEnd() turns true. One
  // read of one byte.
  int GetChar() {
    unsigned char byte = 0;
    return Read(&byte, 1) == 1 ? byte : kEof;
  }
  // Up to `size` bytes; fewer at the end or on an error.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
  // One write of one byte.
  bool PutChar(int byte) {
    const char c = static_cast<char>(byte);
    return Write(&c, 1);
  }
  // Writes all bytes; false when any could not be written.
  virtual bool Write(const void* data, std::size_t size) = 0;
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Binary modes: moves to an absolute offset.
  virtual bool Seek(long offset) = 0;
  virtual long Tell() const = 0;
  // The end-of-file condition: set by the read that found no more bytes.
  virtual bool AtEnd() const = 0;
  virtual bool HasError() const = 0;
  // Last modification, in whole seconds since the epoch (0 when unknown).
  virtual std::int64_t ModifiedTime() const = 0;
  // Flushes and closes; false when that failed. Closing again does nothing
  // and gives true. The destructor closes a file still open.
  virtual bool Close() = 0;

 protected:
  DosFile() = default;
};

}  // namespace tessaly::platform
