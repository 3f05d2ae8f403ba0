// The whole-process measurements of the real program: it starts the saver
// (and its yardsticks) itself, serves the page on a loopback listener,
// watches the settings folder and the saver's /proc entries, and prints one
// JSON object per run on stdout. bench/process.sh drives it under an Xvfb.
//
//   process_probe exec-to-covered --saver BIN --i3lock BIN --windir DIR --runs N
//   process_probe run --saver BIN --windir DIR [--speed S] [--items N | --bytes N]
//                     [--idle-seconds T] [--after-ms T] [--whole-seconds T] [--xserver-pid PID]
//                     [--protected 1]
// --xserver-pid counts the X server's CPU time alongside the saver's;
// --protected 1 makes it a protected run: the process started is then its
// guardian and the saver its child, whose peak memory is given beside it;
// --whole-seconds measures the first T seconds from the exec, start-up
// included.
//   process_probe input-to-exit --saver BIN --windir DIR --runs N [--protected 1]
// --protected 1 measures a protected run with no password stored, through
// its lock (on X the guardian, which reads the input and passes it on): a
// key opens the prompt, and the time is from the Return that confirms the
// empty entry to the end of the process started.
//   process_probe quote   prints the page's first item, which every run shows
//   process_probe floor --width W --height H --seconds T --xserver-pid PID
// floor is what the X server costs for the least any program could ask of
// it for frames like Speed 0's: a box of the text's size (a Speed 0 run's
// idle figures give it as text_box) filled black where it was and in a
// colour where it goes, a frame every 55 ms, each waited for.
//
// Times are CLOCK_MONOTONIC, which every process on the machine shares.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "process_probe: %s\n", why.c_str());
  std::exit(2);
}

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Json(const std::vector<double>& v) {
  std::ostringstream o;
  o << '[';
  for (size_t i = 0; i < v.size(); ++i) o << (i ? "," : "") << v[i];
  o << ']';
  return o.str();
}

// ---- Command line --------------------------------------------------------

struct Args {
  std::map<std::string, std::string> named;
  std::string Get(const std::string& k, const std::string& fallback = "") const {
    auto it = named.find(k);
    return it == named.end() ? fallback : it->second;
  }
  std::string Need(const std::string& k) const {
    auto it = named.find(k);
    if (it == named.end()) Die("--" + k + " is needed");
    return it->second;
  }
  long Num(const std::string& k, long fallback) const {
    auto it = named.find(k);
    return it == named.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 10);
  }
};

Args Parse(int argc, char** argv, int from) {
  Args a;
  for (int i = from; i < argc; ++i) {
    std::string k = argv[i];
    if (k.rfind("--", 0) != 0 || i + 1 >= argc) Die("bad argument " + k);
    a.named[k.substr(2)] = argv[++i];
  }
  return a;
}

// ---- The loopback listener -------------------------------------------------

