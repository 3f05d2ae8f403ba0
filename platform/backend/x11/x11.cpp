// The X11 backend's life: the connection, its start-up questions, the
// pointer, the queues and waking. Present() is in x11_present.cpp, events
// in x11_input.cpp, the lock in x11_lock.cpp, uploads in x11_upload.cpp.
#include "platform/backend/x11/x11.h"

#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/shape.h>
#include <xcb/shm.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "guardian/protocol.h"
#include "platform/backend/display_scale.h"
#include "platform/backend/x11/blank_cursor.h"
#include "platform/backend/x11/local_socket.h"
#include "platform/backend/x11/x11_state.h"

namespace win16::backend::x11 {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

INT Clip(INT v, LONG size) {
  if (v < 0) return 0;
  if (v >= size) return static_cast<INT>(size - 1);
  return v;
}

const xcb_visualtype_t* RootVisual(const xcb_screen_t& screen) {
  for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == screen.root_visual) return v.data;
    }
  }
  return nullptr;
}

// Frames are uploaded as the surfaces hold them: 0x00RRGGBB in 32-bit
// pixels of the machine's byte order.
void CheckVisual(xcb_connection_t* c, const xcb_screen_t& screen) {
  const xcb_visualtype_t* v = RootVisual(screen);
  if (!v || v->_class != XCB_VISUAL_CLASS_TRUE_COLOR || screen.root_depth != 24 || v->red_mask != 0xFF0000 ||
      v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
    Fail("the display's visual is not 24-bit TrueColor 0xRRGGBB");
  const xcb_setup_t* setup = xcb_get_setup(c);
  bool bpp32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == 24) bpp32 = f.data->bits_per_pixel == 32;
  }
  const uint8_t order = std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
  if (!bpp32 || setup->image_byte_order != order) Fail("the display's pixels are not 32-bit in this machine's byte order");
}

template <typename T>
struct Freed {
  T* p;
  ~Freed() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// RENDER's formats for 8-bit alpha and for `visual`'s pixels, or 0s.
std::pair<xcb_render_pictformat_t, xcb_render_pictformat_t> Formats(const xcb_render_query_pict_formats_reply_t& r,
                                                                    xcb_visualid_t visual) {
  xcb_render_pictformat_t a8 = 0, rgb = 0;
  for (auto f = xcb_render_query_pict_formats_formats_iterator(&r); f.rem; xcb_render_pictforminfo_next(&f)) {
    const xcb_render_directformat_t& d = f.data->direct;
    if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 8 && d.alpha_mask == 0xFF &&
        d.alpha_shift == 0 && d.red_mask == 0 && d.green_mask == 0 && d.blue_mask == 0)
      a8 = f.data->id;
  }
  for (auto s = xcb_render_query_pict_formats_screens_iterator(&r); s.rem; xcb_render_pictscreen_next(&s)) {
    for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d)) {
      for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v)) {
        if (v.data->visual == visual) rgb = v.data->format;
      }
    }
  }
  return {a8, rgb};
}

}  // namespace

// ---- The connection ----

Connection::Connection() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) Fail("$DISPLAY is not set");
  int number = 0;
  c_ = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(c_)) {
    xcb_disconnect(c_);
    Fail(std::string("cannot open display ") + display);
  }
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it), --number) {
    if (number == 0) screen_ = it.data;
  }
  if (!screen_) {
    xcb_disconnect(c_);
    Fail(std::string("display ") + display + " has no such screen");
  }
}

Connection::~Connection() { xcb_disconnect(c_); }

// ---- The state ----

