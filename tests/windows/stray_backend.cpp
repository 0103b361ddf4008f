// A stray copy of the windowed backend, as another build (or an older one,
// without STRAY_IDENTITY) leaves it on the loader's path. Its entry says so
// when it is called: it never should be.
#include <cstdio>
#include <string>

#ifdef STRAY_IDENTITY
extern "C" __attribute__((visibility("default"))) const char* const TessalyWindowBackendIdentity =
    STRAY_IDENTITY;
#endif

extern "C" __attribute__((visibility("default"))) void* TessalyCreateWindowBackend(
    int /*abi*/, std::string* why) {
  std::fputs("the stray backend's entry was called\n", stderr);
  if (why != nullptr) *why = "stray";
  return nullptr;
}