class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0)
      Die(std::string("cannot listen: ") + std::strerror(errno));
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int Port() const { return port_; }
  // The next connection, or -1 when none came within `ms`.
  int Accept(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The saver's request ends with this line, and nothing follows it.
constexpr const char* kLastLine = "Content-length: 0\n";

struct Request {
  int64_t firstByte = 0;  // when its first byte arrived
  std::string bytes;
  bool complete = false;
};

// Reads one request from `fd`: its first byte is timed as soon as it arrives.
Request ReadRequest(int fd, int ms) {
  Request r;
  const int64_t deadline = NowNs() + static_cast<int64_t>(ms) * 1000000;
  char buf[4096];
  while (NowNs() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const int left = static_cast<int>((deadline - NowNs()) / 1000000);
    if (poll(&p, 1, std::max(left, 1)) != 1) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    if (r.bytes.empty()) r.firstByte = NowNs();
    r.bytes.append(buf, static_cast<size_t>(n));
    const size_t l = std::strlen(kLastLine);
    if (r.bytes.size() >= l && r.bytes.compare(r.bytes.size() - l, l, kLastLine) == 0) {
      r.complete = true;
      break;
    }
  }
  return r;
}

bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A page as a web server sends it to the saver: a head, list items one per
// line up to `items` of them or about `bytes` of them, and the body's end.
const char* const kTexts[] = {
    "The only way to make sense out of change is to plunge into it, move with it, and join the dance.",
    "Well begun is half done.",
    "A journey of a thousand miles begins with a single step, and most of it is walking.",
    "Simplicity is prerequisite for reliability.",
};

// Item n of a page, as the saver shows it.
std::string ItemText(long n) { return std::to_string(n) + ". " + kTexts[n % 4]; }

std::string Page(long items, long bytes) {
  std::string page = "<html>\r\n<head><title>Quotes</title></head>\r\n<body>\r\n<ul>\r\n";
  if (bytes > 0) page.reserve(static_cast<size_t>(bytes) + 256);
  for (long n = 0; bytes > 0 ? static_cast<long>(page.size()) < bytes : n < items; ++n) {
    page += "<li>" + ItemText(n) + "\r\n";
  }
  page += "</ul>\r\n</BODY>\r\n</html>\r\n";
  return page;
}

// ---- The saver's settings and its /proc entries ------------------------------

// Every run shows the page's first item, so that a yardstick can draw the
// same text (ItemText).
void WriteSettings(const std::string& dir, int speed, int port, bool protectedRun = false) {
  std::ofstream f(dir + "/control.ini", std::ios::trunc);
  f << "[ScreenSaver.Marvisto]\nSpeed=" << speed << "\nCurrent Quote=0\nPWProtected=" << (protectedRun ? 1 : 0)
    << "\nQuoteHost=http://localhost:" << port << "/quotes.html\n";
  if (!f) Die("cannot write the settings in " + dir);
}

// Becomes readable when the saver replaces its settings file: the one write
// of a run, made when the page's end has been read.
class SettingsWatch {
 public:
  explicit SettingsWatch(const std::string& dir) {
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
      Die("cannot watch " + dir);
  }
  ~SettingsWatch() { close(fd_); }
  SettingsWatch(const SettingsWatch&) = delete;
  SettingsWatch& operator=(const SettingsWatch&) = delete;
  // When control.ini was written; nothing when it was not within `ms`.
  std::optional<int64_t> Wait(int ms) {
    const int64_t deadline = NowNs() + static_cast<int64_t>(ms) * 1000000;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const int64_t left = (deadline - NowNs()) / 1000000;
      if (left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) != 1) continue;
      const int64_t at = NowNs();
      const ssize_t n = read(fd_, buf, sizeof buf);
      for (ssize_t off = 0; off < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
        if (e->len > 0 && std::strcmp(e->name, "control.ini") == 0) return at;
        off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_ = -1;
};

struct ProcStatus {
  long vmHwmKb = 0;
  long vmRssKb = 0;
  long rssAnonKb = 0;   // of VmRSS: the program's own memory, libraries' pages aside
  long voluntary = 0;     // over every thread
  long nonvoluntary = 0;
  int threads = 0;
  long cpuTicks = 0;      // utime + stime, in clock ticks
  int64_t cpuNs = 0;      // every thread's time on a CPU (schedstat), finer than the ticks
};

long Field(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + ":");
  return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + key.size() + 1, nullptr, 10);
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

ProcStatus ReadProc(pid_t pid) {
  ProcStatus r;
  const std::string base = "/proc/" + std::to_string(pid);
  const std::string status = Slurp(base + "/status");
  r.vmHwmKb = Field(status, "VmHWM");
  r.vmRssKb = Field(status, "VmRSS");
  r.rssAnonKb = Field(status, "RssAnon");
  // utime and stime are the 14th and 15th fields, after the parenthesised name.
  const std::string stat = Slurp(base + "/stat");
  const size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream in(stat.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> f; ++i) {
      if (i == 14) utime = std::strtol(f.c_str(), nullptr, 10);
      if (i == 15) stime = std::strtol(f.c_str(), nullptr, 10);
    }
    r.cpuTicks = utime + stime;
  }
  if (DIR* d = opendir((base + "/task").c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string task = base + "/task/" + e->d_name;
      const std::string ts = Slurp(task + "/status");
      r.voluntary += std::max(0L, Field(ts, "voluntary_ctxt_switches"));
      r.nonvoluntary += std::max(0L, Field(ts, "nonvoluntary_ctxt_switches"));
      r.cpuNs += std::strtoll(Slurp(task + "/schedstat").c_str(), nullptr, 10);
      ++r.threads;
    }
    closedir(d);
  }
  return r;
}

