// Finds and loads the windowed backend, libtessalydnc-wx.so, beside the
// library (or on the loader's search path), once per process.
#pragma once

#include "platform/ui/window_backend.h"

namespace tessaly::ui {

// The backend, or nullptr when the rules keep dialogs headless or it could
// not be loaded (one line on standard error then says why). Decided on the
// first call; the later calls give the same answer.
WindowBackend* LoadWindowBackend();

}  // namespace tessaly::ui
