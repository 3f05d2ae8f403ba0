// Internal: counts the running copies of the program for one user, so that
// the start-up can hand WINMAIN a previous instance. Each copy holds a lock
// on one slot file; the kernel drops it when the copy ends, however it ends.
#pragma once

namespace win16::instances {

class Slot {
 public:
  Slot();
  ~Slot();
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  // Another copy of the program holds a slot.
  bool OthersRunning() const { return others_; }

 private:
  int fd_ = -1;
  bool others_ = false;
};

}  // namespace win16::instances
