// marvisto-fetch ADDRESS: fetches the one https:// or file:/// page of a run
// and writes it on standard output as the frames the socket layer reads
// (platform/winsock/fetch_frames.h). The saver starts it for such an
// address, so that the lookup, the connect, the secure handshake and the
// library that makes them stay out of the saver's process and its loop.
//
// HTTP/1.1 (with Host:), the certificate checked against the system's
// authorities (or the file CURL_CA_BUNDLE or SSL_CERT_FILE names, as the curl
// tool reads them), up to five redirects to https:// addresses, the proxy
// variables, time limits, and at most 64 MiB of page.
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <curl/curl.h>

#include "fetch/outcome.h"
#include "platform/winsock/fetch_frames.h"

namespace {

namespace frames = win16::winsock::fetch;

// The lookup, the connect and the handshake; a page that stalls; the whole
// fetch. The last is a backstop: nothing the fetcher does may take longer.
constexpr long kConnectSeconds = 10;
constexpr long kStallSeconds = 15;
constexpr long kWholeSeconds = 120;
constexpr unsigned kKilledAfterSeconds = kWholeSeconds + 15;
constexpr long kMaxRedirects = 5;

struct Fetch {
  bool opened = false;
  uint64_t delivered = 0;
  bool limited = false;  // the page reached its limit and the rest was left
};

// Writes a frame whole. A program that has closed its end wants nothing more.
void Put(const std::string& frame) {
  size_t at = 0;
  while (at < frame.size()) {
    const ssize_t n = write(1, frame.data() + at, frame.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(0);
    at += static_cast<size_t>(n);
  }
}

void Note(const std::string& text) { Put(frames::Frame(frames::Kind::Note, text.data(), text.size())); }

void Open(Fetch& f) {
  if (f.opened) return;
  f.opened = true;
  Put(frames::Frame(frames::Kind::Open, nullptr, 0));
}

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
  Fetch& f = *static_cast<Fetch*>(user);
  Open(f);
  size_t n = size * count;
  const uint64_t room = frames::kMaxStreamBytes - f.delivered;
  const bool over = n > room;
  if (over) n = static_cast<size_t>(room);
  for (size_t at = 0; at < n;) {
    const size_t piece = std::min(n - at, frames::kMaxPayload);
    Put(frames::Frame(frames::Kind::Data, bytes + at, piece));
    at += piece;
  }
  f.delivered += n;
  if (over) {
    f.limited = true;
    return 0;  // libcurl ends the transfer
  }
  return size * count;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The status line of each answer and where a redirect points, for the trace.
size_t OnHeader(char* bytes, size_t size, size_t count, void*) {
  std::string line(bytes, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.starts_with("HTTP/")) {
    Note("the answer's status line: \"" + line + "\"");
  } else if (StartsWithNoCase(line, "location:")) {
    std::string to = line.substr(9);
    while (!to.empty() && (to.front() == ' ' || to.front() == '\t')) to.erase(0, 1);
    Note("redirected to \"" + to + "\"");
  }
  return size * count;
}

// Called once the connection stands (after the handshake) and before each
// request is sent: from here on the page counts as connected.
int OnConnected(void* user, char*, char*, int, int) {
  Open(*static_cast<Fetch*>(user));
  return CURL_PREREQFUNC_OK;
}

void Failed(int error, const std::string& reason) { Put(frames::FailedFrame(error, reason)); }

// A file address that names a folder: libcurl would read it as an empty page.
bool NamesAFolder(const std::string& address) {
  CURLU* url = curl_url();
  char* path = nullptr;
  bool folder = false;
  if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK) {
    struct stat st;
    folder = stat(path, &st) == 0 && S_ISDIR(st.st_mode);
  }
  curl_free(path);
  curl_url_cleanup(url);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing outlives the run: the fetcher ends with the program that started
  // it, and after its time whatever it is waiting for.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A program that ended before the line above left no one to kill us: its
  // end of the link is closed then, and nothing is fetched for no one.
  // (epoll, not poll: a hang-up is reported without asking, and poll would
  // be the one call here that a fortified build checks.)
  if (const int watch = epoll_create1(EPOLL_CLOEXEC); watch >= 0) {
    epoll_event link{};
    epoll_event seen{};
    const bool gone = epoll_ctl(watch, EPOLL_CTL_ADD, STDOUT_FILENO, &link) == 0 &&
                      epoll_wait(watch, &seen, 1, 0) == 1 && (seen.events & (EPOLLHUP | EPOLLERR)) != 0;
    close(watch);
    if (gone) return 0;
  }
  signal(SIGPIPE, SIG_IGN);
  alarm(kKilledAfterSeconds);
  if (argc != 2) {
    Failed(marvisto::fetch::wsa::kConnAborted, "usage: marvisto-fetch ADDRESS");
    return 2;
  }
  const std::string address = argv[1];
  const bool file = StartsWithNoCase(address, "file://");
  if (file && address.compare(7, 1, "/") != 0) {
    Failed(marvisto::fetch::wsa::kConnRefused, "a file address names an absolute path, as file:///home/me/quotes.html does");
    return 0;
  }
  if (!file && !StartsWithNoCase(address, "https://")) {
    Failed(marvisto::fetch::wsa::kConnAborted, "not an https:// or file:/// address");
    return 0;
  }

  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    Failed(marvisto::fetch::wsa::kNoBufs, "the fetch library could not start");
    return 0;
  }
  if (file && NamesAFolder(address)) {
    Failed(marvisto::fetch::wsa::kConnRefused, "cannot read the file (it is a folder)");
    return 0;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    Failed(marvisto::fetch::wsa::kNoBufs, "the fetch library could not start");
    return 0;
  }
  Fetch f;
  char detail[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,file");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Marvisto");
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kWholeSeconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, OnConnected);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &f);
  // The authorities to trust, where the curl tool takes them from.
  if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
  } else if (const char* certs = std::getenv("SSL_CERT_FILE"); certs && *certs) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, certs);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(curl, CURLOPT_CAPATH, dir);

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && f.limited)) {
    Open(f);  // an empty file opens too
    if (f.limited) Note("the page fetcher stopped after 64 MiB");
    Put(frames::Frame(frames::Kind::End, nullptr, 0));
  } else {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    std::string reason = marvisto::fetch::Reason(code, detail);
    if (code == CURLE_HTTP_RETURNED_ERROR && status > 0) reason += ", status " + std::to_string(status);
    Failed(marvisto::fetch::OutcomeOf(code).error, reason);
  }
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  return 0;
}
