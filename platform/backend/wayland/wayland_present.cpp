// Present(): the scene as surfaces of ours. The saver view covers every
// output (its surface on the first, black on the others), as a lock when
// the run is protected; every other view is a toplevel of its own.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend/wayland/wayland.h"
#include "platform/backend/wayland/protocols.h"
#include "platform/backend/wayland/wayland_state.h"

namespace win16::backend::wayland {
namespace {

using State = Wayland::State;
using Role = Native::Role;

constexpr size_t kBuffers = 2;

// What one surface of ours is to show.
struct Plan {
  Role role = Role::Window;
  HWND hwnd = 0;
  uint32_t serial = 0;
  bool cover = false;
  uint32_t output = 0;
  RECT rect{};  // windows: where the layer has it
  POINT origin{};
  std::string title;
  HWND owner = 0;
  std::vector<Piece> pieces;
};

std::vector<Piece> PiecesOf(const View& v) {
  std::vector<Piece> pieces;
  for (const Layer& l : v.layers) pieces.push_back({l.surface, l.generation, l.rect});
  return pieces;
}

std::vector<Plan> MakePlans(const State& s, const Scene& scene) {
  std::vector<Plan> plans;
  const Output* screen = s.Screen();
  if (const View* saver = scene.Saver(); saver && screen) {
    for (const auto& o : s.outputs) {
      if (!o->described) continue;
      Plan p;
      p.role = s.lock ? Role::Overlay : Role::Fullscreen;
      p.hwnd = saver->hwnd;
      p.serial = saver->serial;
      p.cover = o.get() != screen;
      p.output = o->name;
      // An output's place beside the first one, as the layer's coordinates.
      p.origin = p.cover ? POINT{static_cast<INT>(o->x - screen->x), static_cast<INT>(o->y - screen->y)}
                         : POINT{static_cast<INT>(saver->rect.left), static_cast<INT>(saver->rect.top)};
      if (!p.cover) p.pieces = PiecesOf(*saver);
      plans.push_back(std::move(p));
    }
  }
  for (const View& v : scene.views) {
    if (v.kind != View::Kind::Window) continue;
    Plan p;
    p.hwnd = v.hwnd;
    p.serial = v.serial;
    p.rect = v.rect;
    p.origin = {static_cast<INT>(v.rect.left), static_cast<INT>(v.rect.top)};
    p.title = v.title;
    p.owner = v.owner;
    p.pieces = PiecesOf(v);
    plans.push_back(std::move(p));
  }
  return plans;
}

bool Matches(const Native& n, const Plan& p) {
  return n.role == p.role && n.hwnd == p.hwnd && n.serial == p.serial && n.cover == p.cover && n.output == p.output;
}

INT Side(LONG v) { return static_cast<INT>(v < 1 ? 1 : v > 16384 ? 16384 : v); }

bool AllBlack(const std::vector<Piece>& pieces) {
  return std::all_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.surface->Generation() == 0; });
}

// A buffer the compositor is not reading, of the surface's size.
ShmBuffer* FreeBuffer(State& s, Native& n) {
  std::erase_if(n.buffers, [&](const auto& b) { return b->Width() != n.width || b->Height() != n.height; });
  for (const auto& b : n.buffers) {
    if (!b->Busy()) return b.get();
  }
  if (n.buffers.size() >= kBuffers) return nullptr;  // its release wakes the loop, and we come back
  auto made = ShmBuffer::Make(s.shm, n.width, n.height);
  if (!made) return nullptr;
  n.buffers.push_back(std::move(made));
  return n.buffers.back().get();
}

