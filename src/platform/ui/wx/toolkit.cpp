#include "toolkit.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

// The GLib and GTK development headers are not among the build's packages;
// these calls are the toolkit's stable C interface, declared here as GLib
// and GTK 3 declare them.
extern "C" {
struct _GMainContext;
struct _GError;
struct _GtkCssProvider;
struct _GtkStyleContext;
struct _GdkScreen;
struct _GtkTextBuffer;
struct _GtkTextIter;
struct _XDisplay;
using TessalyCallback = void (*)();
using TessalyDestroyNotify = void (*)(void* data, void* closure);
struct TessalyRequisition {  // GtkRequisition
  int width;
  int height;
};
struct TessalyPollFd {  // GPollFD on Unix
  int fd;
  unsigned short events;
  unsigned short revents;
};
_GMainContext* g_main_context_default();
int g_main_context_acquire(_GMainContext* context);
void g_main_context_release(_GMainContext* context);
int g_main_context_prepare(_GMainContext* context, int* priority);
int g_main_context_query(_GMainContext* context, int max_priority, int* timeout,
                         TessalyPollFd* fds, int n_fds);
int g_main_context_pending(_GMainContext* context);
int g_main_context_iteration(_GMainContext* context, int may_block);
_GtkCssProvider* gtk_css_provider_new();
int gtk_css_provider_load_from_data(_GtkCssProvider* provider, const char* data, long length,
                                    _GError** error);
_GdkScreen* gdk_screen_get_default();
void gtk_style_context_add_provider_for_screen(_GdkScreen* screen, void* provider,
                                               unsigned priority);
_GtkStyleContext* gtk_widget_get_style_context(void* widget);
void gtk_style_context_add_class(_GtkStyleContext* context, const char* class_name);
_GtkTextBuffer* gtk_text_view_get_buffer(void* text_view);
void gtk_text_buffer_insert(_GtkTextBuffer* buffer, _GtkTextIter* iter, const char* text, int len);
unsigned long g_signal_connect_data(void* instance, const char* signal, TessalyCallback handler,
                                    void* data, TessalyDestroyNotify destroy, int flags);
void g_signal_stop_emission_by_name(void* instance, const char* signal);
unsigned g_unix_fd_add_full(int priority, int fd, unsigned condition,
                            int (*function)(int fd, unsigned condition, void* data), void* data,
                            void (*notify)(void* data));
int g_source_remove(unsigned tag);
int g_type_check_instance_is_a(void* instance, unsigned long type);
unsigned long gtk_scrolled_window_get_type();
void gtk_scrolled_window_set_overlay_scrolling(void* scrolled_window, int overlay_scrolling);
int gtk_window_get_mnemonics_visible(void* window);
void gtk_widget_get_preferred_size(void* widget, TessalyRequisition* minimum,
                                   TessalyRequisition* natural);
void gtk_window_get_size(void* window, int* width, int* height);
void gtk_window_resize(void* window, int width, int height);
void gtk_window_move(void* window, int x, int y);
void gtk_window_set_mnemonics_visible(void* window, int setting);
void* gdk_display_get_default();
unsigned long gdk_x11_display_get_type();
_XDisplay* gdk_x11_display_get_xdisplay(void* display);
int (*XSetIOErrorHandler(int (*handler)(_XDisplay*)))(_XDisplay*);
void XSetIOErrorExitHandler(_XDisplay* display, void (*handler)(_XDisplay*, void*), void* data);
int XConnectionNumber(_XDisplay* display);
}

