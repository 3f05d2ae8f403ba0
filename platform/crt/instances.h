// Internal: one run of the saver per display, so that the start-up can hand
// WINMAIN a previous instance when another run shows on the same display.
// A configuration dialog takes no part. A run holds an flock on its
// display's lock file for as long as it lives; the kernel drops it when the
// run ends, however it ends, so a killed run never blocks the next one.
#pragma once

#include <string>
#include <vector>

namespace win16::instances {

// The display a run belongs to, as a file-name part that is the same for
// every way of naming that display: ":0", ":0.0", "unix:0", "unix/:0" and
// "/tmp/.X11-unix/X0" are "x11-0"; "host:0" is "x11-host-0". The screen
// number is left out (one server, one run). Without an X display, the
// Wayland display, relative to `runtimeDir` ("wayland-0" and
// "$XDG_RUNTIME_DIR/wayland-0" are one); with neither, "none".
std::string DisplayKey(const char* x11Display, const char* waylandDisplay, const char* runtimeDir);

// Whether a folder may hold the lock files: a directory, not a link, owned
// by this user and closed to everyone else (mode 0700). "" when it may,
// else what is wrong with it. The folder is created (mode 0700) when it
// does not exist yet and `create` is set.
std::string CheckPrivateFolder(const std::string& path, bool create);

// Where the lock files live: $XDG_RUNTIME_DIR/marvisto when that folder is
// usable, and always the private folder (/tmp/marvisto-UID) as well, so a
// copy that sees no runtime folder (as after su) still meets the others.
struct Places {
  const char* x11Display = nullptr;
  const char* waylandDisplay = nullptr;
  const char* runtimeDir = nullptr;  // $XDG_RUNTIME_DIR
  std::string privateDir;            // /tmp/marvisto-UID
  // Descriptors a run inherited from the run it takes over (through the
  // guardian), as MARVISTO_RUN_LOCK lists them; nullptr for none.
  const char* inherited = nullptr;
};
Places FromEnvironment();

class RunLock {
 public:
  enum class Outcome {
    Held,      // this is the display's run
    OtherRun,  // another run holds the display
    NoFolder,  // no usable folder: this run goes on without the rule
  };

  // Takes the display's lock in every usable folder, in a fixed order, each
  // with flock(LOCK_EX | LOCK_NB): of copies started together exactly one
  // gets them all; the others let go of what they took.
  explicit RunLock(const Places& places);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // What was wrong with each folder that could not be used.
  const std::string& problems() const { return problems_; }
  // The held lock files' descriptors (close-on-exec), for a run that hands
  // the lock on.
  const std::vector<int>& fds() const { return fds_; }

 private:
  Outcome outcome_ = Outcome::NoFolder;
  std::string problems_;
  std::vector<int> fds_;
};

}  // namespace win16::instances
