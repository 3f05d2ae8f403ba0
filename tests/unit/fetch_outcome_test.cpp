// How the page fetcher tells a failed fetch: each failure of the fetch library
// as the failure of a connection that the program already knows.
#include <gtest/gtest.h>

#include <string>

#include "fetch/outcome.h"
#include "tests/table.h"

namespace {

using marvisto::fetch::OutcomeOf;

// One fetch library code and what it must turn into: the socket error and the words for the
// reason.
struct Row {
  const char* name;
  CURLcode code;
  int error;  // the WSA code the program's socket reports
  const char* words;
};

// Many codes share few errors, so the words carry the finer difference: a bad certificate and too
// many redirects are both 10053 but read differently. The three ways of breaking off share both
// error and words. The last row stands for codes without a case of their own, which fall back to
// 10053 and "the fetch failed".
const Row kRows[] = {
    {"host not found", CURLE_COULDNT_RESOLVE_HOST, 11001, "host not found"},  // WSAHOST_NOT_FOUND
    {"proxy not found", CURLE_COULDNT_RESOLVE_PROXY, 11001, "proxy host not found"},
    {"refused", CURLE_COULDNT_CONNECT, 10061, "cannot connect"},  // WSAECONNREFUSED
    {"file missing", CURLE_FILE_COULDNT_READ_FILE, 10061, "cannot read the file"},
    {"time limit", CURLE_OPERATION_TIMEDOUT, 10060, "no answer in time"},  // WSAETIMEDOUT
    {"certificate", CURLE_PEER_FAILED_VERIFICATION, 10053, "certificate problem"},  // WSAECONNABORTED
    {"handshake", CURLE_SSL_CONNECT_ERROR, 10053, "secure connection failed"},
    {"no authorities", CURLE_SSL_CACERT_BADFILE, 10053, "the certificate authorities could not be read"},
    {"error status", CURLE_HTTP_RETURNED_ERROR, 10053, "the server answered with an error"},
    {"redirects", CURLE_TOO_MANY_REDIRECTS, 10053, "too many redirects"},
    {"redirect to another scheme", CURLE_UNSUPPORTED_PROTOCOL, 10053, "not an https:// or file:/// address"},
    {"nothing came", CURLE_GOT_NOTHING, 10054, "the connection broke off"},  // WSAECONNRESET
    {"receive failed", CURLE_RECV_ERROR, 10054, "the connection broke off"},
    {"cut short", CURLE_PARTIAL_FILE, 10054, "the connection broke off"},
    {"anything else", CURLE_OUT_OF_MEMORY, 10053, "the fetch failed"},
};

class FetchOutcome : public ::testing::TestWithParam<Row> {};

TEST_P(FetchOutcome, IsAFailureTheProgramKnows) {
  const Row& r = GetParam();
  EXPECT_EQ(OutcomeOf(r.code).error, r.error);
  // Compares the text, since words is a plain C string and comparing pointers would prove nothing.
  EXPECT_STREQ(OutcomeOf(r.code).words, r.words);
  // Detail is added in brackets behind the words: a refused connection gives "cannot connect
  // (said)".
  EXPECT_EQ(marvisto::fetch::Reason(r.code, "said"), std::string(r.words) + " (said)");
  // With empty detail the words stand alone, without an empty pair of brackets.
  EXPECT_EQ(marvisto::fetch::Reason(r.code, ""), r.words);
}

// Each row runs as a test of its own, so one wrong code does not hide the others.
INSTANTIATE_TEST_SUITE_P(Codes, FetchOutcome, ::testing::ValuesIn(kRows), ByName());

}  // namespace
