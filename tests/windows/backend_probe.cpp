// A program that carries the library's dialog framework inside itself and
// asks for the windowed backend: prints "windows" when one was loaded and
// started, "headless" when not (the loader then says why on standard error).
#include <cstdio>

#include "platform/ui/windows.h"

int main() {
  std::puts(tessaly::ui::windows::InUse(true) ? "windows" : "headless");
  return 0;
}
