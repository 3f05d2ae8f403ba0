// The profile reader and writer over any file content. Reads of any section
// and key neither fail nor crash, give what the text holds (cut to the
// caller's buffer, which sits on the heap at exactly its size) or the
// fallback. A write that the writer accepts reads back as the value written
// and leaves the value of every other section and key as it read before; a
// write that it refuses leaves the file's bytes alone.
//
// Input: the section, key and value to write (each ended by a backslash and
// another character), then the file's bytes; from the end, the choices.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kernel/ansi.h"
#include "platform/kernel/profile_store.h"
#include "platform/kernel/profile_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using win16::profile::FindValue;
using win16::profile::TrimBlanks;

constexpr const char* kFile = "control.ini";
// Bounds the work of one input: name pairs compared, reads through the file.
constexpr size_t kMaxPairs = 32;
constexpr size_t kFileReads = 2;

// The settings directory of this process: under $TMPDIR, else on the RAM
// file system. Every write flushes the file and its directory, which on a
// disk costs far more than everything else an input does.
class SettingsDir {
 public:
  SettingsDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/marvisto-fuzz-profile.XXXXXX";
    fuzz::Check(mkdtemp(pattern.data()) != nullptr, "a settings directory can be made");
    dir_ = pattern;
    setenv("MARVISTO_WINDIR", dir_.c_str(), 1);
  }
  ~SettingsDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  SettingsDir(const SettingsDir&) = delete;
  SettingsDir& operator=(const SettingsDir&) = delete;

  std::string File() const { return dir_ + "/" + kFile; }

 private:
  std::string dir_;
};

const SettingsDir& Settings() {
  static const SettingsDir dir;
  return dir;
}

void Store(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  fuzz::Check(fd >= 0, "the file can be written");
  const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  fuzz::Check(whole, "the file is written whole");
}

// The file's bytes; nothing when it is missing.
std::optional<std::string> Load(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
  close(fd);
  fuzz::Check(n == 0, "the file can be read back");
  return bytes;
}

std::string CString(std::string s) {
  s.resize(std::strlen(s.c_str()));
  return s;
}

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(win16::ansi::ToUpper(static_cast<uint8_t>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  return win16::ansi::EqualNoCase(a.data(), a.size(), b.data(), b.size());
}

using Pair = std::pair<std::string, std::string>;  // section, key

// The section and key names that the lines of `text` spell, read loosely:
// these are only the names to ask for; what they hold is the reader's answer.
struct Names {
  std::vector<std::string> sections;
  std::vector<std::string> keys;
  std::vector<Pair> pairs;  // each key with the section it stands in
};

Names NamesIn(std::string_view text) {
  Names names;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string section;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view body = TrimBlanks(line);
    const size_t close = body.find(']');
    if (body.starts_with('[') && close != std::string_view::npos) {
      section = TrimBlanks(body.substr(1, close - 1));
      names.sections.push_back(section);
      continue;
    }
    const size_t eq = line.find('=');
    if (body.starts_with(';') || eq == std::string_view::npos) continue;
    const std::string key(TrimBlanks(line.substr(0, eq)));
    names.keys.push_back(key);
    names.pairs.emplace_back(section, key);
  }
  return names;
}

// A name to write: one of the file's own (so that writes meet existing lines),
// or one from the input, either with blanks around it now and then.
std::string PickName(uint8_t choice, const std::vector<std::string>& inFile, std::string fresh) {
  std::string name = (choice & 1) && !inFile.empty() ? CString(inFile[(choice >> 2) % inFile.size()])
                                                     : std::move(fresh);
  if (choice & 2) name = " \t" + name + " ";
  return name;
}

// The writer's rules for what it takes: nothing that would read back as
// something else.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
  const auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  if (breaks(section) || breaks(key) || breaks(value)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  if (key.empty() || key.find('=') != std::string_view::npos) return false;
  return !key.starts_with(';') && !key.starts_with('[');
}