X11::State::State(const Options& options)
    : c(conn.get()), root(conn.screen().root), visual(conn.screen().root_visual), maxRequestBytes(options.maxRequestBytes) {
  CheckVisual(c, conn.screen());
  // Every start-up question at once, then the answers: a few round trips
  // in all, before anything is shown.
  xcb_prefetch_extension_data(c, &xcb_randr_id);
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_shape_id);
  if (options.coverage) xcb_prefetch_extension_data(c, &xcb_render_id);
  static constexpr const char* kNames[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME",    "UTF8_STRING",
                                           "_NET_WM_PID",  "_NET_ACTIVE_WINDOW", "_MOTIF_WM_HINTS"};
  xcb_atom_t* const slots[] = {&atoms.protocols, &atoms.deleteWindow, &atoms.netWmName,     &atoms.utf8,
                               &atoms.netWmPid,  &atoms.netActiveWindow, &atoms.motifHints};
  xcb_intern_atom_cookie_t cookies[std::size(kNames)];
  for (size_t i = 0; i < std::size(kNames); ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kNames[i])), kNames[i]);
  const xcb_query_pointer_cookie_t where = xcb_query_pointer(c, root);
  const xcb_query_extension_reply_t* randrExt = xcb_get_extension_data(c, &xcb_randr_id);
  const xcb_query_extension_reply_t* shmExt = xcb_get_extension_data(c, &xcb_shm_id);
  xcb_randr_query_version_cookie_t randrVersion{};
  if (randrExt && randrExt->present) randrVersion = xcb_randr_query_version(c, 1, 5);
  xcb_shm_query_version_cookie_t shmVersion{};
  // MIT-SHM's memory is passed as a descriptor, which only a local socket carries.
  const bool shmWanted =
      options.sharedMemory && shmExt && shmExt->present && LocalSocket(xcb_get_file_descriptor(c));
  if (shmWanted) shmVersion = xcb_shm_query_version(c);
  // Coverage goes through shared memory only; RENDER 0.10 makes solid fills.
  const xcb_query_extension_reply_t* renderExt = shmWanted ? xcb_get_extension_data(c, &xcb_render_id) : nullptr;
  const bool renderWanted = options.coverage && renderExt && renderExt->present;
  xcb_render_query_version_cookie_t renderVersion{};
  xcb_render_query_pict_formats_cookie_t renderFormats{};
  if (renderWanted) {
    renderVersion = xcb_render_query_version(c, 0, 11);
    renderFormats = xcb_render_query_pict_formats(c);
  }
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (Freed<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, cookies[i], nullptr)}) *slots[i] = r->atom;
  }
  bool monitors = false;
  if (randrExt && randrExt->present) {
    if (Freed<xcb_randr_query_version_reply_t> v{xcb_randr_query_version_reply(c, randrVersion, nullptr)}) {
      monitors = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5);
      randrEvent = randrExt->first_event;
      xcb_randr_select_input(c, root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                          XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
  }
  if (shmWanted) {
    if (Freed<xcb_shm_query_version_reply_t> v{xcb_shm_query_version_reply(c, shmVersion, nullptr)}) {
      shm = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);  // memory as a descriptor
      shmPixmaps = shm && v->shared_pixmaps && v->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    }
  }
  if (renderWanted) {
    Freed<xcb_render_query_version_reply_t> v{xcb_render_query_version_reply(c, renderVersion, nullptr)};
    Freed<xcb_render_query_pict_formats_reply_t> f{xcb_render_query_pict_formats_reply(c, renderFormats, nullptr)};
    if (v && f && (v->major_version > 0 || v->minor_version >= 10) && shmPixmaps) {
      const auto [alpha, pixels] = Formats(*f.p, visual);
      if (alpha && pixels) {
        a8 = alpha;
        rgb24 = pixels;
      }
    }
  }
  int px = 0, py = 0;
  if (Freed<xcb_query_pointer_reply_t> p{xcb_query_pointer_reply(c, where, nullptr)}) {
    px = p->root_x;
    py = p->root_y;
  }
  const Screens screens = QueryScreens(c, root, monitors);
  monitor = screens.monitor;
  monitorWidthMm = screens.monitorWidthMm;
  monitorHeightMm = screens.monitorHeightMm;
  rootRect = screens.root;
  if (monitor.Empty()) Fail("the display has no size");
  // The layer's coordinates are 16-bit.
  monitor.right = std::min(monitor.right, monitor.left + 0x7FFF);
  monitor.bottom = std::min(monitor.bottom, monitor.top + 0x7FFF);
  pointer = {static_cast<INT>(px - monitor.left), static_cast<INT>(py - monitor.top)};
  if (options.host.id || options.host.root) AttachHost(options.host.id ? options.host.id : root);
  wake.Watch(xcb_get_file_descriptor(c));
  wake.Watch(lock.Fd());
}

