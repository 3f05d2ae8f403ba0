/*
 * Plays a script of steps to one TCP client on a thread of its own, while the test adds steps and
 * waits for results. The thread accepts a single connection, then repeats: run the steps that can
 * go now, poll, and store the bytes that came, which may let a waiting step go on. Script,
 * received text and flags are shared under mutex_, and changed_ tells waiting test calls to look
 * again. A write to wakeFd_ gets the thread out of poll when the test has changed something.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace loopback {
namespace {

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client
    // into an error instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client went away; the test sees what arrived
    done += static_cast<size_t>(n);
  }
}

}  // namespace

Server::Server(std::vector<Step> script, std::string address)
    : address_(std::move(address)), steps_(script.begin(), script.end()) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) Die("loopback server: socket");
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  sa.sin_port = 0;
  if (::inet_pton(AF_INET, address_.c_str(), &sa.sin_addr) != 1) Die("loopback server: address");
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) Die("loopback server: bind");
  if (::listen(listenFd_, 4) != 0) Die("loopback server: listen");
  socklen_t len = sizeof sa;
  if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) Die("loopback server: getsockname");
  port_ = ntohs(sa.sin_port);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) Die("loopback server: eventfd");
  // Started last, because the thread polls both descriptors. The socket already listens, so a
  // client can connect as soon as the constructor returns.
  thread_ = std::thread([this] { Run(); });
}

Server::~Server() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  WakeThread();
  // The thread must be gone before the descriptors it polls are closed.
  thread_.join();
  if (connFd_ >= 0) ::close(connFd_);
  if (listenFd_ >= 0) ::close(listenFd_);
  ::close(wakeFd_);
}

void Server::Then(Step step) {
  {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  WakeThread();
}

void Server::StopListening() {
  std::unique_lock lock(mutex_);
  stopListening_ = true;
  WakeThread();
  // The thread closes the listener itself, since it may be polling it. The wait gives up the
  // mutex, without which the thread could not get that far.
  changed_.wait(lock, [this] { return listenerClosed_; });
}

std::string Server::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool Server::WaitUntilAccepted(int ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return accepted_; });
}

bool Server::WaitUntilReceived(std::string_view text, int ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return received_.find(text) != std::string::npos; });
}

bool Server::WaitUntilScriptDone(int ms) const {
  std::unique_lock lock(mutex_);
  // A step leaves the queue only once it is finished, so an empty queue means done. An empty
  // script still has to wait for its client.
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return accepted_ && steps_.empty(); });
}

uint64_t Server::EndlessSent() const {
  std::lock_guard lock(mutex_);
  return endlessSent_;
}

bool Server::WaitUntilPeerClosed(int ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return peerClosed_; });
}

void Server::WakeThread() const {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void Server::Run() {
  if (AcceptOne()) Serve();
}

// Called with the mutex held.
bool Server::CloseListenerIfAsked() {
  if (!stopListening_ || listenerClosed_) return false;
  ::close(listenFd_);
  listenFd_ = -1;
  listenerClosed_ = true;
  changed_.notify_all();
  return true;
}

bool Server::AcceptOne() {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (stop_) return false;
    CloseListenerIfAsked();
    const int listenFd = listenFd_;
    lock.unlock();

    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {listenFd, POLLIN, 0}};
    if (::poll(fds, listenFd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) Die("loopback server: poll");
    uint64_t drained;
    // The first read resets the counter and the next fails, as the eventfd does not block. Left
    // undrained, it would make every later poll return at once.
    while (::read(wakeFd_, &drained, sizeof drained) > 0) {
    }
    if (listenFd < 0 || !(fds[1].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    lock.lock();
    connFd_ = fd;
    accepted_ = true;
    changed_.notify_all();
    return true;
  }
}

void Server::CloseConnection(bool reset) {
  if (reset) {
    // Lingering for zero seconds makes close send a reset instead of a FIN.
    const linger abortive{1, 0};
    ::setsockopt(connFd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(connFd_);
    connFd_ = -1;
    return;
  }
  // A half close sends FIN but goes on reading, so bytes still on their way
  // from the client never turn the close into a reset.
  ::shutdown(connFd_, SHUT_WR);
}

// Returns the poll timeout: the milliseconds left of a pause, or -1 to sleep until something
// happens. The lock is held on entry and on return, and let go only during a Send.
int Server::RunSteps(std::unique_lock<std::mutex>& lock) {
  while (!steps_.empty() && connFd_ >= 0) {
    Step& step = steps_.front();
    switch (step.kind) {
      case Step::Kind::Send: {
        const std::string bytes = step.text;
        const int fd = connFd_;
        lock.unlock();
        SendAll(fd, bytes);
        lock.lock();
        break;
      }
      case Step::Kind::Pause: {
        const long long now = NowMs();
        // A negative value means no pause has begun. A 200 ms pause begun at 1000 sets 1200; if
        // bytes wake the thread at 1050, it returns 150 rather than starting over.
        if (pauseUntilMs_ < 0) pauseUntilMs_ = now + step.ms;
        if (now < pauseUntilMs_) return static_cast<int>(pauseUntilMs_ - now);
        pauseUntilMs_ = -1;
        break;
      }
      case Step::Kind::Await:
        // Searches all that was ever received, so text that came before this step satisfies it at
        // once.
        if (received_.find(step.text) == std::string::npos) return -1;  // the next bytes wake us
        break;
      case Step::Kind::Close:
      case Step::Kind::Reset:
        CloseConnection(step.kind == Step::Kind::Reset);
        break;
      case Step::Kind::Endless:
        if (step.text.empty()) break;
        endless_ = step.text;  // Serve sends whenever the connection takes more
        // Steps queued behind an Endless one are dropped, and the script counts as done.
        steps_.clear();
        changed_.notify_all();
        return -1;
    }
    steps_.pop_front();
    changed_.notify_all();
  }
  return -1;
}

void Server::Serve() {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (stop_) return;
    CloseListenerIfAsked();
    const int timeout = RunSteps(lock);
    // After the peer has closed, the socket would stay readable and poll would spin, so it is left
    // out.
    const int fd = (connFd_ >= 0 && !peerClosed_) ? connFd_ : -1;
    lock.unlock();

    lock.lock();
    const bool sending = fd >= 0 && !endless_.empty();
    lock.unlock();
    // POLLOUT is asked for only with endless text to send; an idle socket is nearly always
    // writable and would wake the loop constantly.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0}};
    if (::poll(fds, fd >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR) Die("loopback server: poll");
    uint64_t drained;
    while (::read(wakeFd_, &drained, sizeof drained) > 0) {
    }
    if (fd < 0 || fds[1].revents == 0) continue;
    if (sending && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      lock.lock();
      const ssize_t n = ::send(fd, endless_.data() + endlessAt_, endless_.size() - endlessAt_,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        endlessSent_ += static_cast<uint64_t>(n);
        // Goes on where the last send stopped: with 10 bytes of text and offset 6, sending 3 gives
        // 9, and 1 more gives 0.
        endlessAt_ = (endlessAt_ + static_cast<size_t>(n)) % endless_.size();
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        endless_.clear();  // the client went away
      }
      lock.unlock();
      // With nothing to read, the blocking recv below would stall the thread.
      if (!(fds[1].revents & POLLIN)) continue;
    }
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    lock.lock();
    if (n > 0) {
      received_.append(buf, static_cast<size_t>(n));
    } else {
      // An orderly end and a failed read, such as a reset, both count as closed.
      peerClosed_ = true;
    }
    changed_.notify_all();
  }
}

}  // namespace loopback
