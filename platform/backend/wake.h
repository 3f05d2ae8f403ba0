// Internal: the poll(2) side of a display backend. The loop sleeps on one
// descriptor, an epoll set over the display connection and whatever else
// the backend watches, plus an eventfd the backend raises for events it has
// already read off the connection, where poll(2) no longer sees them.
#pragma once

namespace win16::backend {

class Wake {
 public:
  Wake();  // throws std::runtime_error
  ~Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;
  int Fd() const { return epoll_; }
  void Watch(int fd);  // throws std::runtime_error
  // Raise and Lower touch the eventfd only when its state changes, so a
  // frame with nothing already read costs no system call here.
  void Raise();
  void Lower();
  // The loop saw the set readable. A backend reads its descriptors only
  // after that (or at the start): until then a read could only fail.
  void Stir() { stirred_ = true; }
  bool Stirred() const { return stirred_; }
  void Settle() { stirred_ = false; }

 private:
  int epoll_ = -1;
  int event_ = -1;
  bool raised_ = false;
  bool stirred_ = true;
};

}  // namespace win16::backend