// Window mode: the host's window is the screen, at its size now. Only its
// exposures, size and end are asked for: input stays the host's.
void X11::State::AttachHost(xcb_window_t w) {
  Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)};
  char name[16];
  std::snprintf(name, sizeof name, "0x%x", w);
  if (!g) Fail(std::string("there is no window ") + name);
  if (g->depth != 24) Fail(std::string("window ") + name + " is not 24 bits deep");
  if (g->width == 0 || g->height == 0) Fail(std::string("window ") + name + " has no size");
  host = w;
  hostSize = {0, 0, g->width, g->height};
  monitor = HostScreen();
  pointer = {0, 0};
  const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, host, XCB_CW_EVENT_MASK, &events);
  hostFill = xcb_generate_id(c);
  const uint32_t values[] = {conn.screen().black_pixel, 0};
  xcb_create_gc(c, hostFill, host, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
  xcb_flush(c);
}

gdi::Box X11::State::HostScreen() const {
  // The layer's coordinates are 16-bit.
  return {0, 0, std::min(hostSize.right, 0x7FFF), std::min(hostSize.bottom, 0x7FFF)};
}

void X11::State::AskToFollowHost(const Native& n) {
  const gdi::Box want = HostScreen();
  if (want.right == monitor.right && want.bottom == monitor.bottom) return;
  // One asked is enough: the screen takes the size the window has when it
  // is handed out.
  for (const WindowRequest& r : requests) {
    if (r.kind == WindowRequest::Kind::Resize && r.hwnd == n.hwnd) return;
  }
  Request(WindowRequest::Kind::Resize, n.hwnd);
}

void X11::State::HostResized(int width, int height, size_t* added) {
  if (width == hostSize.right && height == hostSize.bottom) return;
  hostSize = {0, 0, width, height};
  for (const auto& n : natives) {
    if (!n->hosted || n->gone) continue;
    AskToFollowHost(*n);
    ++*added;
  }
}

void X11::State::FillBeyond(const gdi::Box& exposed) {
  if (!host || hostGone) return;
  // The strips right of and below the screen, as far as the exposure goes.
  const gdi::Box strips[] = {{monitor.right, exposed.top, exposed.right, exposed.bottom},
                             {exposed.left, monitor.bottom, std::min(exposed.right, monitor.right), exposed.bottom}};
  for (const gdi::Box& b : strips) {
    const gdi::Box r = b.Intersect(exposed);
    if (r.Empty()) continue;
    const xcb_rectangle_t rect{static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                               static_cast<uint16_t>(r.right - r.left), static_cast<uint16_t>(r.bottom - r.top)};
    xcb_poly_fill_rectangle(c, host, hostFill, 1, &rect);
  }
}

X11::State::~State() {
  lock.Release();
  if (kept.picture) xcb_render_free_picture(c, kept.picture);
  if (kept.pixmap) xcb_free_pixmap(c, kept.pixmap);
  for (auto& n : natives) Destroy(*n);
  natives.clear();
  keyboard.reset();
  if (xkbContext) xkb_context_unref(xkbContext);
  xcb_flush(c);
}

Native* X11::State::ByWindow(xcb_window_t w) {
  for (const auto& n : natives) {
    if (n->window == w || (n->cover && n->cover == w)) return n.get();
  }
  return nullptr;
}

