// Asks an X window to close as a window manager's close box (or Alt+F4)
// does: the WM_DELETE_WINDOW message of its WM_PROTOCOLS. The virtual
// display of the tests runs no window manager to send it.
//   close_request WINDOW     (the id in decimal, as xdotool prints it)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  char* end = nullptr;
  const Window window = argc == 2 ? std::strtoul(argv[1], &end, 10) : 0;
  if (window == 0 || *end != '\0') {
    std::fprintf(stderr, "usage: close_request WINDOW\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "close_request: no display\n");
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);  // flushes the message
  return sent != 0 ? 0 : 1;
}
