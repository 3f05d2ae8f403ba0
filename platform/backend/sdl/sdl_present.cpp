// Present(): the layer's top-level windows as native windows. The saver
// window is one native window over the whole desktop with the windows it
// owns drawn into it; every other window is a native window of its own.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/sdl/sdl.h"
#include "platform/backend/sdl/sdl_state.h"
#include "platform/backend/sdl/x11.h"
#include "platform/gdi/surface.h"
#include "platform/user/windows.h"

namespace win16::backend::sdl {
namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What one native window is to show.
struct Plan {
  HWND hwnd = 0;
  uint32_t serial = 0;
  bool saver = false;
  RECT rect{};
  std::string title;
  std::vector<Piece> pieces;  // back to front
};

std::vector<Plan> MakePlans(const Scene& scene) {
  std::vector<Plan> plans;
  for (const View& v : scene.views) {
    Plan p{v.hwnd, v.serial, v.kind == View::Kind::Saver, v.rect, v.title, {}};
    for (const Layer& l : v.layers) p.pieces.push_back({l.surface, l.generation, l.rect});
    plans.push_back(std::move(p));
  }
  return plans;
}

// Window titles are Windows-1252; SDL takes UTF-8.
std::string Utf8(const std::string& text) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const char32_t u = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

void Complain(const char* what) {
  // Once: a display that refuses one frame refuses them all.
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "marvisto: %s: %s\n", what, SDL_GetError());
}

int Side(LONG v) { return v < 1 ? 1 : static_cast<int>(v); }

WindowPtr Create(const Plan& p) {
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  if (p.saver) flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
  WindowPtr w(SDL_CreateWindow(Utf8(p.title).c_str(), p.rect.left, p.rect.top, Side(p.rect.right - p.rect.left),
                               Side(p.rect.bottom - p.rect.top), flags));
  if (!w) {
    Complain("cannot make a window");
    return w;
  }
  x11::StartBlack(w.get());
  return w;
}

// Puts every piece where it lies in the native window, black elsewhere.
void Draw(Native& n, const std::vector<Piece>& pieces) {
  auto done = [&] {
    n.drawn = pieces;
    n.lost = false;
  };
  // Surfaces never drawn are black, and so is a window that showed only
  // such: the server paints it so (StartBlack). Nothing is uploaded, and no
  // framebuffer made, until something is drawn.
  auto never = [](const Piece& p) { return p.surface->Generation() == 0; };
  if (std::all_of(pieces.begin(), pieces.end(), never) && std::all_of(n.drawn.begin(), n.drawn.end(), never)) {
    done();
    return;
  }
  // A window of a new size gets a new framebuffer, and the old one is freed
  // in the call that makes it: a surface drawing in it must leave first.
  int width = 0, height = 0;
  SDL_GetWindowSize(n.window.get(), &width, &height);
  SDL_Surface* ws = SDL_GetWindowSurface(n.window.get());
  if (!ws) {
    Complain("cannot draw into a window");
    return;
  }
  const gdi::Box inside{0, 0, ws->w, ws->h};
  // Black only where no piece will lie: the saver's surface covers its
  // window, and a frame is then written once, not twice.
  const bool covered = std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
    const int dx = p.rect.left - n.placed.left;
    const int dy = p.rect.top - n.placed.top;
    return dx <= 0 && dy <= 0 && dx + p.surface->Width() >= ws->w && dy + p.surface->Height() >= ws->h;
  });
  if (!covered) SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
  if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
  for (const Piece& p : pieces) {
    const gdi::Surface& src = *p.surface;
    const int dx = p.rect.left - n.placed.left;
    const int dy = p.rect.top - n.placed.top;
    const gdi::Box at = gdi::Box{dx, dy, dx + src.Width(), dy + src.Height()}.Intersect(inside);
    if (at.Empty()) continue;
    std::vector<uint32_t> from(static_cast<size_t>(at.right - at.left) * static_cast<size_t>(at.bottom - at.top));
    src.Read(at.Offset(-dx, -dy), from.data(), static_cast<size_t>(at.right - at.left));
    auto* to = static_cast<uint8_t*>(ws->pixels) + static_cast<ptrdiff_t>(at.top) * ws->pitch +
               static_cast<ptrdiff_t>(at.left) * ws->format->BytesPerPixel;
    SDL_ConvertPixels(at.right - at.left, at.bottom - at.top, SDL_PIXELFORMAT_RGB888, from.data(), (at.right - at.left) * 4,
                      ws->format->format, to, ws->pitch);
  }
  if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
  if (SDL_UpdateWindowSurface(n.window.get()) != 0) Complain("cannot show a frame");
  n.drawn = pieces;
  n.lost = false;
}