namespace tessaly::ui::wx {

namespace {

constexpr unsigned kApplicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION
constexpr int kHighPriority = -100;             // G_PRIORITY_HIGH: before the display's events
constexpr unsigned kHangUp = 8 | 16;            // G_IO_ERR | G_IO_HUP
constexpr int kMaxSources = 64;
// Dispatches per call: enough for a burst, bounded so that a source that is
// always ready cannot keep the library's loop from its own work.
constexpr int kMaxDispatches = 64;

constexpr const char* kStyleClass = "tessalydnc";
// Controls as small as the templates draw them: no minimum heights, little
// padding, so that a 12-unit edit or a 14-unit button shows its text whole.
// Check marks, arrows and scroll bars are sized in the text's em, so that
// they grow with it (a scroll bar at the dialogs' 8 points is as wide as the
// desktop's); a selection is drawn only in the field that has the focus.
constexpr const char* kCompactSheet =
    ".tessalydnc entry { min-height: 0; padding: 0 3px; }\n"
    ".tessalydnc button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
    ".tessalydnc combobox button { min-height: 0; padding: 0 3px; }\n"
    ".tessalydnc combobox arrow { min-height: 1em; min-width: 1em; }\n"
    ".tessalydnc checkbutton { min-height: 0; padding: 0; }\n"
    ".tessalydnc checkbutton check { min-height: 1.1em; min-width: 1.1em; }\n"
    ".tessalydnc scrollbar slider { min-width: 0.75em; min-height: 0.75em;"
    " border-width: 0.4em; }\n"
    ".tessalydnc scrollbar.vertical slider { min-height: 3.75em; }\n"
    ".tessalydnc scrollbar.horizontal slider { min-width: 3.75em; }\n"
    ".tessalydnc entry:not(:focus) selection,\n"
    ".tessalydnc textview:not(:focus) text selection {\n"
    "  background-color: transparent; color: inherit; }\n";

}  // namespace

ToolkitEvents::ToolkitEvents() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

ToolkitEvents::~ToolkitEvents() {
  if (epoll_ >= 0) ::close(epoll_);
}

bool ToolkitEvents::Ready() const { return g_main_context_pending(nullptr) != 0; }

platform::Millis ToolkitEvents::Prepare() {
  _GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return 10;  // another thread runs the toolkit
  int priority = 0;
  const bool ready = g_main_context_prepare(context, &priority) != 0;
  TessalyPollFd fds[kMaxSources];
  int timeout = -1;
  const int count = std::min(g_main_context_query(context, priority, &timeout, fds, kMaxSources),
                             kMaxSources);
  g_main_context_release(context);
  for (int fd : watched_) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  watched_.clear();
  for (int i = 0; i < count; ++i) {
    epoll_event event{};
    event.events = fds[i].events;  // the poll bits GLib asks for are epoll's
    event.data.fd = fds[i].fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fds[i].fd, &event) == 0) watched_.push_back(fds[i].fd);
  }
  return ready ? 0 : timeout;
}

void ToolkitEvents::Dispatch(const std::function<bool()>& stop) {
  for (int i = 0; i < kMaxDispatches && !stop() && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, 0);
  }
}

namespace {

// Xlib's own handler, and the toolkit's, end the process; the exit handler
// that Xlib calls next notes the loss instead.
int IgnoreIoError(_XDisplay* /*display*/) { return 0; }

}  // namespace

DisplayWatch::DisplayWatch(std::function<void()> on_lost) : on_lost_(std::move(on_lost)) {
  void* display = gdk_display_get_default();
  if (display == nullptr || !g_type_check_instance_is_a(display, gdk_x11_display_get_type())) {
    return;
  }
  _XDisplay* connection = gdk_x11_display_get_xdisplay(display);
  XSetIOErrorHandler(&IgnoreIoError);
  XSetIOErrorExitHandler(connection, &DisplayWatch::OnConnectionFailed, this);
  // A server that ends hangs the connection up: seen here before the
  // toolkit reads from it and fails.
  hang_up_source_ = g_unix_fd_add_full(kHighPriority, XConnectionNumber(connection), kHangUp,
                                       &DisplayWatch::OnHangUp, this, nullptr);
}

DisplayWatch::~DisplayWatch() {
  if (hang_up_source_ != 0) g_source_remove(hang_up_source_);
}

int DisplayWatch::OnHangUp(int /*fd*/, unsigned /*condition*/, void* self) {
  auto* watch = static_cast<DisplayWatch*>(self);
  watch->hang_up_source_ = 0;  // removed by the return below
  watch->NoteLost();
  return 0;  // G_SOURCE_REMOVE
}

void DisplayWatch::OnConnectionFailed(_XDisplay* /*display*/, void* self) {
  static_cast<DisplayWatch*>(self)->NoteLost();
}

