// The guardian's end of a link, for the tests of a run's side: socket calls
// kept away from the layer's header, whose socket names are the platform's.
#pragma once

#include <string>

namespace link_peer {

// A connected stream socket pair, both ends closed on exec; false on failure.
bool MakePair(int ends[2]);
bool Say(int fd, char byte);
// Every byte waiting on `fd` now, without blocking.
std::string Heard(int fd);

}  // namespace link_peer
