// A TCP server on a loopback address for tests of the socket layer and of the
// page request: it listens on a port the kernel picks, accepts one connection,
// records every byte it receives and plays a script of steps on it (send
// bytes, pause, wait for some text, close or reset). It runs on its own thread
// and uses plain POSIX sockets, so it shares nothing with the code under test.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loopback {

// One thing the server does on its connection; steps run in order.
struct Step {
  enum class Kind { Send, Pause, Await, Close, Reset, Endless };
  Kind kind = Kind::Send;
  std::string text;  // Send, Endless: the bytes; Await: the text to wait for among the bytes received
  int ms = 0;        // Pause

  static Step Send(std::string bytes) { return {Kind::Send, std::move(bytes), 0}; }
  static Step Pause(int ms) { return {Kind::Pause, {}, ms}; }
  static Step Await(std::string text) { return {Kind::Await, std::move(text), 0}; }
  // Ends the connection with FIN, after everything sent before it.
  static Step Close() { return {Kind::Close, {}, 0}; }
  // Ends the connection with RST (SO_LINGER 0).
  static Step Reset() { return {Kind::Reset, {}, 0}; }
  // Sends the bytes over and over for as long as the client takes them and
  // the server lives; no step after it runs.
  static Step Endless(std::string bytes) { return {Kind::Endless, std::move(bytes), 0}; }
};

class Server {
 public:
  // Listens on `address` (127.0.0.1 or another 127.x address) and serves the
  // first connection with `script`. Aborts the test program if it cannot listen.
  explicit Server(std::vector<Step> script = {}, std::string address = "127.0.0.1");
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  uint16_t Port() const { return port_; }  // host byte order
  const std::string& Address() const { return address_; }

  // Appends a step to the script; it runs once the connection is there and
  // the steps before it are done. Steps after a Close or Reset never run.
  void Then(Step step);

  // Closes the listening socket; once this returns, connects are refused.
  void StopListening();

  std::string Received() const;

  // Bounded waits (real milliseconds); false when the time ran out first.
  bool WaitUntilAccepted(int ms) const;
  bool WaitUntilReceived(std::string_view text, int ms) const;
  bool WaitUntilScriptDone(int ms) const;
  // The client closed its end (the server read the end of the stream).
  bool WaitUntilPeerClosed(int ms) const;
  // Bytes an Endless step has sent so far.
  uint64_t EndlessSent() const;

 private:
  void Run();
  bool AcceptOne();
  void Serve();
  // Runs the steps that can run now; the poll timeout until the next one may.
  int RunSteps(std::unique_lock<std::mutex>& lock);
  void CloseConnection(bool reset);
  bool CloseListenerIfAsked();
  void WakeThread() const;

  std::string address_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  int connFd_ = -1;
  int wakeFd_ = -1;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Step> steps_;
  std::string received_;
  bool accepted_ = false;
  bool peerClosed_ = false;
  bool stopListening_ = false;
  bool listenerClosed_ = false;
  bool stop_ = false;
  long long pauseUntilMs_ = -1;
  std::string endless_;  // an Endless step's bytes, while it runs
  size_t endlessAt_ = 0;  // where in them the next send starts
  uint64_t endlessSent_ = 0;
  std::thread thread_;
};

}  // namespace loopback
