#include "retrieval/network2.h"

INT SplitHost(LPCSTR szRemote, LPSTR hostname, LPSTR hostpath, LPSTR sock_id) {
  // Seven characters and the terminator, exactly the prefix's length, so the compare sees nothing
  // of the host.
  char tmp[8];
  lstrcpyn(tmp, szRemote, sizeof tmp);
  if (lstrcmpi(tmp, "http://") != 0) return 0;

  // Split into local copies first, so a refused address leaves the caller's
  // blocks as they were.
  char host[HOSTNAME_SIZE], path[HOSTPATH_SIZE], port[SOCK_ID_SIZE];
  INT hostname_i = 0, hostpath_i = 0, sock_id_i = 0;
  BOOL doHost = TRUE, doSockId = FALSE;
  for (INT i = 7; szRemote[i] != '\0'; ++i) {
    const char c = szRemote[i];
    if (doHost) {
      if (c == '/' || c == ':') {
        doHost = FALSE;
        doSockId = (c == ':');
      } else {
        if (hostname_i >= HOSTNAME_SIZE - 1) return 0;
        host[hostname_i++] = c;
      }
    } else if (doSockId) {
      if (c == '/') {
        doSockId = FALSE;
      } else {
        if (sock_id_i >= SOCK_ID_SIZE - 1) return 0;
        port[sock_id_i++] = c;
      }
    } else {
      if (hostpath_i >= HOSTPATH_SIZE - 1) return 0;
      path[hostpath_i++] = c;
    }
  }
  host[hostname_i] = '\0';
  path[hostpath_i] = '\0';
  port[sock_id_i] = '\0';
  lstrcpy(hostname, host);
  lstrcpy(hostpath, path);
  lstrcpy(sock_id, port);
  return 1;
}

BOOL IsFetchedAddress(LPCSTR szRemote) {
  char tmp[9];
  lstrcpyn(tmp, szRemote, sizeof tmp);
  if (lstrcmpi(tmp, "https://") == 0) return TRUE;
  tmp[7] = '\0';
  return lstrcmpi(tmp, "file://") == 0;
}

INT SendBytes(SOCKET s, LPCSTR buf) {
  const INT sent = send(s, buf, lstrlen(buf), 0);
  return sent > 0 ? sent : 0;
}