// ---- Processes -------------------------------------------------------------

int PidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Starts `argv` with `windir` as its settings folder; `started` gets the time
// taken in the child just before its exec.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& windir, int64_t* started = nullptr) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) Die("pipe");
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    if (!windir.empty()) setenv("MARVISTO_WINDIR", windir.c_str(), 1);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int64_t t = NowNs();
    [[maybe_unused]] const ssize_t w = write(pipefd[1], &t, sizeof t);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  int64_t t = 0;
  if (read(pipefd[0], &t, sizeof t) != sizeof t) t = 0;
  close(pipefd[0]);
  if (started) *started = t;
  return pid;
}

struct Exit {
  bool exited = false;
  int64_t at = 0;   // when the process was seen to end
  int status = 0;
  rusage usage{};
};

// Waits for `pid` to end, up to `ms`; a process still there then is killed.
// The end is seen through a pidfd, at once, not by polling on a period.
Exit WaitExit(pid_t pid, int pidfd, int ms) {
  Exit e;
  pollfd p{pidfd, POLLIN, 0};
  if (poll(&p, 1, ms) == 1) {
    e.at = NowNs();
    e.exited = true;
  } else {
    kill(pid, SIGKILL);
  }
  wait4(pid, &e.status, 0, &e.usage);
  return e;
}

void RunQuiet(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, "");
  int status = 0;
  waitpid(pid, &status, 0);
}

// ---- exec-to-covered -----------------------------------------------------------

