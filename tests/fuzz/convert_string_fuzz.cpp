// ConvertString on any text, in a block of exactly its size: the length stays,
// no NUL appears, a byte that a step changed is one the settings file can
// store, and the result depends only on the upper-cased text and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "shell/password.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The bytes a scrambling step may produce, as listed by range.
bool Storable(unsigned char c) {
  if (c <= 0x20) return false;                             // controls and the blank
  if (c == 0x3D || c == 0x5B || c == 0x5D) return false;  // = [ ]
  if (c <= 0x7E) return true;
  if (c == 0x91 || c == 0x92) return true;
  return c >= 0xA0;
}

// The text scrambled in a block of its own length plus the NUL.
std::string Converted(std::string_view text) {
  const std::unique_ptr<char[]> block(new char[text.size() + 1]);
  std::memcpy(block.get(), text.data(), text.size());
  block[text.size()] = '\0';
  ConvertString(block.get());
  const void* nul = std::memchr(block.get(), '\0', text.size() + 1);
  fuzz::Check(nul == block.get() + text.size(), "the length stays and no NUL is produced");
  return std::string(block.get(), text.size());
}

std::string Upper(std::string_view text) {
  std::string s(text);
  AnsiUpper(s.data());
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  // The password is a C string: what follows a NUL is not part of it.
  const std::string_view text(bytes, strnlen(bytes, size));
  const std::string out = Converted(text);
  const std::string upper = Upper(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != upper[i] && !Storable(static_cast<unsigned char>(out[i]))) {
      std::fprintf(stderr, "\"%s\" became \"%s\": byte %zu\n", fuzz::Escaped(text).c_str(),
                   fuzz::Escaped(out).c_str(), i);
      fuzz::Check(false, "a byte that a step changed is storable");
    }
  }
  fuzz::Check(Converted(text) == out, "the same text always gives the same result");
  fuzz::Check(Converted(upper) == out, "letter case does not matter");
  return 0;
}
