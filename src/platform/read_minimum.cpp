// The kernel's own termios, not the C library's: the two cannot share a file.
#include "platform/read_minimum.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tessaly::platform {

// Defined here so that the kernel's termios stays out of the header.
struct ReadMinimum::Settings {
  termios tio;
};

ReadMinimum::ReadMinimum(int fd) : fd_(fd) {}

ReadMinimum::~ReadMinimum() = default;

void ReadMinimum::Forget() { held_.reset(); }

bool ReadMinimum::Hold() {
  if (held_) return true;
  auto read = std::make_unique<Settings>();
  if (::ioctl(fd_, TCGETS, &read->tio) != 0) return false;
  held_ = std::move(read);
  return true;
}

int ReadMinimum::Current() { return Hold() ? held_->tio.c_cc[VMIN] : -1; }

bool ReadMinimum::Set(unsigned char bytes) {
  if (!Hold()) return false;
  held_->tio.c_cc[VMIN] = bytes;
  // With no timer, VMIN alone decides when a blocking read returns.
  held_->tio.c_cc[VTIME] = 0;
  if (::ioctl(fd_, TCSETS, &held_->tio) == 0) return true;
  // The held copy now has a threshold the terminal did not take; dropping it makes the next call
  // read the real settings.
  held_.reset();
  return false;
}

}  // namespace tessaly::platform
