// SplitHost on any text, with output blocks of exactly the sizes that the page
// request gives it (two 100-byte blocks and its 15-byte port buffer), each on
// the heap on its own so that a write past one is caught. An accepted address
// leaves terminated outputs that hold the split its shape gives; a refused one
// leaves every byte of them as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "retrieval/network2.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Split {
  bool accepted = false;
  std::string host, port, path;
};

// The split by the address's shape: host up to the first "/" or ":", after a
// ":" the port text up to the next "/", the rest the path; refused without the
// prefix (in any letter case) or when a part does not fit its block.
Split Expected(std::string_view address) {
  constexpr std::string_view prefix = "http://";
  if (address.size() < prefix.size()) return {};
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = address[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return {};
  }
  const std::string_view rest = address.substr(prefix.size());
  Split s;
  const size_t hostEnd = rest.find_first_of("/:");
  s.host = rest.substr(0, hostEnd);
  if (hostEnd != std::string_view::npos) {
    std::string_view after = rest.substr(hostEnd + 1);
    if (rest[hostEnd] == ':') {
      const size_t portEnd = after.find('/');
      s.port = after.substr(0, portEnd);
      after = portEnd == std::string_view::npos ? std::string_view() : after.substr(portEnd + 1);
    }
    s.path = after;
  }
  s.accepted = s.host.size() < HOSTNAME_SIZE && s.port.size() < SOCK_ID_SIZE && s.path.size() < HOSTPATH_SIZE;
  return s;
}

// A block of exactly `size` bytes, filled with '#' and no NUL, so that every
// byte SplitHost writes shows.
class Block {
 public:
  explicit Block(INT size) : size_(static_cast<size_t>(size)), bytes_(new char[size_]) {
    std::memset(bytes_.get(), '#', size_);
  }
  char* get() { return bytes_.get(); }
  bool Untouched() const {
    for (size_t i = 0; i < size_; ++i) {
      if (bytes_[i] != '#') return false;
    }
    return true;
  }
  // The text, when it is terminated within the block.
  bool Holds(const std::string& want) const {
    const void* nul = std::memchr(bytes_.get(), '\0', size_);
    return nul != nullptr && std::string(bytes_.get()) == want;
  }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The address as a terminated text in a block of its own length, so that a
  // read past its end is caught too.
  const char* text = reinterpret_cast<const char*>(data);
  const std::string_view address(text, strnlen(text, size));
  const std::unique_ptr<char[]> remote(new char[address.size() + 1]);
  std::memcpy(remote.get(), address.data(), address.size());
  remote[address.size()] = '\0';

  Block hostname(HOSTNAME_SIZE), hostpath(HOSTPATH_SIZE), sock_id(SOCK_ID_SIZE);
  const INT result = SplitHost(remote.get(), hostname.get(), hostpath.get(), sock_id.get());
  const Split want = Expected(address);

  fuzz::Check(result == 0 || result == 1, "the result is 1 or 0");
  fuzz::Check(std::string_view(remote.get()) == address, "the address is left as it was");
  if (result != (want.accepted ? 1 : 0)) {
    std::fprintf(stderr, "address \"%s\": result %d\n", fuzz::Escaped(address).c_str(), result);
    fuzz::Check(false, "accepted exactly when it has the prefix and every part fits");
  }
  if (result == 0) {
    fuzz::Check(hostname.Untouched() && hostpath.Untouched() && sock_id.Untouched(),
                "a refused address leaves the outputs untouched");
    return 0;
  }
  fuzz::Check(hostname.Holds(want.host), "the host is terminated and as the shape gives it");
  fuzz::Check(sock_id.Holds(want.port), "the port text is terminated and as the shape gives it");
  fuzz::Check(hostpath.Holds(want.path), "the path is terminated and as the shape gives it");
  return 0;
}