void X11::State::Request(WindowRequest::Kind kind, HWND hwnd) {
  if (requests.size() >= kMaxRequests) requests.pop_front();
  requests.push_back({kind, hwnd});
}

size_t X11::State::Drain() {
  size_t added = 0;
  focusLostBy = 0;
  focusCameBack = false;
  // Until the loop has seen the descriptors readable, only what xcb read
  // during a round trip can be waiting, and that needs no system call.
  const bool look = wake.Stirred();
  for (;;) {
    if (look) TakeLink(&added);
    while (xcb_generic_event_t* e = look ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c)) {
      Take(e, &added);
      std::free(e);
    }
    if (xcb_connection_has_error(c)) {
      // The display is gone, and the session with it: nothing is left to
      // show a run on or to end it from.
      std::fprintf(stderr, "marvisto: the connection to the display was lost\n");
      std::exit(1);
    }
    if (!focusLostBy || focusCameBack) break;
    // The keyboard left one of our windows and no other of ours said it
    // came: ask where it is (it may have gone to one whose event is still
    // on its way), then take what the round trip read.
    const HWND lost = focusLostBy;
    focusLostBy = 0;
    Freed<xcb_get_input_focus_reply_t> f{xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
    const Native* now = f ? ByWindow(f->focus) : nullptr;
    if (!now || now->saver) {
      Request(WindowRequest::Kind::Deactivate, lost);
      ++added;
    }
  }
  return added;
}

void X11::State::MonitorsChanged() {
  const xcb_query_extension_reply_t* randrExt = xcb_get_extension_data(c, &xcb_randr_id);
  const Screens screens = QueryScreens(c, root, randrExt && randrExt->present && randrEvent);
  rootRect = screens.root;
  for (const auto& n : natives) {
    if (!n->cover) continue;
    // Every monitor, new ones too, lies in the root: the cover follows it.
    const uint32_t place[] = {0, 0, static_cast<uint32_t>(std::max(1, rootRect.right)),
                              static_cast<uint32_t>(std::max(1, rootRect.bottom))};
    xcb_configure_window(c, n->cover,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         place);
    lock.Place(rootRect, {monitor.left, monitor.top, monitor.left + n->placed.right - n->placed.left,
                          monitor.top + n->placed.bottom - n->placed.top});
  }
  xcb_flush(c);
}

void X11::State::Destroy(Native& n) {
  if (n.hosted) {
    // The host's window stays; only our part in it goes.
    n.drawn.clear();
    if (!hostGone) {
      const uint32_t events = n.window == root ? XCB_EVENT_MASK_STRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(c, n.window, XCB_CW_EVENT_MASK, &events);
    }
    return;
  }
  if (n.saver) lock.Release();
  n.drawn.clear();
  xcb_destroy_window(c, n.window);
  if (n.cover) xcb_destroy_window(c, n.cover);
  if (focusGiven == n.window) focusGiven = 0;
  std::erase(stacking, n.window);
}

void X11::State::SetCursorOf(xcb_window_t w) {
  if (!cursorShown && !blank) blank = MakeBlankCursor(c, root);
  const uint32_t cursor = cursorShown ? XCB_NONE : blank;
  xcb_change_window_attributes(c, w, XCB_CW_CURSOR, &cursor);
}

// ---- The backend ----

X11::X11(const Options& options) : s_(std::make_unique<State>(options)) {}
X11::~X11() = default;

INT X11::ScreenWidth() const { return static_cast<INT>(s_->monitor.right - s_->monitor.left); }
INT X11::ScreenHeight() const { return static_cast<INT>(s_->monitor.bottom - s_->monitor.top); }
int X11::InputFd() const { return s_->wake.Fd(); }
void X11::InputFdReady() { s_->wake.Stir(); }

bool X11::NextInput(InputEvent* event) {
  State& s = *s_;
  if (s.input.empty()) s.Drain();
  // In another program's window the input is that program's.
  if (s.host) s.input.clear();
  if (s.input.empty()) return false;
  *event = s.input.front();
  s.input.pop_front();
  if (event->kind == InputEvent::Kind::MouseMove) s.pointer = {event->x, event->y};
  return true;
}

