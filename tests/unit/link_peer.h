// The guardian's end of a link, for the tests of a run's side: socket calls
// kept away from the layer's header, whose socket names are the platform's.
#pragma once

#include <string>
#include <vector>

namespace link_peer {

// A connected packet socket pair, both ends closed on exec; false on failure.
bool MakePair(int ends[2]);
// One message.
bool Say(int fd, const std::string& message);
// Every message waiting on `fd` now, without blocking.
std::vector<std::string> Heard(int fd);
// The next message within `waitMs`; "" when none came.
std::string Next(int fd, int waitMs);

}  // namespace link_peer