// The screen as the X server shows it, read back: whether any pixel still
// has the desktop's colour, on every monitor.
class Screen {
 public:
  Screen() {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) Die("cannot open the display");
    root_ = DefaultRootWindow(dpy_);
    int n = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(dpy_, root_, True, &n)) {
      for (int i = 0; i < n; ++i) monitors_.push_back({m[i].x, m[i].y, m[i].width, m[i].height});
      XRRFreeMonitors(m);
    }
    width_ = DisplayWidth(dpy_, DefaultScreen(dpy_));
    height_ = DisplayHeight(dpy_, DefaultScreen(dpy_));
    if (monitors_.empty()) monitors_.push_back({0, 0, width_, height_});
    // The desktop: one colour no lock draws, painted by the server itself
    // wherever no window covers it.
    XColor c{};
    c.red = 0;
    c.green = 0xFFFF;
    c.blue = 0;
    c.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), &c);
    desktop_ = c.pixel;
    XSetWindowBackground(dpy_, root_, desktop_);
    XClearWindow(dpy_, root_);
    XSelectInput(dpy_, root_, SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  // Forgets the windows mapped so far.
  void Drain() {
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
    }
  }
  // Waits until some window is mapped on the screen (or the deadline).
  void AwaitMap(int64_t deadline) {
    for (;;) {
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == MapNotify) return;
      }
      const int64_t left = (deadline - NowNs()) / 1000000;
      if (left <= 0) return;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    }
  }
  ~Screen() { XCloseDisplay(dpy_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  size_t Monitors() const { return monitors_.size(); }
  // The box around every pixel that is not black, as {width, height}: read
  // a few times, the largest kept, since a read may come between the old
  // text going black and the new being drawn.
  std::pair<int, int> LitBox() const {
    std::pair<int, int> best{0, 0};
    for (int k = 0; k < 5; ++k, usleep(70000)) {
      XImage* img = XGetImage(dpy_, root_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                              AllPlanes, ZPixmap);
      if (!img) continue;
      const unsigned long mask = img->red_mask | img->green_mask | img->blue_mask;
      int x0 = width_, y0 = height_, x1 = 0, y1 = 0;
      for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
          if (!(XGetPixel(img, x, y) & mask)) continue;
          x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
      }
      XDestroyImage(img);
      if (x1 > x0 && (x1 - x0) * (y1 - y0) > best.first * best.second) best = {x1 - x0, y1 - y0};
    }
    return best;
  }
  Display* Connection() const { return dpy_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixels of the desktop's colour in rectangle (x, y, w, h).
  long Uncovered(int x, int y, int w, int h) const {
    XImage* img = XGetImage(dpy_, root_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img) return static_cast<long>(w) * h;
    long n = 0;
    const unsigned long mask = img->red_mask | img->green_mask | img->blue_mask;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) n += (XGetPixel(img, i, j) & mask) == (desktop_ & mask);
    XDestroyImage(img);
    return n;
  }
  // A quick look: the edges and the middle lines of every monitor, where a
  // window that covers only part of one leaves the desktop showing.
  bool EdgesCovered() const {
    for (const Rect& m : monitors_) {
      const int xs[] = {m.x, m.x + m.w / 2, m.x + m.w - 1};
      const int ys[] = {m.y, m.y + m.h / 2, m.y + m.h - 1};
      for (const int y : ys)
        if (Uncovered(m.x, y, m.w, 1)) return false;
      for (const int x : xs)
        if (Uncovered(x, m.y, 1, m.h)) return false;
    }
    return true;
  }
  bool AllCovered() const { return Uncovered(0, 0, width_, height_) == 0; }
  // Nothing covers the desktop any more: the last run's windows are gone.
  bool AllDesktop() const {
    for (const Rect& m : monitors_)
      if (Uncovered(m.x + m.w / 2, m.y + m.h / 2, 1, 1) != 1 || Uncovered(m.x, m.y, 1, 1) != 1) return false;
    return true;
  }

 private:
  struct Rect {
    int x, y, w, h;
  };
  Display* dpy_ = nullptr;
  ::Window root_ = 0;
  std::vector<Rect> monitors_;
  int width_ = 0, height_ = 0;
  unsigned long desktop_ = 0;
};

