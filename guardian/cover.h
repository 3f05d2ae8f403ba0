// The guardian's hold on the display, through xcb: a black override-redirect
// window over each screen's whole root (so over every monitor), and the
// keyboard and pointer grabbed on the root window, which no other client can
// unmap, reparent, reshape or make unviewable, so no request of theirs lets
// the grabs go. Input arrives here and nowhere else.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <string>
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

  // Connects to $DISPLAY, notes which window has the focus, and maps the
  // cover above every window there is now; true once the server has done it.
  bool Show();
  // The connection's descriptor, for poll(2).
  int Fd() const;
  // False once the connection broke (the server is gone).
  bool Alive() const;

  // Puts the cover above every window (and maps it again if need be).
  void Raise();
  // Asks for whichever grab is not held yet, on the root window, and checks
  // the replies; true when both are held.
  bool Grab();
  bool Grabbed() const { return keyboard_ && pointer_; }
  // The pointer's image while grabbed: the blank one, or the root's.
  void ShowPointer(bool shown);
  // Restacks the cover directly beneath the top-most shown window that
  // covers the screen, above it or below it (the saver's, or the frame a
  // window manager put it in, maybe under the cover); where there is none,
  // it stays. Never above that window.
  void GoBeneathTop();
  // The normal end: the keymap's grab-breaking actions back, the focus back
  // to the window that had it when the cover came (when it is still there),
  // then the grabs go; returns once the server has done it all.
  void GiveBack();
  // Writes `lines` on the cover of every screen, in the server's own font,
  // white on black, and again whenever it is exposed; nothing clears it.
  void Say(const std::vector<std::string>& lines);

  // Takes what the server sent. Input (keys, buttons, pointer motion; never
  // what another client made up with SendEvent) goes to `input`, as the
  // server sent it. A cover unmapped or reshaped by another client is
  // mapped or made whole again. True when something may lie over the cover.
  bool TakeEvents(const std::function<void(const xcb_generic_event_t&)>& input);

 private:
  struct Screen {
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    uint16_t width = 0, height = 0;
  };
  void Sync();
  void Draw();
  // The keymap's grab-breaking actions (XKB's private "Ungrab", which ends
  // every grab, and "ClsGrb", which kills the grabbing client) become no
  // action for the run, and the actions taken out are put back at its end.
  void DisarmGrabBreaks();
  void RearmGrabBreaks();
  struct Removed {
    size_t index = 0;  // among the keymap's actions
    uint8_t bytes[8] = {};
  };
  std::vector<Removed> removed_;
  uint16_t removedTotal_ = 0;  // the keymap's count of actions then
  uint8_t xkbEvent_ = 0;       // first event of XKB; 0 without it

  xcb_connection_t* c_ = nullptr;
  std::vector<Screen> screens_;
  xcb_cursor_t blank_ = 0;
  bool pointerShown_ = false;
  uint8_t randrEvents_ = 0;  // 0: no RandR
  uint8_t shapeEvents_ = 0;  // 0: no SHAPE
  bool keyboard_ = false;
  bool pointer_ = false;
  xcb_window_t focus_ = XCB_NONE;  // when the cover came
  uint8_t focusRevert_ = XCB_INPUT_FOCUS_POINTER_ROOT;
  std::vector<std::string> said_;
  xcb_gcontext_t text_ = 0;
};

}  // namespace marvisto::guardian
