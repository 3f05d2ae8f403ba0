/* The least a program can do to make the saver's page request: resolve the
 * host by name, connect and send the request's bytes in one piece. The
 * start-to-request measurement runs it beside the saver as its yardstick.
 *   minimal_request HOST PORT REQUEST
 * Exits 0 once the bytes are sent, 1 on any failure. */
#define _POSIX_C_SOURCE 200809L /* getaddrinfo, whatever the compiler's C */
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET; /* as the saver's socket layer asks */
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = NULL;
  if (getaddrinfo(argv[1], argv[2], &hints, &found) != 0 || !found) return 1;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0 || connect(fd, found->ai_addr, found->ai_addrlen) != 0) return 1;
  const size_t len = strlen(argv[3]);
  if (send(fd, argv[3], len, 0) != (ssize_t)len) return 1;
  close(fd);
  return 0;
}
