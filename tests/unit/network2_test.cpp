/*
 * Checks how an http address is split into host, port and path, what sending a text reports, and
 * which addresses count as fetched whole. The splitting tests go through one helper that marks the
 * output buffers first, so a refusal can be seen to leave them untouched. The sending test makes a
 * real connection to a loopback server on its own thread and compares the bytes recorded there
 * with the text. The last table is also run through the splitter, which must refuse whatever
 * counts as fetched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "retrieval/network2.h"
#include "tests/unit/loopback_server.h"
#include "tests/table.h"

namespace {

struct Split {
  INT result;
  std::string host, path, port;
};

// Fills the buffers with '#' before the call, so a buffer left alone reads back as all marks, and
// a part written without its terminating zero would show marks after it.
Split SplitOf(const std::string& address) {
  char host[HOSTNAME_SIZE], path[HOSTPATH_SIZE], port[SOCK_ID_SIZE];
  std::memset(host, '#', sizeof host);
  std::memset(path, '#', sizeof path);
  std::memset(port, '#', sizeof port);
  // The zero in the last byte ends the string even when nothing was written; an untouched buffer
  // then reads as its size less one in marks.
  host[sizeof host - 1] = path[sizeof path - 1] = port[sizeof port - 1] = '\0';
  const INT r = SplitHost(address.c_str(), host, path, port);
  return {r, host, path, port};
}

TEST(SplitHost, SplitsEveryShapeOfAddress) {
  // The expected port stands before the path here, while SplitHost takes its path buffer before
  // its port buffer.
  struct Row {
    const char* address;
    const char* host;
    const char* port;
    const char* path;
  } rows[] = {
      {"http://H", "H", "", ""},
      {"http://H/", "H", "", ""},
      {"http://H/X", "H", "", "X"},
      {"http://H:P", "H", "P", ""},
      {"http://H:P/X", "H", "P", "X"},
      {"http://H:/X", "H", "", "X"},            // empty port before "/"
      {"http://H/X:P", "H", "", "X:P"},         // ":" after "/" is path
      {"http://H:P:Q/X", "H", "P:Q", "X"},      // a second ":" stays in the port text
      {"http://H//X", "H", "", "/X"},           // a doubled "/" keeps one
      {"http:///X", "", "", "X"},
      {"http://", "", "", ""},                  // exactly the prefix
      {"HTTP://H/X", "H", "", "X"},             // prefix in capitals
      {"hTtP://H:80/X", "H", "80", "X"},        // and in mixed case
      {"http://www.example.org:8080/q/a.html?x=1#f", "www.example.org", "8080", "q/a.html?x=1#f"},
      {"http://H:", "H", "", ""},               // ":" at the very end
  };
  for (const Row& r : rows) {
    const Split s = SplitOf(r.address);
    EXPECT_EQ(s.result, 1) << r.address;
    EXPECT_EQ(s.host, r.host) << r.address;
    EXPECT_EQ(s.port, r.port) << r.address;
    EXPECT_EQ(s.path, r.path) << r.address;
  }
}

TEST(SplitHost, RefusesOtherSchemesAndOverlongPartsLeavingOutputsAlone) {
  // These are the longest parts still accepted: 99 characters for host or path, 14 for the port.
  // One more character turns the result from 1 to 0.
  const std::string h99(99, 'h'), p99(99, 'p'), n14(14, '1');
  struct Row {
    std::string address;
    INT result;
  } rows[] = {
      {"http:/", 0},            // six characters of the prefix
      {"http:/x", 0},
      {"", 0},
      {" http://H", 0},         // a leading blank
      {"ftp://H/X", 0},
      {"https://H/X", 0},
      {"http://" + h99, 1},
      {"http://" + h99 + "h", 0},
      {"http://H/" + p99, 1},
      {"http://H/" + p99 + "p", 0},
      {"http://H:" + n14 + "/X", 1},
      {"http://H:" + n14 + "1/X", 0},
  };
  for (const Row& r : rows) {
    const Split s = SplitOf(r.address);
    EXPECT_EQ(s.result, r.result) << r.address;
    // All three buffers must be untouched, whichever part was too long: with a path of 100
    // characters the host H would fit, yet it is not written either.
    if (r.result == 0) {
      EXPECT_EQ(s.host, std::string(HOSTNAME_SIZE - 1, '#')) << r.address;
      EXPECT_EQ(s.path, std::string(HOSTPATH_SIZE - 1, '#')) << r.address;
      EXPECT_EQ(s.port, std::string(SOCK_ID_SIZE - 1, '#')) << r.address;
    }
  }
}

// One send of the whole text: the count sent, or 0 when nothing was sent,
// never a negative count.
struct Send {
  const char* name;
  bool connected;
  const char* text;
  INT result;
};
const Send kSends[] = {
    {"a text on a connected socket", true, "GET /x\n", 7},
    {"nothing on a connected socket", true, "", 0},
    {"a text on a socket that never connected", false, "GET /x\n", 0},
};

class SendBytesOf : public ::testing::TestWithParam<Send> {};

TEST_P(SendBytesOf, GivesTheCountSentOrZero) {
  const Send& r = GetParam();
  loopback::Server server;
  WSADATA data;
  ASSERT_EQ(WSAStartup(0x0101, &data), 0);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  if (r.connected) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.Port());
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  }
  EXPECT_EQ(SendBytes(s, r.text), r.result);
  if (r.connected) {
    closesocket(s);
    // Closing first lets the server read the end of the stream. Waiting for that means the bytes
    // sent are recorded before the comparison; without it the server's thread might still be
    // reading.
    ASSERT_TRUE(server.WaitUntilPeerClosed(5000));
    EXPECT_EQ(server.Received(), r.text);
  }
  WSACleanup();
}
INSTANTIATE_TEST_SUITE_P(Sockets, SendBytesOf, ::testing::ValuesIn(kSends), ByName());

// The addresses whose page the layer fetches whole, and so are never split.
struct Fetched {
  const char* name;
  const char* address;
  BOOL fetched;
};
const Fetched kFetched[] = {
    {"https", "https://q.test/x", TRUE},
    {"https in capitals", "HTTPS://q.test/x", TRUE},
    {"the https prefix alone", "https://", TRUE},
    {"a file", "file:///home/me/q.html", TRUE},
    {"a file in mixed case", "File:///q.html", TRUE},
    {"http", "http://q.test/x", FALSE},
    {"https cut short", "https:/", FALSE},
    {"a blank before https", " https://q.test/", FALSE},
    {"another scheme", "ftp://q.test/x", FALSE},
    {"a file with one slash", "file:/q.html", FALSE},
    {"nothing", "", FALSE},
};
class IsFetched : public ::testing::TestWithParam<Fetched> {};
TEST_P(IsFetched, TellsTheFormsTheLayerFetches) {
  EXPECT_EQ(IsFetchedAddress(GetParam().address), GetParam().fetched);
  // Such an address is never split: http:// is the only form SplitHost takes.
  if (GetParam().fetched) {
    EXPECT_EQ(SplitOf(GetParam().address).result, 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Addresses, IsFetched, ::testing::ValuesIn(kFetched), ByName());

}  // namespace