void Draw(State& s, Native& n, const std::vector<Piece>& pieces) {
  if (!n.configured || n.closed || n.width <= 0 || n.height <= 0) return;
  const Target target{n.origin, n.width, n.height};
  const bool resized = std::any_of(n.buffers.begin(), n.buffers.end(),
                                   [&](const auto& b) { return b->Width() != n.width || b->Height() != n.height; });
  std::vector<gdi::Box> damage;
  if (!n.shown || resized) damage.push_back(target.Bounds());
  else if (!(n.drawn == pieces)) damage = Changes(n.drawn, pieces, target);
  ShmBuffer* buffer = damage.empty() ? nullptr : FreeBuffer(s, n);
  if (!buffer) {
    if (damage.empty()) n.drawn = pieces;
    if (n.shown && n.acked) Recommit(n);
    return;
  }
  for (const auto& other : n.buffers) {
    if (other.get() == buffer) continue;
    for (const gdi::Box& b : damage) AddBox(&other->Stale(), b);
  }
  std::vector<gdi::Box>& paint = buffer->Stale();
  for (const gdi::Box& b : damage) AddBox(&paint, b);
  // A buffer never painted is black already, and so is a frame of nothing
  // drawn: no page of it is touched.
  if (!(buffer->Blank() && AllBlack(pieces))) {
    for (const gdi::Box& b : paint) Compose(pieces, target, b, buffer->Pixels());
    buffer->Painted();
  }
  paint.clear();
  Show(n, *buffer, damage);
  n.drawn = pieces;
}

}  // namespace

void Wayland::Present(const Scene& scene) {
  State& s = *s_;
  s.Take();
  const std::vector<Plan> plans = MakePlans(s, scene);
  const bool saver = std::any_of(plans.begin(), plans.end(), [](const Plan& p) { return p.role != Role::Window; });

  // The lock takes every key and click before anything of it shows.
  if (saver && s.lock && !s.guarded && !s.inhibitor) s.inhibitor = zwlr_input_inhibit_manager_v1_get_inhibitor(s.inhibitManager);

  // Surfaces follow their views: gone with them, made anew when a view
  // turns into the saver or back, or the compositor took one away.
  std::erase_if(s.natives, [&](const std::unique_ptr<Native>& n) {
    const bool wanted =
        !n->closed && std::any_of(plans.begin(), plans.end(), [&](const Plan& p) { return Matches(*n, p); });
    if (!wanted) s.Forget(n.get());
    return !wanted;
  });

  std::vector<std::unique_ptr<Native>> ordered;
  for (const Plan& p : plans) {
    auto it = std::find_if(s.natives.begin(), s.natives.end(), [&](const auto& n) { return n && Matches(*n, p); });
    std::unique_ptr<Native> n;
    if (it != s.natives.end()) {
      n = std::move(*it);
      s.natives.erase(it);
    } else {
      n = std::make_unique<Native>();
      n->role = p.role;
      n->hwnd = p.hwnd;
      n->serial = p.serial;
      n->cover = p.cover;
      n->output = p.output;
      n->title = p.title;
      MakeRole(s, *n, s.OutputByName(p.output), Side(p.rect.right - p.rect.left), Side(p.rect.bottom - p.rect.top));
    }
    n->origin = p.origin;
    ordered.push_back(std::move(n));
  }
  s.natives = std::move(ordered);

  bool newlyShown = false;
  for (size_t i = 0; i < plans.size(); ++i) {
    const Plan& p = plans[i];
    Native& n = *s.natives[i];
    const bool wasShown = n.shown;
    if (p.role == Role::Window) {
      if (n.title != p.title) SetTitle(n, p.title);
      const Native* parent = nullptr;
      for (const auto& o : s.natives) {
        if (o->role == Role::Window && o->hwnd == p.owner && p.owner) parent = o.get();
      }
      if (n.parent != (parent ? parent->hwnd : HWND{0})) SetParent(n, parent);
      const INT w = Side(p.rect.right - p.rect.left);
      const INT h = Side(p.rect.bottom - p.rect.top);
      if (n.width != w || n.height != h) Resize(n, w, h);
    }
    Draw(s, n, p.pieces);
    if (p.role == Role::Overlay && n.shown && !wasShown) newlyShown = true;
  }

  if (!saver && s.inhibitor) {
    zwlr_input_inhibitor_v1_destroy(s.inhibitor);
    s.inhibitor = nullptr;
  }
  s.Sleep();
  // Told after our frames went out: the guardian's black goes beneath
  // what shows (see guardian/wayland).
  if (s.guarded && newlyShown) SaverShown(s);
}

}  // namespace win16::backend::wayland
