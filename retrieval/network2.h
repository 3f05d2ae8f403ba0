// The address split and the one-piece send of the page request.
#pragma once

#include "platform/win16.h"

// Sizes of the caller's blocks for the three parts of an address.
inline constexpr INT HOSTNAME_SIZE = 100;
inline constexpr INT HOSTPATH_SIZE = 100;
inline constexpr INT SOCK_ID_SIZE = 15;

// Splits "http://host[:port][/path]" into its host, path (without the slash
// that leads it) and port text. 1 when split; 0, with the outputs untouched,
// when the address does not begin with "http://" (in any letter case) or a
// part would not fit its block.
INT SplitHost(LPCSTR szRemote, LPSTR hostname, LPSTR hostpath, LPSTR sock_id);

// An https:// or file:// address (in any letter case), whose page the socket
// layer fetches whole: such an address is not split.
BOOL IsFetchedAddress(LPCSTR szRemote);

// One send of the whole text; the count sent, or 0 when nothing was sent.
INT SendBytes(SOCKET s, LPCSTR buf);
