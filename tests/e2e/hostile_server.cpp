// A quote server that misbehaves on purpose, for runs of the real program:
//   hostile_server <mode> [port]
// listens on 127.0.0.1 (on the given port, or one the kernel picks), prints
// the port on a line of its own and serves every connection on a thread of
// its own until it is killed. Modes:
//   random10mb  10 MB of random bytes (never a "</BODY>": no 'B' is ever sent), then close
//   trickle     the bytes of a page, one a second for 60 s, then close
//   noclose     a whole page with its "</BODY>" line, then the connection stays open
//   reset       accept and reset at once (SO_LINGER 0, close)
//   silent      accept, read the request, never send, never close
//   endless     list items as fast as they go for 60 s, never a "</BODY>", then close
//   binary      a page whose items hold NULs and bytes 0x80-0xFF, with a "</BODY>" line
//   page1000    a page of 1,000 items with its "</BODY>" line, then close
//   refuse      binds the port but never listens, so every connect is refused
// "Stays open" and "never close" last until the client goes away.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

enum class Mode { Random10Mb, Trickle, NoClose, Reset, Silent, Endless, Binary, Page1000, Refuse };

struct ModeName {
  const char* name;
  Mode mode;
};

constexpr ModeName kModes[] = {
    {"random10mb", Mode::Random10Mb}, {"trickle", Mode::Trickle}, {"noclose", Mode::NoClose},
    {"reset", Mode::Reset},           {"silent", Mode::Silent},   {"endless", Mode::Endless},
    {"binary", Mode::Binary},         {"page1000", Mode::Page1000}, {"refuse", Mode::Refuse},
};

constexpr std::chrono::seconds kStreamTime{60};

const char kPage[] =
    "<HTML>\n<HEAD>\n<TITLE>Quotations</TITLE>\n</HEAD>\n<BODY>\n<UL>\n"
    "<li>A server that never hangs up still has to be read to its end of body.\n"
    "<li>The second item, which this run does not show.\n"
    "</UL>\n</BODY>\n</HTML>\n";

// What one connection was sent, for the log line at its end.
struct Sent {
  uint64_t bytes = 0;
  uint64_t items = 0;
};

// Sends all of `bytes`; false once the client has gone.
bool SendAll(int fd, std::string_view bytes, Sent* sent) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
    sent->bytes += static_cast<uint64_t>(n);
  }
  return true;
}

// Reads what the client sends, for at most `ms` (-1: until it closes).
// The request has no blank line to end it, so its last header line is the
// mark. Unread bytes would turn a later close into a reset.
void Drain(int fd, int ms, std::string_view until = {}) {
  std::string got;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int wait = -1;
    if (ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return;
      wait = static_cast<int>(left);
    }
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (!until.empty()) {
      got.append(buf, static_cast<size_t>(n));
      if (got.find(until) != std::string::npos) return;
    }
  }
}

void DrainRequest(int fd) { Drain(fd, 2000, "Content-length: 0\n"); }

// Half close, then read until the client closes too (or a while passes), so
// the end reaches it as an orderly end of stream.
void CloseGently(int fd) {
  ::shutdown(fd, SHUT_WR);
  Drain(fd, 5000);
}

// xorshift64*: cheap, and the same bytes on every run.
struct Random {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
};

void SendRandom(int fd, Sent* sent) {
  Random rng;
  std::string block(64 * 1024, '\0');
  for (size_t left = 10u * 1000u * 1000u; left > 0;) {
    for (size_t i = 0; i < block.size(); i += 8) {
      const uint64_t v = rng.Next();
      std::memcpy(&block[i], &v, 8);
    }
    // Without a 'B' no line can begin with "</BODY>".
    for (char& c : block) {
      if (c == 'B') c = 'b';
    }
    const size_t n = left < block.size() ? left : block.size();
    if (!SendAll(fd, std::string_view(block).substr(0, n), sent)) return;
    left -= n;
  }
}