// Reads through the file, into a buffer of exactly `cbBuf` bytes, and checks
// the answer against what the text holds.
void CheckRead(const std::optional<std::string>& text, const Pair& asked, int16_t cbBuf) {
  static constexpr const char* kFallback = "fallback";
  // The names as the C strings that a caller can pass.
  const Pair names{std::string(TrimBlanks(CString(asked.first))), std::string(TrimBlanks(CString(asked.second)))};
  const std::unique_ptr<char[]> buf(new char[static_cast<size_t>(cbBuf)]);
  const int16_t n = win16::profile::ReadString(names.first.c_str(), names.second.c_str(), kFallback, buf.get(),
                                               cbBuf, kFile);
  const uint16_t number = win16::profile::ReadInt(names.first.c_str(), names.second.c_str(), -7, kFile);

  std::optional<std::string> held;
  if (text) {
    if (const auto v = FindValue(*text, names.first, names.second)) held = CString(std::string(*v));
  }
  const std::string want = held.value_or(kFallback).substr(0, static_cast<size_t>(cbBuf - 1));
  fuzz::Check(std::memchr(buf.get(), '\0', static_cast<size_t>(cbBuf)) != nullptr, "a read is terminated");
  if (std::string(buf.get()) != want || n != static_cast<int16_t>(want.size())) {
    std::fprintf(stderr, "[%s] %s: read \"%s\" (%d), the text holds \"%s\"\n", fuzz::Escaped(names.first).c_str(),
                 fuzz::Escaped(names.second).c_str(), fuzz::Escaped(buf.get()).c_str(), n,
                 fuzz::Escaped(want).c_str());
    fuzz::Check(false, "a read gives what the text holds, cut to the buffer, and counts it");
  }
  if (!held) fuzz::Check(number == static_cast<uint16_t>(-7), "a missing number reads as the fallback");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SettingsDir& settings = Settings();
  FuzzedDataProvider input(data, size);
  const uint8_t flags = input.ConsumeIntegral<uint8_t>();
  const bool missing = (flags & 1) != 0;  // no file at all
  std::string freshSection = CString(input.ConsumeRandomLengthString(40));
  std::string freshKey = CString(input.ConsumeRandomLengthString(40));
  const std::string value = CString(input.ConsumeRandomLengthString(80));
  // The choices come from the end; the file's bytes are what remains.
  const uint8_t sectionChoice = input.ConsumeIntegral<uint8_t>();
  const uint8_t keyChoice = input.ConsumeIntegral<uint8_t>();
  const auto readSize = input.ConsumeIntegralInRange<int16_t>(1, 128);
  const std::string content = input.ConsumeRemainingBytesAsString();

  const std::string path = settings.File();
  std::optional<std::string> before;
  if (missing) {
    unlink(path.c_str());
  } else {
    Store(path, content);
    before = content;
  }
  const std::string was = before.value_or("");
  const Names old = NamesIn(was);
  const std::string section = PickName(sectionChoice, old.sections, std::move(freshSection));
  const std::string key = PickName(keyChoice, old.keys, std::move(freshKey));

  // Reading: the pair to be written and a few of the file's own.
  CheckRead(before, {std::string(TrimBlanks(section)), std::string(TrimBlanks(key))}, readSize);
  for (size_t i = 0; i < old.pairs.size() && i < kFileReads; ++i) CheckRead(before, old.pairs[i], readSize);

  const bool written = win16::profile::Write(section.c_str(), key.c_str(), value.c_str(), kFile);
  const std::optional<std::string> after = Load(path);
  if (written != Writable(section, key, value)) {
    std::fprintf(stderr, "[%s] %s=%s: %s\n", fuzz::Escaped(section).c_str(), fuzz::Escaped(key).c_str(),
                 fuzz::Escaped(value).c_str(), written ? "written" : "refused");
    fuzz::Check(false, "the writer takes exactly the names and values that read back as written");
  }
  if (!written) {
    fuzz::Check(after == before, "a refused write leaves the file alone");
    return 0;
  }
  fuzz::Check(after.has_value(), "a write leaves a file");

  // The value written reads back, through the file and in the text, with the
  // blanks around it gone as around every value.
  const std::string sec(TrimBlanks(section)), k(TrimBlanks(key));
  const std::string want(TrimBlanks(value));
  char buf[256];
  win16::profile::ReadString(section.c_str(), key.c_str(), "<none>", buf, sizeof buf, kFile);
  if (buf != want) {
    std::fprintf(stderr, "[%s] %s=%s read back as \"%s\"\n", fuzz::Escaped(section).c_str(),
                 fuzz::Escaped(key).c_str(), fuzz::Escaped(value).c_str(), fuzz::Escaped(buf).c_str());
    fuzz::Check(false, "a written value reads back");
  }
  fuzz::Check(FindValue(*after, sec, k) == std::optional<std::string_view>(want), "the text holds the value");

  // Every other section and key that either text names reads as before.
  const Names now = NamesIn(*after);
  std::vector<Pair> pairs = old.pairs;
  pairs.insert(pairs.end(), now.pairs.begin(), now.pairs.end());
  for (const auto* names : {&old, &now}) {
    for (const std::string& s : names->sections) pairs.emplace_back(s, k);
    for (const std::string& other : names->keys) pairs.emplace_back(sec, other);
  }
  std::set<Pair> seen;
  for (const Pair& p : pairs) {
    if (seen.size() >= kMaxPairs) break;
    if (SameName(p.first, sec) && SameName(p.second, k)) continue;
    if (!seen.insert({Folded(p.first), Folded(p.second)}).second) continue;
    const auto then = FindValue(was, p.first, p.second);
    const auto is = FindValue(*after, p.first, p.second);
    if (then != is) {
      std::fprintf(stderr, "writing [%s] %s=%s changed [%s] %s from %s to %s\nbefore: \"%s\"\nafter:  \"%s\"\n",
                   fuzz::Escaped(sec).c_str(), fuzz::Escaped(k).c_str(), fuzz::Escaped(value).c_str(),
                   fuzz::Escaped(p.first).c_str(), fuzz::Escaped(p.second).c_str(),
                   then ? ("\"" + fuzz::Escaped(*then) + "\"").c_str() : "nothing",
                   is ? ("\"" + fuzz::Escaped(*is) + "\"").c_str() : "nothing",
                   fuzz::Escaped(was).c_str(), fuzz::Escaped(*after).c_str());
      fuzz::Check(false, "a write leaves every other key as it was");
    }
  }
  return 0;
}