// From just before the program's exec to the moment no pixel of the desktop
// shows on any monitor, for the saver (an unprotected run) and for i3lock,
// interleaved. From the first window mapped on, the edges and middle lines
// of every monitor are read back every 0.5 ms; once they are covered the
// whole screen is read to confirm (the time is the quick look's), and if
// some pixel still shows, the whole screen is read until none does.
int ExecToCovered(const Args& a) {
  const std::string saver = a.Need("saver"), windir = a.Need("windir"), i3lock = a.Need("i3lock");
  const long runs = a.Num("runs", 20);
  Listener listener;  // the page request waits unanswered in its backlog
  WriteSettings(windir, 5, listener.Port());
  Screen screen;
  std::vector<double> saverMs, lockMs;
  int failures = 0, confirmedLater = 0;
  auto once = [&](const std::vector<std::string>& argv, std::vector<double>* into) {
    for (int k = 0; k < 2000 && !screen.AllDesktop(); ++k) usleep(1000);
    screen.Drain();
    int64_t t0 = 0;
    const pid_t pid = Spawn(argv, windir, &t0);
    const int pidfd = PidFd(pid);
    const int64_t deadline = NowNs() + 10'000'000'000LL;
    // Nothing can cover the desktop before a window is mapped: till then
    // the probe sleeps on the X connection and leaves the server alone.
    screen.AwaitMap(deadline);
    int64_t covered = 0;
    bool quick = true;
    while (NowNs() < deadline) {
      if (quick) {
        if (screen.EdgesCovered()) {
          const int64_t at = NowNs();
          if (screen.AllCovered()) {
            covered = at;
            break;
          }
          quick = false;  // the edges were covered, not all of it: read it all from now on
          ++confirmedLater;
        }
      } else if (screen.AllCovered()) {
        covered = NowNs();
        break;
      }
      const timespec pause{0, 500'000};
      nanosleep(&pause, nullptr);
    }
    kill(pid, SIGTERM);
    const Exit e = WaitExit(pid, pidfd, 5000);
    close(pidfd);
    (void)e;
    if (!covered || !t0) {
      ++failures;
      return;
    }
    into->push_back(Ms(covered - t0));
  };
  for (long i = 0; i < runs; ++i) {
    // Interleaved, the order turning, so a busy moment falls on both alike.
    if (i % 2 == 0) {
      once({saver, "/s"}, &saverMs);
      once({i3lock, "-n", "-c", "000000"}, &lockMs);
    } else {
      once({i3lock, "-n", "-c", "000000"}, &lockMs);
      once({saver, "/s"}, &saverMs);
    }
  }
  std::printf(
      "{\"runs\":%ld,\"monitors\":%zu,\"failures\":%d,\"confirmed_later\":%d,\"saver_ms\":%s,\"i3lock_ms\":%s,"
      "\"saver_median_ms\":%.3f,\"i3lock_median_ms\":%.3f}\n",
      runs, screen.Monitors(), failures, confirmedLater, Json(saverMs).c_str(), Json(lockMs).c_str(),
      Median(saverMs), Median(lockMs));
  return failures == 0 ? 0 : 1;
}

// ---- run: one whole run on a served page ---------------------------------------

// Serves `page` to the saver's one request: the time from the first byte sent
// to the settings write that ends the page.
struct Served {
  bool ok = false;
  int64_t sendStart = 0;
  int64_t sendEnd = 0;
  int64_t consumed = 0;
};

Served Serve(const Listener& listener, SettingsWatch& watch, const std::string& page, int ms) {
  Served s;
  const int conn = listener.Accept(ms);
  if (conn < 0) return s;
  const Request r = ReadRequest(conn, ms);
  if (!r.complete) {
    close(conn);
    return s;
  }
  s.sendStart = NowNs();
  const bool sent = SendAll(conn, page);
  s.sendEnd = NowNs();
  close(conn);  // as a web server does after a request without a version
  if (!sent) return s;
  const auto at = watch.Wait(ms);
  if (!at) return s;
  s.consumed = *at;
  s.ok = true;
  return s;
}

int Run(const Args& a) {
  const std::string saver = a.Need("saver"), windir = a.Need("windir");
  const int speed = static_cast<int>(a.Num("speed", 5));
  const std::string page = Page(a.Num("items", 1000), a.Num("bytes", 0));
  const long idleSeconds = a.Num("idle-seconds", 0);
  const long afterMs = a.Num("after-ms", 0);
  const long wholeSeconds = a.Num("whole-seconds", 0);
  const pid_t xserver = static_cast<pid_t>(a.Num("xserver-pid", 0));
  const bool protectedRun = a.Num("protected", 0) != 0;
  Listener listener;
  WriteSettings(windir, speed, listener.Port(), protectedRun);
  SettingsWatch watch(windir);
  const ProcStatus x0 = xserver ? ReadProc(xserver) : ProcStatus{};
  int64_t spawned = 0;
  const pid_t pid = Spawn({saver, "/s"}, windir, &spawned);
  const int pidfd = PidFd(pid);
  const Served s = Serve(listener, watch, page, 60000);
  std::ostringstream out;
  out << "{\"page_bytes\":" << page.size() << ",\"quote\":\"" << ItemText(0) << "\",\"served\":" << (s.ok ? "true" : "false");
  if (s.ok) {
    out << ",\"send_ms\":" << Ms(s.sendEnd - s.sendStart) << ",\"consumed_ms\":" << Ms(s.consumed - s.sendStart);
    const ProcStatus atEnd = ReadProc(pid);
    out << ",\"hwm_at_page_end_kb\":" << atEnd.vmHwmKb << ",\"anon_at_page_end_kb\":" << atEnd.rssAnonKb;
  }
  if (s.ok && afterMs > 0) usleep(static_cast<useconds_t>(afterMs) * 1000);
  if (s.ok && idleSeconds > 0) {
    // Idle: from one moment after the page to `idleSeconds` later, the ticks
    // drawing the quotation and nothing else.
    const ProcStatus p0 = ReadProc(pid);
    const ProcStatus q0 = xserver ? ReadProc(xserver) : ProcStatus{};
    const int64_t t0 = NowNs();
    sleep(static_cast<unsigned>(idleSeconds));
    const ProcStatus p1 = ReadProc(pid);
    const ProcStatus q1 = xserver ? ReadProc(xserver) : ProcStatus{};
    const int64_t t1 = NowNs();
    const double wall = static_cast<double>(t1 - t0) / 1e9;
    const double cpu = static_cast<double>(p1.cpuTicks - p0.cpuTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double ticks = wall * 1000.0 / (speed > 0 ? speed * 1000.0 : 55.0);
    out << ",\"idle\":{\"wall_s\":" << wall << ",\"cpu_s\":" << cpu << ",\"cpu_fraction\":" << cpu / wall
        << ",\"sched_cpu_s\":" << static_cast<double>(p1.cpuNs - p0.cpuNs) / 1e9
        << ",\"sched_cpu_fraction\":" << static_cast<double>(p1.cpuNs - p0.cpuNs) / 1e9 / wall
        << ",\"voluntary\":" << p1.voluntary - p0.voluntary << ",\"nonvoluntary\":" << p1.nonvoluntary - p0.nonvoluntary
        << ",\"threads\":" << p1.threads << ",\"ticks\":" << ticks
        << ",\"wakeups_per_tick\":" << static_cast<double>(p1.voluntary - p0.voluntary) / ticks;
    if (xserver) {
      const double xcpu = static_cast<double>(q1.cpuTicks - q0.cpuTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
      out << ",\"xserver_cpu_s\":" << xcpu << ",\"with_xserver_fraction\":" << (cpu + xcpu) / wall
          << ",\"xserver_sched_cpu_s\":" << static_cast<double>(q1.cpuNs - q0.cpuNs) / 1e9
          << ",\"with_xserver_sched_fraction\":"
          << static_cast<double>(p1.cpuNs - p0.cpuNs + q1.cpuNs - q0.cpuNs) / 1e9 / wall;
      const auto [w, h] = Screen().LitBox();
      out << ",\"text_box\":[" << w << "," << h << "]";
    }
    out << "}";
  }
  if (s.ok && wholeSeconds > 0) {
    // The first `wholeSeconds` from the exec, all of the saver's time since
    // (start-up, the page, every tick) and the X server's over the same span.
    const int64_t until = spawned + static_cast<int64_t>(wholeSeconds) * 1000000000;
    while (NowNs() < until) usleep(static_cast<useconds_t>(std::min<int64_t>((until - NowNs()) / 1000, 500000)) + 1);
    const ProcStatus p1 = ReadProc(pid);
    const ProcStatus q1 = xserver ? ReadProc(xserver) : ProcStatus{};
    const double wall = static_cast<double>(NowNs() - spawned) / 1e9;
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double cpu = static_cast<double>(p1.cpuTicks) / hz;
    const double xcpu = static_cast<double>(q1.cpuTicks - x0.cpuTicks) / hz;
    out << ",\"whole\":{\"wall_s\":" << wall << ",\"cpu_s\":" << cpu << ",\"xserver_cpu_s\":" << xcpu
        << ",\"fraction\":" << (cpu + xcpu) / wall << ",\"sched_fraction\":"
        << static_cast<double>(p1.cpuNs + q1.cpuNs - x0.cpuNs) / 1e9 / wall << "}";
  }
  const ProcStatus last = ReadProc(pid);
  // VmHWM, not the ru_maxrss of wait4: that one also counts the moment
  // between fork and exec, when the child still shares this probe's pages.
  out << ",\"vmhwm_kb\":" << last.vmHwmKb << ",\"vmrss_kb\":" << last.vmRssKb;
  pid_t saverPid = 0;
  if (protectedRun) {
    // The guardian's one child is the saver it started.
    saverPid = static_cast<pid_t>(std::strtol(
        Slurp("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children").c_str(), nullptr, 10));
    const ProcStatus child = saverPid > 0 ? ReadProc(saverPid) : ProcStatus{};
    out << ",\"saver_vmhwm_kb\":" << child.vmHwmKb << ",\"saver_vmrss_kb\":" << child.vmRssKb;
  }
  out << "}";
  // A guardian ignores the signals that would end an ordinary run; its
  // saver ends once the guardian is gone.
  kill(pid, protectedRun ? SIGKILL : SIGTERM);
  WaitExit(pid, pidfd, 5000);
  close(pidfd);
  for (int i = 0; saverPid > 0 && i < 500 && kill(saverPid, 0) == 0; ++i) usleep(10000);
  std::printf("%s\n", out.str().c_str());
  return s.ok ? 0 : 1;
}

// ---- input-to-exit -------------------------------------------------------------

int InputToExit(const Args& a) {
  const std::string saver = a.Need("saver"), windir = a.Need("windir");
  const std::string xdotool = a.Get("xdotool", "/usr/bin/xdotool");
  const long runs = a.Num("runs", 20);
  const bool protectedRun = a.Num("protected", 0) != 0;
  const std::string page = Page(20, 0);
  std::vector<double> exitMs, xdotoolMs;
  int failures = 0;
  for (long i = 0; i < runs; ++i) {
    Listener listener;
    WriteSettings(windir, 1, listener.Port(), protectedRun);
    SettingsWatch watch(windir);
    RunQuiet({xdotool, "mousemove", "200", "200"});
    const pid_t pid = Spawn({saver, "/s"}, windir);
    const int pidfd = PidFd(pid);
    const Served s = Serve(listener, watch, page, 10000);
    // The window up, a frame or two drawn, and the pointer's first movement
    // recorded by a one-pixel move, which is no end.
    RunQuiet({xdotool, "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)});
    usleep(1200 * 1000);
    if (protectedRun) {
      RunQuiet({xdotool, "key", "a"});  // the prompt, its box empty
      usleep(700 * 1000);
    } else {
      RunQuiet({xdotool, "mousemove", "201", "200"});
      usleep(300 * 1000);
    }
    const int64_t t0 = NowNs();
    const pid_t mover = protectedRun ? Spawn({xdotool, "key", "Return"}, "") : Spawn({xdotool, "mousemove", "211", "200"}, "");
    // Both ends seen as they happen: the mover's, to tell its own share.
    const int moverFd = PidFd(mover);
    int64_t moverDone = 0;
    pollfd both[2] = {{pidfd, POLLIN, 0}, {moverFd, POLLIN, 0}};
    while (!moverDone && poll(both, 2, 5000) > 0) {
      if (both[1].revents) {
        moverDone = NowNs();
        both[1].fd = -1;
      }
      if (both[0].revents) break;
    }
    const Exit e = WaitExit(pid, pidfd, 5000);
    if (!moverDone) moverDone = WaitExit(mover, moverFd, 5000).at;
    else waitpid(mover, nullptr, 0);
    close(moverFd);
    close(pidfd);
    if (!s.ok || !e.exited || !WIFEXITED(e.status) || WEXITSTATUS(e.status) != 0) {
      ++failures;
      continue;
    }
    exitMs.push_back(Ms(e.at - t0));
    xdotoolMs.push_back(Ms(moverDone - t0));
  }
  const double mx = exitMs.empty() ? 0 : *std::max_element(exitMs.begin(), exitMs.end());
  std::printf(
      "{\"runs\":%ld,\"failures\":%d,\"exit_ms\":%s,\"median_ms\":%.3f,\"max_ms\":%.3f,\"xdotool_ms\":%s,"
      "\"xdotool_median_ms\":%.3f}\n",
      runs, failures, Json(exitMs).c_str(), Median(exitMs), mx, Json(xdotoolMs).c_str(), Median(xdotoolMs));
  return failures == 0 ? 0 : 1;
}

// The least any program could ask of the X server for a frame that moves
// a box of w x h: two fills and a round trip, 18 frames a second, on a
// window over the whole screen.
int Floor(const Args& a) {
  const int w = static_cast<int>(a.Num("width", 0)), h = static_cast<int>(a.Num("height", 0));
  const long seconds = a.Num("seconds", 15);
  const pid_t xserver = static_cast<pid_t>(a.Num("xserver-pid", 0));
  if (w <= 0 || h <= 0 || !xserver) Die("floor needs --width, --height and --xserver-pid");
  Screen screen;
  Display* dpy = screen.Connection();
  const int sw = screen.Width(), sh = screen.Height();
  XSetWindowAttributes attrs{};
  attrs.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
  attrs.override_redirect = True;
  const ::Window win = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(sw),
                                     static_cast<unsigned>(sh), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWBackPixel | CWOverrideRedirect, &attrs);
  XMapRaised(dpy, win);
  const GC black = XCreateGC(dpy, win, 0, nullptr), ink = XCreateGC(dpy, win, 0, nullptr);
  XSetForeground(dpy, black, BlackPixel(dpy, DefaultScreen(dpy)));
  XSync(dpy, False);
  usleep(500000);
  unsigned seed = 1;
  int ox = -1, oy = 0;
  const ProcStatus q0 = ReadProc(xserver);
  const int64_t t0 = NowNs();
  for (int64_t next = t0; next < t0 + seconds * 1000000000LL; next += 55000000) {
    const int x = static_cast<int>(rand_r(&seed) % static_cast<unsigned>(std::max(1, sw - w + 1)));
    const int y = static_cast<int>(rand_r(&seed) % static_cast<unsigned>(std::max(1, sh - h + 1)));
    if (ox >= 0) XFillRectangle(dpy, win, black, ox, oy, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetForeground(dpy, ink, (rand_r(&seed) & 0xFFFFFF) | 0x010101);
    XFillRectangle(dpy, win, ink, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(dpy, False);
    ox = x, oy = y;
    const timespec at{static_cast<time_t>(next / 1000000000), static_cast<long>(next % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
  const ProcStatus q1 = ReadProc(xserver);
  const double wall = static_cast<double>(NowNs() - t0) / 1e9;
  std::printf("{\"box\":[%d,%d],\"wall_s\":%.3f,\"xserver_sched_cpu_s\":%.4f,\"xserver_sched_fraction\":%.6f}\n", w, h,
              wall, static_cast<double>(q1.cpuNs - q0.cpuNs) / 1e9, static_cast<double>(q1.cpuNs - q0.cpuNs) / 1e9 / wall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Die("usage: process_probe exec-to-covered|run|input-to-exit|floor --name value ...");
  signal(SIGPIPE, SIG_IGN);
  const std::string cmd = argv[1];
  const Args a = Parse(argc, argv, 2);
  if (cmd == "exec-to-covered") return ExecToCovered(a);
  if (cmd == "run") return Run(a);
  if (cmd == "input-to-exit") return InputToExit(a);
  if (cmd == "floor") return Floor(a);
  if (cmd == "quote") {
    std::printf("%s\n", ItemText(0).c_str());
    return 0;
  }
  Die("no command " + cmd);
}