void X11::TakeInputFrom(int link) {
  State& s = *s_;
  s.link = link;
  s.lock.LeaveGrabs();
  s.wake.Watch(link);
  // Input that came before is in the link already: look at once.
  s.wake.Raise();
}

double X11::Scale() const {
  // The desktop's word: Xft.dpi among the root's resources.
  xcb_connection_t* c = s_->conn.get();
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c, 0, s_->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
  double scale = 0;
  if (r && r->format == 8) {
    const std::string_view text(static_cast<const char*>(xcb_get_property_value(r)),
                                static_cast<size_t>(xcb_get_property_value_length(r)));
    scale = display_scale::StatedScale(text);
  }
  std::free(r);
  return scale;
}

double X11::GuessedScale() const {
  const gdi::Box& m = s_->monitor;
  return display_scale::GuessedScale({m.right - m.left, m.bottom - m.top, s_->monitorWidthMm, s_->monitorHeightMm});
}

LockAbilities X11::Locking() const {
  xcb_connection_t* c = s_->conn.get();
  static constexpr char kName[] = "XWAYLAND";
  xcb_query_extension_reply_t* r = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kName - 1, kName), nullptr);
  const bool xwayland = r && r->present;
  std::free(r);
  LockAbilities can;
  can.lock = !xwayland;
  // Grabs and override-redirect windows go with the client that made them.
  can.endsWithClient = true;
  can.guardian = LockAbilities::Guardian::Beside;
  return can;
}

bool X11::NextWindowRequest(WindowRequest* request) {
  State& s = *s_;
  if (s.requests.empty()) s.Drain();
  if (s.requests.empty()) return false;
  *request = s.requests.front();
  s.requests.pop_front();
  // The screen is the host's window: it takes the window's size now, as
  // the layer makes its view cover it again.
  if (request->kind == WindowRequest::Kind::Resize) s.monitor = s.HostScreen();
  return true;
}

POINT X11::CursorPos() const {
  const State& s = *s_;
  if (s.host) return s.pointer;
  Freed<xcb_query_pointer_reply_t> p{xcb_query_pointer_reply(s.c, xcb_query_pointer(s.c, s.root), nullptr)};
  if (!p || !p->same_screen) return s.pointer;  // on another screen of the display
  return POINT{static_cast<INT>(p->root_x - s.monitor.left), static_cast<INT>(p->root_y - s.monitor.top)};
}

void X11::SetCursorPos(INT x, INT y) {
  State& s = *s_;
  if (s.host) return;  // the pointer is the host's
  const POINT to{Clip(x, ScreenWidth()), Clip(y, ScreenHeight())};
  // The layer follows every reported move with this call; warping to where
  // the pointer was reported would drag it back from where it went since.
  if (to.x == s.pointer.x && to.y == s.pointer.y) return;
  xcb_warp_pointer(s.c, XCB_NONE, s.root, 0, 0, 0, 0, static_cast<int16_t>(to.x + s.monitor.left),
                   static_cast<int16_t>(to.y + s.monitor.top));
  xcb_flush(s.c);
  s.pointer = to;
}

void X11::ShowCursor(bool show) {
  State& s = *s_;
  if (show == s.cursorShown) return;  // the layer asks on every move
  s.cursorShown = show;
  if (s.link >= 0) {
    // The guardian's grab decides what the pointer looks like.
    const char m[] = {marvisto::guardian::kCursor, show ? '1' : '0'};
    SendMessage(s.link, m, sizeof m);
  }
  for (const auto& n : s.natives) {
    if (n->hosted) continue;  // the host's window keeps the host's cursor
    s.SetCursorOf(n->window);
    if (n->cover) s.SetCursorOf(n->cover);
  }
  xcb_flush(s.c);
}

}  // namespace win16::backend::x11
