/*
 * Writes a readable trace of a page request, one flushed line per step, to state.out or standard
 * error. The free functions ask On() first; the Stream methods write without asking. A Stream
 * records the connect or open outcome, passes received bytes to its PageWatch, and closes with
 * Account, which says why no body end was seen. Ended, Stopped and the destructor all lead there,
 * and accounted_ keeps the closing report from being written twice.
 */
#include "platform/winsock/trace.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/win16.h"

namespace win16::winsock::trace {

// A value of on below zero makes On() read the environment; anyLine tells the exit note whether a
// line was written.
State state;

namespace {

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text is cut at 511 characters, so a long quoted request or reason loses its tail rather than
// overrunning the buffer. The flush puts each line out at once, even if the program later dies.
void Line(const char* format, ...) {
  std::FILE* out = state.out ? state.out : stderr;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(out, "marvisto trace: %s\n", text);
  std::fflush(out);
  state.anyLine = true;
}

// A run that ends without a single step of a request says so, since a
// silent trace would leave the reader guessing.
struct ExitNote {
  // Runs when static objects are destroyed. g_exitNote is defined after state, so it goes first
  // and can still read it.
  ~ExitNote() {
    if (On() && !state.anyLine) {
      Line("no page request was made (a run with /s makes one when QuoteHost begins with \"http://\" and its "
           "host, port and path have at most 99, 14 and 78 characters, or with \"https://\" or \"file:///\")");
    }
  }
} g_exitNote;

std::string Dotted(uint32_t addr) {
  const auto* b = reinterpret_cast<const unsigned char*>(&addr);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// Puts the high byte first whatever the host's order: bytes 0x1F 0x90 give 31 * 256 + 144 = 8080.
unsigned Port(uint16_t netPort) {
  const auto* b = reinterpret_cast<const unsigned char*>(&netPort);
  return static_cast<unsigned>(b[0]) << 8 | b[1];
}

// A text from the wire or the caller, quoted, with unprintable bytes as \xNN.
std::string Quoted(const char* text, size_t n) {
  std::string out = "\"";
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The quote and the backslash are escaped too, so a quote inside the text shows as \x22 and
    // cannot be taken for the closing one.
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out + "\"";
}

std::string Quoted(const std::string& text) { return Quoted(text.data(), text.size()); }

// Gives the words, name and number of a listed code, such as "connection refused (WSAECONNREFUSED
// 10061)", and just the number for one not in the table.
std::string Described(int error) {
  struct Name {
    int code;
    const char* name;
    const char* words;
  };
  static const Name names[] = {
      {WSAECONNREFUSED, "WSAECONNREFUSED", "connection refused"},
      {WSAECONNRESET, "WSAECONNRESET", "connection reset"},
      {WSAECONNABORTED, "WSAECONNABORTED", "connection aborted"},
      {WSAETIMEDOUT, "WSAETIMEDOUT", "timed out"},
      {WSAENETUNREACH, "WSAENETUNREACH", "network unreachable"},
      {WSAEHOSTUNREACH, "WSAEHOSTUNREACH", "host unreachable"},
      {WSAENETDOWN, "WSAENETDOWN", "network down"},
      {WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL", "address not available"},
      {WSAENOTCONN, "WSAENOTCONN", "not connected"},
      {WSAESHUTDOWN, "WSAESHUTDOWN", "connection shut down"},
      {WSAEWOULDBLOCK, "WSAEWOULDBLOCK", "nothing waiting"},
      {WSAENOBUFS, "WSAENOBUFS", "no buffer space"},
      {WSAHOST_NOT_FOUND, "WSAHOST_NOT_FOUND", "host not found"},
      {WSATRY_AGAIN, "WSATRY_AGAIN", "name server not reached, try again"},
      {WSANO_RECOVERY, "WSANO_RECOVERY", "name server failure"},
      {WSANO_DATA, "WSANO_DATA", "the name has no IPv4 address"},
  };
  for (const Name& n : names) {
    if (n.code == error) return std::string(n.words) + " (" + n.name + " " + std::to_string(error) + ")";
  }
  return "error " + std::to_string(error);
}

}  // namespace

// The environment is read once and the answer kept, so a later change to the variable has no
// effect. Unset, empty and exactly "0" mean off; anything else, even "00", means on.
bool On() {
  if (state.on < 0) {
    const char* v = std::getenv("MARVISTO_TRACE");
    state.on = v && *v && std::strcmp(v, "0") != 0 ? 1 : 0;
  }
  return state.on == 1;
}

void LookingUpName(const char* name) {
  if (On()) Line("looking up host %s", Quoted(name, std::strlen(name)).c_str());
}

void FoundName(const char* name, int error, const std::vector<uint32_t>& addresses) {
  if (!On()) return;
  const std::string host = Quoted(name, std::strlen(name));
  if (error != 0) {
    Line("host %s: %s", host.c_str(), Described(error).c_str());
    return;
  }
  std::string list;
  for (const uint32_t a : addresses) list += (list.empty() ? "" : ", ") + Dotted(a);
  Line("host %s has the address%s %s%s", host.c_str(), addresses.size() > 1 ? "es" : "", list.c_str(),
       addresses.size() > 1 ? " (the first is used)" : "");
}

void LookingUpAddress(uint32_t addr) {
  if (On()) Line("looking up address %s", Dotted(addr).c_str());
}

void FoundAddress(uint32_t addr, int error, const std::string& name) {
  if (!On()) return;
  if (error != 0) Line("address %s: %s", Dotted(addr).c_str(), Described(error).c_str());
  else Line("address %s is host %s", Dotted(addr).c_str(), Quoted(name).c_str());
}

void Connecting(uint32_t addr, uint16_t port) {
  if (On()) Line("connecting to %s port %u", Dotted(addr).c_str(), Port(port));
}

// connected_ is kept for Account, which adds nothing after a connect that failed.
void Stream::ConnectOutcome(uint32_t addr, uint16_t port, int error) {
  connected_ = error == 0;
  if (error == 0) Line("connected to %s port %u", Dotted(addr).c_str(), Port(port));
  else Line("could not connect to %s port %u: %s", Dotted(addr).c_str(), Port(port), Described(error).c_str());
}

void Fetching(const char* address) {
  if (On()) Line("fetching %s through the page fetcher", Quoted(address, std::strlen(address)).c_str());
}

void Note(const std::string& text) {
  // The text goes in as an argument, so a percent sign in it is not read as a format.
  if (On()) Line("%s", text.c_str());
}

// fetched_ makes Ended speak of the page rather than of the server's connection.
void Stream::Opened() {
  connected_ = true;
  fetched_ = true;
  Line("the page is open");
}

void Stream::OpenFailed(int error, const std::string& reason) {
  connected_ = false;
  if (reason.empty()) Line("could not fetch the page: %s", Described(error).c_str());
  else Line("could not fetch the page: %s: %s", reason.c_str(), Described(error).c_str());
}

// Shows the first line of the buffer and counts the others by their feeds. For "GET / HTTP/1.0"
// followed by two CR LF pairs, the quoted part is 15 bytes with the CR as \x0D, and two feeds give
// "1 more line". The quote and the count cover all len bytes, even when result is smaller.
void Sent(const char* buf, long len, long result, int error) {
  if (!On()) return;
  if (result < 0) {
    Line("could not send %ld bytes: %s", len, Described(error).c_str());
    return;
  }
  // A null buffer is treated as empty text, so it is never searched.
  const size_t n = buf ? static_cast<size_t>(len) : 0;
  const char* feed = n > 0 ? static_cast<const char*>(std::memchr(buf, '\n', n)) : nullptr;
  const size_t first = feed ? static_cast<size_t>(feed - buf) : n;
  long lines = 0;
  for (size_t i = 0; i < n; ++i) lines += buf[i] == '\n';
  Line("sent %ld of %ld bytes: %s and %ld more line%s", result, len, Quoted(buf, first).c_str(),
       lines > 0 ? lines - 1 : 0, lines == 2 ? "" : "s");
}

// A stream dropped without Ended or Stopped still gets its closing report here.
Stream::~Stream() { Account(); }

void Stream::Received(const char* bytes, long n) {
  if (n <= 0) return;
  // The page takes the bytes before the line is written, so the total already includes them.
  const bool bodyEnd = page_.Take(bytes, static_cast<size_t>(n));
  Line("received %ld bytes (%llu in all)", n, static_cast<unsigned long long>(page_.Bytes()));
  if (!statusTold_ && page_.FirstLineComplete()) {
    // Set whether or not the line begins with "HTTP/", so the first line is judged once and
    // Account does not judge it again.
    statusTold_ = true;
    const std::string& first = page_.FirstLine();
    if (first.starts_with("HTTP/")) Line("the answer's status line: %s", Quoted(first).c_str());
  }
  if (bodyEnd) {
    Line("body end seen: a line that begins with \"</BODY>\" has ended, after %llu list item%s",
         static_cast<unsigned long long>(page_.Items()), page_.Items() == 1 ? "" : "s");
  }
}

void Stream::ReceiveFailed(int error) { Line("receive failed: %s", Described(error).c_str()); }

// Tells how the stream ended, then has Account add the state of the page; after a closing report
// it does nothing. A fetched page that broke off with no bytes is marked accounted first, or
// Account would add that the server did not answer.
void Stream::Ended(int error) {
  if (accounted_) return;
  const unsigned long long total = page_.Bytes();
  if (fetched_ && error == 0) Line("the page ended after %llu bytes", total);
  else if (fetched_) {
    Line("the page broke off after %llu bytes: %s", total, Described(error).c_str());
    if (total == 0) accounted_ = true;  // why it broke off has been told
  }
  else if (error == 0) Line("the server ended the connection after %llu bytes", total);
  else Line("the connection ended after %llu bytes: %s", total, Described(error).c_str());
  Account();
}

// The shift turns bytes into MiB: 67,108,864 >> 20 is 64.
void Stream::Stopped(uint64_t limit) {
  if (accounted_) return;
  Line("stopped reading after %llu bytes: a page may have at most %llu MiB, and the rest is not read",
       static_cast<unsigned long long>(page_.Bytes()), static_cast<unsigned long long>(limit >> 20));
  Account();
}

// How the page stands once nothing more can come: the body end, or why not.
void Stream::Account() {
  // The flag is set before the early returns below, so a silent outcome also counts as the one
  // report.
  if (accounted_) return;
  accounted_ = true;
  if (!connected_) return;  // its failure has been told
  if (page_.BodyEndSeen()) return;
  if (page_.Bytes() == 0) {
    Line("no body end: nothing was received; the server did not answer the request");
    return;
  }
  // Received tells the status line only once it is complete; an answer that stops before its first
  // line feed is told here instead.
  if (!statusTold_ && page_.FirstLine().starts_with("HTTP/")) {
    Line("the answer's status line: %s", Quoted(page_.FirstLine()).c_str());
  }
  std::string why;
  // The open line is asked about first because LineEnd has not counted it yet: a final "</BODY>"
  // would otherwise be reported as absent. That test is exact, so an open "</body>" falls through
  // to the cases below.
  if (page_.OpenLineIsBodyEnd()) {
    why = "the \"</BODY>\" line is the page's last line, and a line must follow it";
  } else if (page_.OtherCaseBodyEnds() > 0) {
    const uint64_t n = page_.OtherCaseBodyEnds();
    why = "no line begins with \"</BODY>\"; " + std::to_string(n) + (n == 1 ? " begins" : " begin") +
          " with it in another letter case, and the test is exact";
  } else {
    why = "no line begins with \"</BODY>\"";
  }
  Line("no body end: %s; %llu list item%s", why.c_str(), static_cast<unsigned long long>(page_.Items()),
       page_.Items() == 1 ? "" : "s");
  // These lines are not in the item count above, which takes only the exact "<li>".
  if (page_.OtherCaseItems() > 0) {
    const uint64_t n = page_.OtherCaseItems();
    Line("%llu %s with \"<li>\" in another letter case and %s not a list item%s",
         static_cast<unsigned long long>(n), n == 1 ? "line begins" : "lines begin", n == 1 ? "is" : "are",
         n == 1 ? "" : "s");
  }
}

}  // namespace win16::winsock::trace
