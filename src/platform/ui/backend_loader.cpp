#include "platform/ui/backend_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/build_identity.h"
#include "platform/ui/message_box.h"

namespace tessaly::ui {

namespace {

enum class Choice { kAuto, kHeadless, kWindowed };

Choice ChoiceFromEnvironment() {
  const char* value = std::getenv("TESSALY_UI");
  if (value == nullptr || *value == '\0') return Choice::kAuto;
  const std::string choice(value);
  if (choice == "headless") return Choice::kHeadless;
  if (choice == "windowed") return Choice::kWindowed;
  std::fprintf(stderr, "%s: TESSALY_UI=%s is neither headless nor windowed; ignored\n",
               std::string(kAppName).c_str(), choice.c_str());
  return Choice::kAuto;
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void SayWhy(const std::string& why) {
  std::fprintf(stderr, "%s: no windows, dialogs stay headless: %s\n",
               std::string(kAppName).c_str(), why.c_str());
}

// The backend file beside the object that holds this code (the library, or
// a program linked with it statically).
std::string BesideThisObject() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadWindowBackend), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::string path(info.dli_fname);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1) + kWindowBackendFile;
}

// The file that `object` was loaded from, for the messages.
std::string FileOf(void* object) {
  link_map* map = nullptr;
  if (dlinfo(object, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
      *map->l_name == '\0') {
    return kWindowBackendFile;
  }
  return map->l_name;
}

// True when `object` was built with this library; else `why` says how it
// differs. Only its data is read: its entry is not called before this holds.
bool SameBuild(void* object, std::string& why) {
  const void* symbol = dlsym(object, kWindowBackendIdentity);
  if (symbol == nullptr) {
    why = FileOf(object) + " is not from this build of the library " +
          "(it has no build identity; the library is " + kBuildIdentity + ")";
    return false;
  }
  const char* identity = *static_cast<const char* const*>(symbol);
  if (identity != nullptr && std::string_view(identity) == kBuildIdentity) return true;
  why = FileOf(object) + " is from another build (" + (identity ? identity : "none") +
        ", the library is " + kBuildIdentity + ")";
  return false;
}

WindowBackend* Load() {
  // The backend built with the library lies beside it; the loader's search
  // path is only for a program that carries the library inside itself.
  const std::string beside = BesideThisObject();
  const bool found_beside = !beside.empty() && ::access(beside.c_str(), R_OK) == 0;
  void* object = dlopen(found_beside ? beside.c_str() : kWindowBackendFile, RTLD_NOW | RTLD_LOCAL);
  if (object == nullptr) {
    SayWhy(std::string("cannot load ") + kWindowBackendFile + ": " + dlerror());
    return nullptr;
  }
  std::string why;
  if (!SameBuild(object, why)) {
    SayWhy(why);
    return nullptr;
  }
  using Entry = WindowBackend* (*)(int, std::string*);
  auto entry = reinterpret_cast<Entry>(dlsym(object, kWindowBackendEntry));
  if (entry == nullptr) {
    SayWhy(std::string(kWindowBackendFile) + " has no " + kWindowBackendEntry);
    return nullptr;
  }
  WindowBackend* backend = entry(kWindowBackendAbi, &why);
  // The toolkit cannot be unloaded safely, so the object stays mapped.
  if (backend == nullptr) SayWhy(why);
  return backend;
}

WindowBackend* Decide() {
  const Choice choice = ChoiceFromEnvironment();
  if (choice == Choice::kHeadless) return nullptr;
  if (!HasDisplay()) {
    if (choice == Choice::kWindowed) {
      SayWhy("TESSALY_UI=windowed, but neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    return nullptr;
  }
  return Load();
}

}  // namespace

WindowBackend* LoadWindowBackend() {
  // Lives as long as the process: the toolkit's windows are gone by then.
  static WindowBackend* const backend = Decide();
  return backend;
}

}  // namespace tessaly::ui