void Hide(Native& n, Lock& lock) {
  if (!n.shown) return;
  lock.Release(n.window.get());  // before the unmap, which would read as another client's
  SDL_HideWindow(n.window.get());
  n.shown = false;
}

}  // namespace

void Sdl::Present(const Scene& scene) {
  State& s = *s_;
  const std::vector<Plan> plans = MakePlans(scene);
  auto planOf = [&](HWND h) -> const Plan* {
    for (const Plan& p : plans) {
      if (p.hwnd == h) return &p;
    }
    return nullptr;
  };

  // Native windows follow their layer windows: gone with them, hidden with
  // them, made anew when a window turns into the saver or back.
  std::erase_if(s.natives, [&](const std::unique_ptr<Native>& n) {
    const Plan* p = planOf(n->hwnd);
    if (p && p->serial == n->serial && p->saver == n->saver) return false;
    const windows::Window* w = windows::Find(n->hwnd);
    const bool keep = !p && w && w->serial == n->serial;
    if (keep) Hide(*n, s.lock);
    if (!keep) {
      s.lock.Release(n->window.get());
      std::erase(s.stacking, n->window.get());
      if (s.inputFocus == n->window.get()) s.inputFocus = nullptr;
    }
    return !keep;
  });

  std::vector<SDL_Window*> stacking;
  SDL_Window* saver = nullptr;
  for (const Plan& p : plans) {
    auto it = std::find_if(s.natives.begin(), s.natives.end(), [&](const auto& n) { return n->hwnd == p.hwnd; });
    if (it == s.natives.end()) {
      auto n = std::make_unique<Native>();
      n->hwnd = p.hwnd;
      n->serial = p.serial;
      n->saver = p.saver;
      n->window = Create(p);
      if (!n->window) continue;
      n->placed = p.rect;
      n->title = p.title;
      s.natives.push_back(std::move(n));
      it = s.natives.end() - 1;
    }
    Native& n = **it;
    if (!Same(n.placed, p.rect)) {
      SDL_SetWindowPosition(n.window.get(), p.rect.left, p.rect.top);
      SDL_SetWindowSize(n.window.get(), Side(p.rect.right - p.rect.left), Side(p.rect.bottom - p.rect.top));
      n.placed = p.rect;
      n.lost = true;
    }
    if (n.title != p.title) {
      SDL_SetWindowTitle(n.window.get(), Utf8(p.title).c_str());
      n.title = p.title;
    }
    if (n.saver) {
      s.lock.Take(n.window.get());
      saver = n.window.get();
    }
    if (!n.shown) {
      // Mapped black (see StartBlack); the frame follows at once below.
      SDL_ShowWindow(n.window.get());
      n.shown = true;
      n.lost = true;
    }
    if (n.lost || n.drawn != p.pieces) Draw(n, p.pieces);
    stacking.push_back(n.window.get());
  }

  // Back to front, so owned windows end above their owners.
  if (stacking != s.stacking) {
    for (SDL_Window* w : stacking) SDL_RaiseWindow(w);
    s.stacking = stacking;
  }

  // The keyboard follows the layer's active window (into the saver window
  // when the active one is drawn there).
  SDL_Window* target = nullptr;
  for (const auto& n : s.natives) {
    if (n->shown && n->hwnd == scene.active) target = n->window.get();
  }
  if (target && target != s.inputFocus) {
    SDL_SetWindowInputFocus(target);
    s.inputFocus = target;
  }

  // Run mode: no key or click may reach another program, and nothing may
  // stay over the saver (the windows it owns are drawn inside it).
  if (saver) s.lock.Hold();

  // The loop sleeps next. Whatever the calls above read off the connection
  // sits in SDL's queue, where poll(2) cannot see it: take it now, and say
  // so through the eventfd.
  s.wake.Lower();
  if (s.Drain() > 0) s.wake.Raise();
}

}  // namespace win16::backend::sdl
