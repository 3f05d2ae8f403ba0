/*
 * Sorts libcurl's failure codes into a few Windows Sockets codes, each with a fixed phrase, which
 * the trace's reason then starts from.
 */
#include "fetch/outcome.h"

namespace marvisto::fetch {

// The phrases are string literals, so the returned pointer stays valid and nobody frees it.
// CURLE_OK has no case and would come out as a failure.
Outcome OutcomeOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return {wsa::kHostNotFound, "host not found"};
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {wsa::kHostNotFound, "proxy host not found"};
    case CURLE_COULDNT_CONNECT:
      return {wsa::kConnRefused, "cannot connect"};
    case CURLE_FILE_COULDNT_READ_FILE:
      return {wsa::kConnRefused, "cannot read the file"};
    case CURLE_OPERATION_TIMEDOUT:
      return {wsa::kTimedOut, "no answer in time"};
    case CURLE_PEER_FAILED_VERIFICATION:
      return {wsa::kConnAborted, "certificate problem"};
    case CURLE_SSL_CONNECT_ERROR:
      return {wsa::kConnAborted, "secure connection failed"};
    case CURLE_SSL_CACERT_BADFILE:
      return {wsa::kConnAborted, "the certificate authorities could not be read"};
    case CURLE_HTTP_RETURNED_ERROR:
      return {wsa::kConnAborted, "the server answered with an error"};
    case CURLE_TOO_MANY_REDIRECTS:
      return {wsa::kConnAborted, "too many redirects"};
    case CURLE_UNSUPPORTED_PROTOCOL:
      return {wsa::kConnAborted, "not an https:// or file:/// address"};
    case CURLE_URL_MALFORMAT:
      return {wsa::kConnAborted, "not an address"};
    // These can strike after a connection was made, hence a reset and not a refusal.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return {wsa::kConnReset, "the connection broke off"};
    default:
      return {wsa::kConnAborted, "the fetch failed"};
  }
}

std::string Reason(CURLcode code, const char* detail) {
  std::string reason = OutcomeOf(code).words;
  // Null is tested before the first character is read; null or empty detail adds no brackets.
  // CURLE_COULDNT_CONNECT with "port 443" gives "cannot connect (port 443)".
  if (detail && *detail) reason += std::string(" (") + detail + ")";
  return reason;
}

}  // namespace marvisto::fetch