void SendTrickle(int fd, Sent* sent) {
  const auto start = Clock::now();
  for (size_t i = 0; Clock::now() - start < kStreamTime; i = (i + 1) % (sizeof kPage - 1)) {
    if (!SendAll(fd, std::string_view(kPage + i, 1), sent)) return;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// One block of items made once and sent over and over, so that the sending
// costs no more than the copy into the kernel.
void SendEndless(int fd, Sent* sent) {
  std::string block;
  uint64_t items = 0;
  while (block.size() < 1024 * 1024) {
    block += "<li>Item " + std::to_string(items++) + " of a page that never ends, and no end of body\n";
  }
  const auto start = Clock::now();
  while (Clock::now() - start < kStreamTime) {
    if (!SendAll(fd, block, sent)) return;
    sent->items += items;
  }
}

std::string BinaryPage() {
  std::string page = "<HTML>\n<BODY>\n<UL>\n<li>Bytes";
  page += std::string("\0\0", 2);
  page += " that are \x80\x9f\xa0\xc3\xa9\xff not text are left out of this item";
  page += std::string("\0", 1);
  page += "\n<li>A second\x01\x02\x7f\xfe item\n</UL>\n</BODY>\n</HTML>\n";
  return page;
}

std::string Page1000() {
  std::string page = "<HTML>\n<HEAD>\n<TITLE>A thousand quotations</TITLE>\n</HEAD>\n<BODY>\n<UL>\n";
  for (int i = 0; i < 1000; ++i) {
    page += "<li>Quotation number " + std::to_string(i) +
            ", long enough to be broken over a few lines on the screen of the saver.\n";
  }
  page += "</UL>\n</BODY>\n</HTML>\n";
  return page;
}

void Serve(int fd, const ModeName* mode) {
  const auto start = Clock::now();
  Sent sent;
  switch (mode->mode) {
    case Mode::Reset: {
      const linger abortive{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
      ::close(fd);
      fd = -1;
      break;
    }
    case Mode::Silent:
      Drain(fd, -1);
      break;
    case Mode::NoClose:
      DrainRequest(fd);
      if (SendAll(fd, kPage, &sent)) Drain(fd, -1);
      break;
    case Mode::Random10Mb:
      DrainRequest(fd);
      SendRandom(fd, &sent);
      CloseGently(fd);
      break;
    case Mode::Trickle:
      DrainRequest(fd);
      SendTrickle(fd, &sent);
      CloseGently(fd);
      break;
    case Mode::Endless:
      DrainRequest(fd);
      SendEndless(fd, &sent);
      CloseGently(fd);
      break;
    case Mode::Binary:
      DrainRequest(fd);
      SendAll(fd, BinaryPage(), &sent);
      CloseGently(fd);
      break;
    case Mode::Page1000:
      DrainRequest(fd);
      SendAll(fd, Page1000(), &sent);
      CloseGently(fd);
      break;
    case Mode::Refuse:
      break;
  }
  if (fd >= 0) ::close(fd);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::fprintf(stderr, "%s: a connection was sent %llu bytes in %.1f s", mode->name,
               static_cast<unsigned long long>(sent.bytes), seconds);
  if (sent.items > 0) std::fprintf(stderr, ", %llu list items", static_cast<unsigned long long>(sent.items));
  std::fputc('\n', stderr);
}

int Usage() {
  std::fputs("usage: hostile_server <mode> [port]; modes:", stderr);
  for (const ModeName& m : kModes) std::fprintf(stderr, " %s", m.name);
  std::fputc('\n', stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Usage();
  const ModeName* chosen = nullptr;
  for (const ModeName& m : kModes) {
    if (std::strcmp(argv[1], m.name) == 0) chosen = &m;
  }
  if (!chosen) return Usage();
  const long port = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (port < 0 || port > 65535) return Usage();

  const int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (lfd < 0) {
    std::perror("hostile_server: socket");
    return 1;
  }
  const int on = 1;
  ::setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(lfd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    std::perror("hostile_server: bind");
    return 1;
  }
  // A bound socket that does not listen holds the port, so nobody else can
  // take it, and answers every connect with a refusal.
  if (chosen->mode != Mode::Refuse && ::listen(lfd, 16) != 0) {
    std::perror("hostile_server: listen");
    return 1;
  }
  socklen_t len = sizeof sa;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&sa), &len);
  std::printf("%u\n", static_cast<unsigned>(ntohs(sa.sin_port)));
  std::fflush(stdout);

  if (chosen->mode == Mode::Refuse) {
    for (;;) ::pause();
  }
  for (;;) {
    const int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::perror("hostile_server: accept");
      return 1;
    }
    std::thread(Serve, fd, chosen).detach();
  }
}
