// The guardian's hold on the display, through xcb: a black override-redirect
// window over each screen's whole root (so over every monitor), without a
// pointer image, and the keyboard and pointer grabs on it.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace marvisto::guardian {

class Cover {
 public:
  Cover() = default;
  ~Cover();
  Cover(const Cover&) = delete;
  Cover& operator=(const Cover&) = delete;

  // Disconnects: the server unmaps the cover and ends the grabs.
  void Close();

  // Connects to $DISPLAY and maps the cover, above every window there is
  // now; true once the server has done it.
  bool Show();
  // The connection's descriptor, for poll(2).
  int Fd() const;
  // False once the connection broke (the server is gone).
  bool Alive() const;

  // Puts the cover above every window (and maps it again if need be).
  void Raise();
  // Asks for whichever grab is not held yet; true when both are held. The
  // focus is parked on the cover once both are.
  bool Grab();
  bool Grabbed() const { return keyboard_ && pointer_; }
  // Restacks the cover directly beneath the top-most shown window that
  // covers the screen, above it or below it (the saver's, or the frame a
  // window manager put it in, maybe under the cover); where there is none,
  // it stays. Never above that window.
  void GoBeneathTop();
  // Parks the focus on the cover and lets both grabs go; returns once the
  // server has done it, so a key typed after that goes to the cover (and
  // nowhere) until the new saver has its own grabs.
  void Release();

  // Takes what the server sent: a cover unmapped by another client is
  // mapped again (its grabs went with it), and follows the screen's size.
  // True when something was put over the cover.
  bool TakeEvents();

 private:
  struct Screen {
    xcb_window_t root = 0;
    xcb_window_t window = 0;
  };
  void Sync();

  xcb_connection_t* c_ = nullptr;
  std::vector<Screen> screens_;
  xcb_cursor_t blank_ = 0;
  uint8_t randrEvents_ = 0;  // 0: no RandR
  bool keyboard_ = false;
  bool pointer_ = false;
};

}  // namespace marvisto::guardian