void DisplayWatch::NoteLost() {
  if (lost_) return;
  lost_ = true;
  if (hang_up_source_ != 0) {
    g_source_remove(hang_up_source_);
    hang_up_source_ = 0;
  }
  on_lost_();
}

namespace {

// GtkTextBuffer's "insert-text", before the buffer takes the text: an
// insertion that does not fit is stopped and its part that fits inserted
// instead (which passes this handler, as it fits).
void OnInsertText(_GtkTextBuffer* buffer, _GtkTextIter* where, const char* text, int length,
                  void* data) {
  const std::string_view inserted(text, length < 0 ? std::strlen(text)
                                                   : static_cast<std::size_t>(length));
  const std::size_t fits = (*static_cast<RoomFor*>(data))(inserted);
  if (fits >= inserted.size()) return;
  g_signal_stop_emission_by_name(buffer, "insert-text");
  if (fits > 0) gtk_text_buffer_insert(buffer, where, text, static_cast<int>(fits));
}

void DeleteRoom(void* data, void* /*closure*/) { delete static_cast<RoomFor*>(data); }

}  // namespace

void LimitInsertions(wxTextCtrl& edit, RoomFor room) {
  _GtkTextBuffer* buffer = gtk_text_view_get_buffer(edit.GetConnectWidget());
  g_signal_connect_data(buffer, "insert-text", reinterpret_cast<TessalyCallback>(&OnInsertText),
                        new RoomFor(std::move(room)), &DeleteRoom, 0);
}

namespace {

constexpr int kAfterDefaultHandler = 1;  // G_CONNECT_AFTER

// GtkWindow's "map", once the window has taken the size it chose for itself.
void OnMapped(void* /*window*/, void* data) { (*static_cast<std::function<void()>*>(data))(); }

void DeleteMapped(void* data, void* /*closure*/) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

wxSize LeastSize(wxWindow& window) {
  TessalyRequisition least{};
  gtk_widget_get_preferred_size(window.GetHandle(), &least, nullptr);
  return wxSize(least.width, least.height);
}

void WhenMapped(wxTopLevelWindow& window, std::function<void()> mapped) {
  g_signal_connect_data(window.GetHandle(), "map", reinterpret_cast<TessalyCallback>(&OnMapped),
                        new std::function<void()>(std::move(mapped)), &DeleteMapped,
                        kAfterDefaultHandler);
}

void KeepWithin(wxTopLevelWindow& window, const wxRect& area) {
  void* widget = window.GetHandle();
  int width = 0;
  int height = 0;
  gtk_window_get_size(widget, &width, &height);
  if (width <= area.width && height <= area.height) return;
  width = std::min(width, area.width);
  height = std::min(height, area.height);
  gtk_window_resize(widget, width, height);
  gtk_window_move(widget, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void UseCompactStyle(wxWindow& window) {
  static const bool installed = [] {
    _GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kCompactSheet, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), provider,
                                              kApplicationPriority);
    return true;
  }();
  (void)installed;
  gtk_style_context_add_class(gtk_widget_get_style_context(window.GetHandle()), kStyleClass);
}

void ShowScrollBarsBesideContent(wxWindow& window) {
  void* widget = window.GetHandle();
  if (g_type_check_instance_is_a(widget, gtk_scrolled_window_get_type())) {
    gtk_scrolled_window_set_overlay_scrolling(widget, 0);
  }
}

namespace {

// GtkWindow's "notify::mnemonics-visible": the toolkit hides them again
// once Alt is let go, or the window loses the focus.
void OnMnemonicsVisible(void* window, void* /*property*/, void* /*data*/) {
  if (!gtk_window_get_mnemonics_visible(window)) gtk_window_set_mnemonics_visible(window, 1);
}

}  // namespace

void KeepMnemonicsShown(wxWindow& window) {
  void* widget = window.GetHandle();
  gtk_window_set_mnemonics_visible(widget, 1);
  g_signal_connect_data(widget, "notify::mnemonics-visible",
                        reinterpret_cast<TessalyCallback>(&OnMnemonicsVisible), nullptr, nullptr,
                        0);
}

}  // namespace tessaly::ui::wx
