// Profile files: reading with defaults and cuts, byte-exact edits, where the
// file lives, tolerance of any content, and safety against kills and against
// concurrent writers.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/settings_dir.h"
#include "platform/win16.h"
#include "tests/table.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A file that cannot be opened reads as an empty string, the same as an empty file. A case that
// must tell the two apart checks fs::exists as well.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates in place, so an existing file keeps its inode and mode. ASSERT_TRUE needs a function
// returning void, and it leaves only this helper: the failure is recorded, but the calling test
// goes on.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Returns 0 when stat fails, which matches none of the modes the tests expect. The mask keeps the
// set-id and sticky bits as well as the nine access bits, and stat follows a link to its target.
mode_t PermissionsOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Names in `dir` that start with `prefix`.
std::vector<std::string> EntriesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // without scanning the rest of the name. An empty prefix matches every name, which lets a
    // caller count all the entries of a directory.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// `text` with its only occurrence of `from` replaced by `to`.
std::string ReplaceOnce(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // EXPECT rather than ASSERT, because a function that returns a string cannot use the fatal form.
  // With no match the text comes back unchanged, after the failure has been noted.
  EXPECT_NE(at, std::string::npos) << "not in fixture: " << from;
  // A second occurrence would make it unclear which bytes a row means, so each fragment in a table
  // has to be long enough to be unique. When `at` is npos, at + 1 wraps to 0 and the search merely
  // finds nothing again.
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "twice in fixture: " << from;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// Reads through the call under test, so a result of "<default>" means that the key was not found.
// The buffer holds 1023 characters and a terminator; a longer value comes back cut, and the "huge
// value" row below counts on that.
std::string ReadString(const char* section, const char* key, const char* file,
                       const char* fallback = "<default>") {
  char buf[1024];
  GetPrivateProfileString(section, key, fallback, buf, sizeof buf, file);
  return buf;
}

// Restores the variables that choose the settings directory.
class EnvironmentGuard {
 public:
  // Runs before SetUp changes anything, since the guard is a member of the fixture. saved_ is
  // filled in the order of kNames, and the destructor pairs the two by index.
  EnvironmentGuard() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      // The text is copied because the pointer from getenv may stop being valid at the next
      // setenv. nullopt records a variable that was not set, which is kept distinct from one set
      // to the empty string.
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // A variable that was absent is removed again rather than set to "", so a later test finds
  // exactly the environment that this one found.
  ~EnvironmentGuard() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  // A copy would put the variables back a second time, at whatever moment it happened to be
  // destroyed.
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  // A variable that a test changes has to be listed here, or its new value leaks into the tests
  // that follow in the same process.
  static constexpr const char* kNames[] = {"MARVISTO_WINDIR", "XDG_CONFIG_HOME", "HOME"};
  std::vector<std::optional<std::string>> saved_;
};

// Each case gets a fresh directory as the settings directory.
class ProfileTest : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name over the six X characters in place, which is why it gets the
  // string's own mutable data. The directory must exist before MARVISTO_WINDIR names it, as the
  // helpers write files there directly.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "marvisto_profile.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("MARVISTO_WINDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // The overload taking an error_code does not throw for file system errors, so a directory that
    // resists removal cannot turn a passed test into a failed one.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  // GoogleTest builds a new fixture object for each test, so this constructor runs ahead of SetUp
  // and the destructor after TearDown. The environment is therefore restored even when a test ends
  // early at a failed ASSERT.
  EnvironmentGuard env_;
  std::string dir_;
};

// A bare name, so the calls look for it in the directory that MARVISTO_WINDIR gives, where
// PathOf(kIni) finds the same file.
constexpr const char* kIni = "control.ini";
constexpr const char* kApp = "ScreenSaver.Marvisto";

// ---- Reading ----------------------------------------------------------------

TEST_F(ProfileTest, MissingFileGivesTheDefaultsAndCreatesNothing) {
  // Two levels are missing, so a read that made even the outer one would be caught by the check
  // for "/not" at the end.
  const std::string sub = dir_ + "/not/yet";
  setenv("MARVISTO_WINDIR", sub.c_str(), 1);

  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 5);
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Current Quote", 0, kIni), 0);
  // The default is reduced to 16 bits just as a value from the file is: -1 comes back as 65535.
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", -1, kIni), 65535);

  char buf[64];
  EXPECT_EQ(GetPrivateProfileString(kApp, "QuoteHost", "http://x.test/q.html", buf, sizeof buf,
                                    kIni),
            20);
  EXPECT_STREQ(buf, "http://x.test/q.html");
  // Overwrites the earlier result, so the empty string expected next can only come from a
  // terminator written by this call. A null default counts as an empty one.
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(GetPrivateProfileString(kApp, "QuoteHost", nullptr, buf, sizeof buf, kIni), 0);
  EXPECT_STREQ(buf, "");

  EXPECT_FALSE(fs::exists(dir_ + "/not")) << "a read must not create the settings directory";
}

TEST_F(ProfileTest, MissingSectionOrKeyGivesTheDefault) {
  WriteBytes(PathOf(kIni), "[ScreenSaver.Marvisto]\nSpeed=9\n[Other]\nHost=h\n");
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 9);
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Host", 5, kIni), 5) << "key of another section";
  EXPECT_EQ(GetPrivateProfileInt("Nowhere", "Speed", 5, kIni), 5);
  EXPECT_EQ(ReadString(kApp, "Host", kIni), "<default>");
  EXPECT_EQ(ReadString("Other", "Host", kIni), "h");
}

// The number is read up to the first character that does not fit, and its low 16 bits are the
// result. Text with no digits gives 0, not the default, because the key itself was found.
TEST_F(ProfileTest, IntegerValuesAreDecimalWrappedTo16Bits) {
  struct Row {
    const char* line;  // the key's line as it stands in the file
    UINT expected;
  };
  // 70000 - 65536 = 4464. 123456789 leaves 52501 when divided by 65536, and its negative gives
  // 65536 - 52501 = 13035. 4294967297 is 2^32 + 1, so even a number too wide for 32 bits must wrap
  // to 1 rather than stick at a maximum.
  const Row rows[] = {
      {"Speed=0", 0},
      {"Speed=5", 5},
      {"Speed=007", 7},
      {"Speed=+7", 7},
      {"Speed=65535", 65535},
      {"Speed=65536", 0},
      {"Speed=70000", 4464},
      {"Speed=123456789", 52501},
      {"Speed=4294967297", 1},
      {"Speed=-1", 65535},
      {"Speed=-32768", 32768},
      {"Speed=-123456789", 13035},
      {"Speed=  12abc", 12},
      {"Speed=\t 3 ; seconds", 3},
      {"Speed=abc", 0},
      {"Speed=", 0},
      {"Speed=-", 0},
      {"Speed=- 5", 0},
      {"Speed=0x10", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    WriteBytes(PathOf(kIni), "[ScreenSaver.Marvisto]\n"s + row.line + "\n");
    // The default 99 is expected by no row, so a key wrongly taken as missing shows up even in the
    // rows that expect 0.
    EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 99, kIni), row.expected);
  }
}

// cbBuf counts the terminator, so a buffer of n bytes yields at most n - 1 characters, and the
// return value is the length after the cut. Defaults are cut in the same way as values from the
// file.
TEST_F(ProfileTest, StringIsTrimmedCutToTheBufferAndCounted) {
  // 300 letters, so the rows can step over the boundary: 301 bytes hold the whole value with its
  // terminator, 300 bytes only 299 letters, and 1 byte nothing but the terminator.
  const std::string longValue = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }();
  WriteBytes(PathOf(kIni), "[ScreenSaver.Marvisto]\nQuoteHost=" + longValue +
                               "\nName = \t padded value \t \n");

  struct Row {
    const char* key;
    const char* fallback;
    INT cbBuf;
    std::string expected;
  };
  const Row rows[] = {
      {"QuoteHost", "", 255, longValue.substr(0, 254)},
      {"QuoteHost", "", 301, longValue},
      {"QuoteHost", "", 300, longValue.substr(0, 299)},
      {"QuoteHost", "", 2, "a"},
      {"QuoteHost", "", 1, ""},
      {"Name", "", 255, "padded value"},
      {"Name", "", 7, "padded"},
      {"Missing", "default text", 255, "default text"},
      {"Missing", "default text", 8, "default"},
      {"Missing", nullptr, 255, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " cbBuf=" + std::to_string(row.cbBuf));
    // Eight bytes more than the call is told about, all 'Z'. The byte at index cbBuf is the first
    // one it must leave alone, and an overrun stays inside the vector where the test can see it.
    std::vector<char> buf(static_cast<size_t>(row.cbBuf) + 8, 'Z');
    const INT n = GetPrivateProfileString(kApp, row.key, row.fallback, buf.data(), row.cbBuf,
                                          kIni);
    EXPECT_EQ(std::string(buf.data()), row.expected);
    EXPECT_EQ(n, static_cast<INT>(row.expected.size()));
    EXPECT_EQ(buf[static_cast<size_t>(row.cbBuf)], 'Z') << "wrote past the buffer";
  }
}

// Two kinds of refusal differ here. A buffer that cannot be used is left untouched, while a null
// section or key with a usable buffer gives the empty string and not the default "d". A null or
// empty file name does give the default.
TEST_F(ProfileTest, UnusableArgumentsGiveNothing) {
  WriteBytes(PathOf(kIni), "[ScreenSaver.Marvisto]\nSpeed=9\n");
  char buf[16];

  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(GetPrivateProfileString(kApp, "Speed", "d", buf, 0, kIni), 0);
  EXPECT_EQ(buf[0], 'Z') << "cbBuf 0 must write nothing";
  EXPECT_EQ(GetPrivateProfileString(kApp, "Speed", "d", buf, -4, kIni), 0);
  EXPECT_EQ(buf[0], 'Z') << "negative cbBuf must write nothing";
  EXPECT_EQ(GetPrivateProfileString(kApp, "Speed", "d", nullptr, 16, kIni), 0);

  // buf still starts with 'Z' from the fill above, so an empty string here proves that the call
  // stored a terminator.
  EXPECT_EQ(GetPrivateProfileString(nullptr, "Speed", "d", buf, sizeof buf, kIni), 0);
  EXPECT_STREQ(buf, "");
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(GetPrivateProfileString(kApp, nullptr, "d", buf, sizeof buf, kIni), 0);
  EXPECT_STREQ(buf, "");

  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 4, nullptr), 4);
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 4, ""), 4);
  EXPECT_EQ(ReadString(kApp, "Speed", nullptr), "<default>");
}

TEST_F(ProfileTest, NamesCompareWithoutRegardToCase) {
  struct Row {
    std::string inFile;  // section and key as the file spells them
    const char* asked;
    bool matches;
  };
  // Folding case by one fixed bit would be wrong. 0xC4 and 0xE4 differ by 0x20 and are a pair, yet
  // 0xD7 and 0xF7 also differ by 0x20 and must stay apart, while 0x8A and 0x9A differ by 0x10 and
  // do match. Some literals are split because a hex escape would otherwise swallow a following 'e'
  // or 'E' as another digit.
  const Row rows[] = {
      {"Speed", "SPEED", true},
      {"Speed", "speed", true},
      {"Speed", "Speedy", false},
      {"Speedy", "Speed", false},
      {"\xC4rger", "\xE4RGER", true},    // Ärger / äRGER
      {"Sp\xEB" "ed", "SP\xCB" "ED", true},  // ë / Ë
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F", true},  // š œ ž ÿ against their capitals
      {"a\xF7", "A\xD7", false},         // ÷ is no letter, × neither
      {"Stra\xDF" "e", "STRASSE", false},  // ß has no capital here
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.inFile + " / " + row.asked);
    // The same spelling serves as section and as key, so a hit needs both comparisons to succeed.
    WriteBytes(PathOf(kIni), "[" + row.inFile + "]\n" + row.inFile + "=hit\n");
    EXPECT_EQ(ReadString(row.asked, row.asked, kIni), row.matches ? "hit" : "<default>");
  }
}

// Any bytes at all: the reader neither crashes nor fails, and finds what a
// reasonable reading of the text holds.
TEST_F(ProfileTest, ToleratesNastyContent) {
  struct Row {
    const char* name;
    std::string content;
    std::optional<std::string> expected;  // the value of [S] k
  };
  // 1 MiB without a line end, far beyond any buffer of fixed size used in these tests. It stands
  // as a meaningless line, as a key and as a value in the rows below.
  const std::string hugeLine(1 << 20, 'x');
  // Only a line feed ends a line, and one CR before it is dropped: "v\r\r\n" leaves "v\r". With
  // lone CRs the text is a single header line, so the key is not seen. The first section that
  // matches is the only one searched, even if the key stands in a later copy. Literals with a NUL
  // inside carry the s suffix, as a plain literal would end at the NUL.
  const Row rows[] = {
      {"empty file", "", std::nullopt},
      {"only NULs", "\0\0\0\0"s, std::nullopt},
      {"no final newline", "[S]\nk=v", "v"},
      {"CRLF", "[S]\r\nk=v\r\n", "v"},
      {"mixed endings", "[S]\r\nj=1\nk=v\r\n", "v"},
      {"blanks everywhere", "  \t[ \tS\t ]  \n \t k \t = \t v w \t \n", "v w"},
      {"lines before any section", "k=outside\n[S]\nk=v\n", "v"},
      {"only before any section", "k=outside\n[T]\n", std::nullopt},
      {"comment lines", "[S]\n;k=commented\n  ; k=also\nk=v\n", "v"},
      {"comment only", "[S]\n;k=v\n", std::nullopt},
      {"lines without equals", "[S]\njust words\nk\nk=v\n", "v"},
      {"empty key name", "[S]\n=v\n \t=w\n", std::nullopt},
      {"empty value", "[S]\nk=\n", ""},
      {"second equals is value", "[S]\nk=a=b\n", "a=b"},
      {"duplicate key: first counts", "[S]\nk=first\nk=second\n", "first"},
      {"duplicate section: first counts", "[S]\nk=first\n[s]\nk=second\n", "first"},
      {"key only in a later duplicate", "[S]\nj=1\n[S]\nk=v\n", std::nullopt},
      {"other section between", "[S]\n[T]\nk=t\n", std::nullopt},
      {"text after the bracket", "[S] trailing junk\nk=v\n", "v"},
      {"unclosed bracket is no section", "[S]\n[T\nk=v\n", "v"},
      {"NUL inside the value", "[S]\nk=ab\0cd\n"s, "ab"},
      {"NUL after the header", "[S]\0junk\nk=v\n"s, "v"},
      {"NUL lines", "\0\n[S]\n\0\0\nk=v\n\0"s, "v"},
      {"lone CRs are no line ends", "[S]\rk=v\r", std::nullopt},
      {"CR before CRLF stays in the value", "[S]\nk=v\r\r\n", "v\r"},
      {"byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "v"},
      {"high bytes", "\x80\xFF\xFE\n[S]\nk=\xE9t\xE9\n", "\xE9t\xE9"},
      {"huge line first", hugeLine + "\n[S]\nk=v\n", "v"},
      {"huge key line", "[S]\n" + hugeLine + "=1\nk=v", "v"},
      {"huge value", "[S]\nk=" + hugeLine, hugeLine.substr(0, 1023)},
      {"newlines only", "\n\n\r\n\n", std::nullopt},
      {"brackets only", "[]\n[[]]\n]]\n[", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(PathOf(kIni), row.content);
    // A row with nullopt expects the fallback, which keeps "key missing" apart from "key there but
    // empty".
    EXPECT_EQ(ReadString("S", "k", kIni), row.expected.value_or("<default>"));
  }
}

// Random bytes built from the characters that matter to the format: reads
// stay inside the buffer, and a write followed by a read gives the value back
// and a removal makes it vanish, whatever the file held.
TEST_F(ProfileTest, RandomContentReadsAndEditsConsistently) {
  // An array of characters and not a string literal, so sizeof gives the exact number of choices
  // with no hidden terminator; the one '\0' in it is meant. Both cases of the letters are there so
  // that names can match by chance in either spelling.
  const char alphabet[] = {'[', ']', '=', ';', '\r', '\n', '\0', ' ', '\t', 'S', 's', 'k', 'K',
                           'x', '\xFF', '\xEF', '\xBB', '\xBF'};
  // A fixed seed gives the same contents on every run of the same build, so a failing round can be
  // repeated.
  std::mt19937 rng(20240611);
  // The distribution includes its upper bound, hence the - 1.
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<size_t> length(0, 200);
  for (int round = 0; round < 400; ++round) {
    std::string content;
    for (size_t n = length(rng); n > 0; --n) content += alphabet[pick(rng)];
    SCOPED_TRACE(::testing::PrintToString(content));
    WriteBytes(PathOf(kIni), content);

    // Small enough that a random value can be cut. The count must then be at most 7 and agree with
    // strlen, so no value may come back with a NUL inside it.
    char buf[8];
    const INT n = GetPrivateProfileString("S", "k", "", buf, sizeof buf, kIni);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, static_cast<INT>(sizeof buf));
    ASSERT_EQ(static_cast<size_t>(n), std::strlen(buf));

    // The order matters: each step starts from what the one before left. The write must win over
    // any "k" already there, the removal must leave no second copy for the read to find, and after
    // the whole section is gone a new write must build it again.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "written", kIni));
    // Asked for in the other case, so the line just written has to be found by a comparison that
    // ignores case.
    ASSERT_EQ(ReadString("s", "K", kIni), "written");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", nullptr, kIni));
    ASSERT_EQ(ReadString("S", "k", kIni), "<default>");
    ASSERT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, kIni));
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "again", kIni));
    ASSERT_EQ(ReadString("S", "k", kIni), "again");
  }
}

TEST_F(ProfileTest, ReadsSeeEveryChangeOfTheFile) {
  ASSERT_TRUE(WritePrivateProfileString(kApp, "Speed", "3", kIni));
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 3);
  // Changes the file without the profile calls, to a text of the same length as before. A copy
  // remembered from the last read, or one checked by size alone, would still answer 3.
  WriteBytes(PathOf(kIni), "[ScreenSaver.Marvisto]\nSpeed=8\n");
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 8);
  ASSERT_TRUE(fs::remove(PathOf(kIni)));
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 5);
}

// ---- Writing ----------------------------------------------------------------

// A hand-edited file: CRLF lines, comments, blanks around names and '=',
// lines that mean nothing, one LF line and no final line end.
const std::string kFixture =
    "; Settings kept by hand\r\n"
    "orphan=before any section\r\n"
    "\r\n"
    "[ScreenSaver.Marvisto]\r\n"
    "Speed = 5\r\n"
    "  Current Quote\t=\t3  \r\n"
    "this line has no equals sign\r\n"
    "; QuoteHost=http://commented.test/\r\n"
    "QuoteHost=http://quotes.test/page.html\r\n"
    "\r\n"
    "[ScreenSaver]\r\n"
    "Password=QWERTY\r\n"
    "\r\n"
    "  [ Other ]  \r\n"
    "\x01\x02 garbage \xFF\r\n"
    "key=value\n"
    "last=no line end";

// Each row names a fragment of the fixture and what it turns into; the expected file is the
// fixture with only that fragment exchanged. Any other byte that changes, such as a line ending
// made uniform, fails the comparison.
TEST_F(ProfileTest, WriteChangesOnlyItsOwnBytes) {
  struct Row {
    const char* section;
    const char* key;
    const char* value;
    std::string from;  // the fixture's bytes that change ...
    std::string to;    // ... and what they become
  };
  // Replacing a value keeps the blanks before it but drops those behind it: "\t=\t3  " becomes
  // "\t=\t12". An edited line keeps its own ending, so "key=value\n" stays LF, while added lines
  // take CR LF from the file's first line. Removing a section takes everything up to the next
  // header, blank and meaningless lines included.
  const Row rows[] = {
      // Existing keys: text up to the value stays, line ending stays.
      {kApp, "Speed", "7", "Speed = 5\r\n", "Speed = 7\r\n"},
      {"screensaver.marvisto", "speed", "7", "Speed = 5\r\n", "Speed = 7\r\n"},
      {"  ScreenSaver.Marvisto ", " SPEED\t", "7", "Speed = 5\r\n", "Speed = 7\r\n"},
      {kApp, "Current Quote", "12", "  Current Quote\t=\t3  \r\n", "  Current Quote\t=\t12\r\n"},
      {kApp, "QuoteHost", "http://new.test/", "QuoteHost=http://quotes.test/page.html\r\n",
       "QuoteHost=http://new.test/\r\n"},
      {kApp, "Speed", "", "Speed = 5\r\n", "Speed = \r\n"},
      {"OTHER", "key", "v2", "key=value\n", "key=v2\n"},
      {"Other", "last", "x", "last=no line end", "last=x"},
      // New keys: after the section's last non-blank line, in the file's line ending.
      {kApp, "PWProtected", "1", "QuoteHost=http://quotes.test/page.html\r\n",
       "QuoteHost=http://quotes.test/page.html\r\nPWProtected=1\r\n"},
      {"ScreenSaver", "Extra", "e", "Password=QWERTY\r\n", "Password=QWERTY\r\nExtra=e\r\n"},
      {"Other", "new", "1", "last=no line end", "last=no line end\r\nnew=1\r\n"},
      // A new section: at the end, after a line end and a blank line.
      {"Fresh", "k", "v", "last=no line end", "last=no line end\r\n\r\n[Fresh]\r\nk=v\r\n"},
      // Removals.
      {"ScreenSaver", "Password", nullptr, "Password=QWERTY\r\n", ""},
      {"screensaver", nullptr, nullptr, "[ScreenSaver]\r\nPassword=QWERTY\r\n\r\n", ""},
      {"Other", nullptr, nullptr,
       "  [ Other ]  \r\n\x01\x02 garbage \xFF\r\nkey=value\nlast=no line end", ""},
      {"Other", "last", nullptr, "key=value\nlast=no line end", "key=value\n"},
  };
  const std::string path = PathOf(kIni);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.section) + " / " + (row.key ? row.key : "(null)") + " = " +
                 (row.value ? row.value : "(null)"));
    WriteBytes(path, kFixture);
    // 0640 differs from the 0600 that a new file gets, so the check below fails if the write gives
    // the file a new file's mode.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString(row.section, row.key, row.value, kIni));
    EXPECT_EQ(ReadBytes(path), ReplaceOnce(kFixture, row.from, row.to));
    EXPECT_EQ(PermissionsOf(path), 0640u) << "the file keeps its mode";
    // Rows that remove a whole section have no key to ask for. For the others the read uses the
    // row's own spelling, padding and case included.
    if (row.key) {
      EXPECT_EQ(ReadString(row.section, row.key, kIni), row.value ? row.value : "<default>");
    }
  }
}

TEST_F(ProfileTest, EditsPlaceNewLinesAndRemoveWhole) {
  struct Row {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    const char* section;
    const char* key;
    const char* value;
    std::optional<std::string> after;
  };
  // With duplicates, a write changes the first copy only, but a removal takes every copy, since
  // one left behind would come into effect. A new section is set off by a blank line: "[A]\na=1"
  // gains one line feed to end its line and one for the blank. An empty file gets no such line.
  // Removing what is not there succeeds and creates no file.
  const Row rows[] = {
      {"new file", std::nullopt, "S", "k", "v", "[S]\nk=v\n"},
      {"empty file", "", "B", "b", "2", "[B]\nb=2\n"},
      {"new key before blank lines", "[A]\na=1\n\n\n[B]\nb=1\n", "A", "x", "2",
       "[A]\na=1\nx=2\n\n\n[B]\nb=1\n"},
      {"new key after a comment", "[A]\n; note\n\n[B]\n", "A", "x", "2",
       "[A]\n; note\nx=2\n\n[B]\n"},
      {"new key in an empty section", "[A]\n[B]\n", "A", "x", "2", "[A]\nx=2\n[B]\n"},
      {"new key after a header without line end", "[A]", "A", "x", "2", "[A]\nx=2\n"},
      {"new key into the first of two sections", "[A]\nj=1\n[A]\nk=2\n", "a", "k", "3",
       "[A]\nj=1\nk=3\n[A]\nk=2\n"},
      {"new section after no line end", "[A]\na=1", "B", "b", "2", "[A]\na=1\n\n[B]\nb=2\n"},
      {"new section after a blank line", "[A]\na=1\n\n", "B", "b", "2",
       "[A]\na=1\n\n[B]\nb=2\n"},
      // A last line that ends in a lone CR keeps it in its value ("1\r"):
      // a bare LF behind it would make the CR part of the line end.
      {"new section after a last line ending in CR", "[A]\na=1\r", "B", "b", "2",
       "[A]\na=1\r\r\n\n[B]\nb=2\n"},
      {"new key after a last line ending in CR", "[A]\na=1\r", "A", "x", "2", "[A]\na=1\r\r\nx=2\n"},
      {"CRLF first line sets the style", "[A]\r\na=1\n", "B", "b", "2",
       "[A]\r\na=1\n\r\n[B]\r\nb=2\r\n"},
      {"LF first line sets the style", "[A]\na=1\r\n", "A", "x", "2", "[A]\na=1\r\nx=2\n"},
      {"first of duplicate keys", "[A]\nk=1\n[A]\nk=2\n", "a", "K", "3", "[A]\nk=3\n[A]\nk=2\n"},
      {"value replaced after '=' and blanks", "[A]\na = old value  \t\n", "A", "a", "new",
       "[A]\na = new\n"},
      {"empty value filled", "[A]\na=\n", "A", "a", "v", "[A]\na=v\n"},
      {"value written as given", "[A]\na=1\n", "A", "a", " =;[x] ", "[A]\na= =;[x] \n"},
      {"remove every copy of a key", "[A]\nk=1\nj=0\nK=2\n", "A", "k", nullptr, "[A]\nj=0\n"},
      {"remove the last line", "[A]\na=1\nk=2", "A", "k", nullptr, "[A]\na=1\n"},
      {"remove a missing key", "[A]\na=1\n", "A", "k", nullptr, "[A]\na=1\n"},
      {"remove every copy of a section", "[A]\nk=1\n[B]\nk=1\n[a]\nk=3\n", "A", nullptr, nullptr,
       "[B]\nk=1\n"},
      {"remove a missing section", "[A]\na=1\n", "B", nullptr, nullptr, "[A]\na=1\n"},
      {"remove a key from no file", std::nullopt, "A", "k", nullptr, std::nullopt},
      {"remove a section from no file", std::nullopt, "A", nullptr, nullptr, std::nullopt},
  };
  const std::string path = PathOf(kIni);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts without a file, so a row whose `before` is nullopt does not see what the
    // last row left. Removing a file that is missing is no error here.
    fs::remove(path);
    if (row.before) WriteBytes(path, *row.before);
    ASSERT_TRUE(WritePrivateProfileString(row.section, row.key, row.value, kIni));
    ASSERT_EQ(fs::exists(path), row.after.has_value());
    if (!row.after) continue;
    EXPECT_EQ(ReadBytes(path), *row.after);
    if (!row.before) {
      EXPECT_EQ(PermissionsOf(path), 0600u) << "a new file is its owner's only";
    }
  }
}

// Every name or value refused here would not read back as it was given. The value "2\n[B]", for
// instance, would end its line and open a new section, and a key starting with ';' would turn into
// a comment.
TEST_F(ProfileTest, RefusedWritesReturnFalseAndLeaveTheFile) {
  const std::string path = PathOf(kIni);
  const std::string before = "[A]\na=1\n";
  fs::create_directory(PathOf("adir"));
  struct Row {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    // Optional because a null pointer and an empty name are separate cases, and both must be
    // refused.
    std::optional<std::string> file;  // nullopt: a null pointer
  };
  const Row rows[] = {
      {"null section", nullptr, "a", "2", kIni},
      {"null file", "A", "a", "2", std::nullopt},
      {"empty file name", "A", "a", "2", ""},
      {"name ending in a slash", "A", "a", "2", dir_ + "/"},
      {"directory of a named path missing", "A", "a", "2", dir_ + "/missing/control.ini"},
      {"target is a directory", "A", "a", "2", "adir"},
      {"empty key", "A", "", "2", kIni},
      {"blank key", "A", " \t", "2", kIni},
      {"key with '='", "A", "a=b", "2", kIni},
      {"key that reads as a comment", "A", ";a", "2", kIni},
      {"key that reads as a section", "A", "[a", "2", kIni},
      {"line feed in the value", "A", "a", "2\n[B]", kIni},
      {"carriage return in the value", "A", "a", "2\r", kIni},
      {"line feed in the key", "A", "a\nb", "2", kIni},
      {"bracket in the section", "A]", "a", "2", kIni},
      {"line feed in the section", "A\nB", "a", "2", kIni},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(path, before);
    const char* file = row.file ? row.file->c_str() : nullptr;
    EXPECT_FALSE(WritePrivateProfileString(row.section, row.key, row.value, file));
    // Checked in the rows that name another file too: a refused write must not fall back to
    // control.ini.
    EXPECT_EQ(ReadBytes(path), before);
  }
  EXPECT_TRUE(fs::is_empty(PathOf("adir")));
  // Missing directories are made only for the settings directory. For a name that carries its own
  // directory the write fails instead.
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

TEST_F(ProfileTest, SettingsDirectoryThatCannotBeMadeFailsTheWrite) {
  // A plain file where a parent directory should be stops mkdir for every user, the superuser
  // included, whom missing permissions would not stop.
  WriteBytes(PathOf("plain"), "not a directory");
  const std::string under = PathOf("plain") + "/sub";
  setenv("MARVISTO_WINDIR", under.c_str(), 1);
  EXPECT_FALSE(WritePrivateProfileString(kApp, "Speed", "7", kIni));
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 5);
  EXPECT_EQ(ReadBytes(PathOf("plain")), "not a directory");
}

// ---- Where the file lives ---------------------------------------------------

TEST_F(ProfileTest, BareNamesLiveInTheSettingsDirectory) {
  struct Row {
    std::optional<std::string> windir;  // nullopt: unset; otherwise below the test's directory
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;      // the directory that receives the file
    std::string firstCreated;  // the outermost directory the write has to make
  };
  // The first variable that is set and not empty decides: MARVISTO_WINDIR is used as it stands,
  // XDG_CONFIG_HOME gets "/marvisto" added, and HOME gets "/.config/marvisto". The directories
  // named here do not exist beforehand, so the write must make the whole chain.
  const Row rows[] = {
      {"win", "xdg", "home", "win", "win"},
      {"deep/er/win", "xdg", "home", "deep/er/win", "deep"},
      {"", "xdg", "home", "xdg/marvisto", "xdg"},
      {std::nullopt, "xdg", "home", "xdg/marvisto", "xdg"},
      {std::nullopt, "", "home", "home/.config/marvisto", "home"},
      {std::nullopt, std::nullopt, "home", "home/.config/marvisto", "home"},
  };
  int index = 0;
  for (const Row& row : rows) {
    // A fresh base for each row, so the directories made by one row cannot satisfy the next.
    const std::string base = dir_ + "/row" + std::to_string(index++);
    SCOPED_TRACE(base + " -> " + row.expected);
    fs::create_directory(base);
    const auto set = [&](const char* name, const std::optional<std::string>& value) {
      if (!value) {
        unsetenv(name);
      } else {
        // The joined string is a temporary that lives until setenv returns, and setenv makes its
        // own copy. An empty value is passed on as "" rather than as the base directory.
        setenv(name, value->empty() ? "" : (base + "/" + *value).c_str(), 1);
      }
    };
    set("MARVISTO_WINDIR", row.windir);
    set("XDG_CONFIG_HOME", row.xdg);
    set("HOME", row.home);

    EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 5);
    EXPECT_TRUE(fs::is_empty(base)) << "a read must not create the directory";

    ASSERT_TRUE(WritePrivateProfileString(kApp, "Speed", "7", kIni));
    EXPECT_EQ(ReadBytes(base + "/" + row.expected + "/control.ini"),
              "[ScreenSaver.Marvisto]\nSpeed=7\n");
    EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 7);
    // Climbs from the directory that received the file to the last one below the base, so each one
    // the write made is checked. For "deep/er/win" these are deep/er/win, deep/er and deep.
    for (fs::path p = base + "/" + row.expected; p.string().size() > base.size();
         p = p.parent_path()) {
      EXPECT_EQ(PermissionsOf(p.string()), 0700u) << p;
    }
    // An empty prefix counts all entries. Exactly one means that the directories of the variables
    // that lost were not created.
    EXPECT_EQ(EntriesStartingWith(base, "").size(), 1u);
    EXPECT_TRUE(fs::exists(base + "/" + row.firstCreated));
  }
}

TEST_F(ProfileTest, WithoutHomeTheUserDatabaseNamesTheHome) {
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  // Copied at once, because getpwuid returns storage that a later call may overwrite, and the
  // function under test may look the user up as well.
  const std::string expected = std::string(pw->pw_dir) + "/.config/marvisto";
  unsetenv("MARVISTO_WINDIR");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  // Only the name is asked for. A write at this point would land in the real home of whoever runs
  // the tests.
  EXPECT_EQ(win16::settings::SettingsDirectory(), expected);
  // An empty HOME counts as no HOME; otherwise the result would be "/.config/marvisto" at the root
  // of the file system.
  setenv("HOME", "", 1);
  EXPECT_EQ(win16::settings::SettingsDirectory(), expected);
  setenv("HOME", "/somewhere/else", 1);
  EXPECT_EQ(win16::settings::SettingsDirectory(), "/somewhere/else/.config/marvisto");
}

TEST_F(ProfileTest, NamesWithADirectoryAreUsedAsGiven) {
  // The settings directory points at a place that does not exist, so its absence at the end shows
  // that a name with a slash never touched it.
  const std::string unused = PathOf("unused");
  setenv("MARVISTO_WINDIR", unused.c_str(), 1);
  const std::string explicitPath = PathOf("elsewhere.ini");
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", explicitPath.c_str()));
  EXPECT_EQ(ReadBytes(explicitPath), "[S]\nk=v\n");
  EXPECT_EQ(ReadString("S", "k", explicitPath.c_str()), "v");
  EXPECT_FALSE(fs::exists(unused));
  EXPECT_EQ(ReadString("S", "k", "elsewhere.ini"), "<default>") << "the bare name is another file";
}

// ---- Safety ------------------------------------------------------------------

// A writer killed at any moment leaves the old file or the new one.
TEST_F(ProfileTest, KilledWriterLeavesTheOldFileOrTheNew) {
  const std::string path = PathOf(kIni);
  // A large file, so that many kills land while the replacement is being written.
  const std::string filler(256 * 1024, 'f');
  // Two values of equal length make two files of equal size, so a mixture of old and new cannot be
  // told by size and the whole text has to be compared. 900 characters also fit the 1024-byte
  // buffer in ReadString.
  const std::string first(900, 'a');
  const std::string second(900, 'b');
  const auto withValue = [&](const std::string& v) {
    return "; kept\r\n[ScreenSaver.Marvisto]\r\nSpeed = 5\r\nCounter=" + v +
           "\r\nQuoteHost=h\r\n\r\n[Filler]\r\nblob=" + filler + "\r\n";
  };
  const std::string oldFile = withValue(first);
  const std::string newFile = withValue(second);
  WriteBytes(path, oldFile);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);

  // A new seed each run spreads the moments of the kills over many runs. The trace prints it,
  // though the timing of the processes still differs from run to run.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<useconds_t> delayUs(0, 5000);
  const std::string temporaryPrefix = ".control.ini.tmp.";
  int killedMidReplace = 0;
  // A thousand kills, or as many as 40 s allow past the first hundred: a
  // sanitized build forks slowly, and a loaded machine more slowly still.
  constexpr int kIterations = 1000, kAtLeast = 100;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  for (int i = 0; i < kIterations && (i < kAtLeast || std::chrono::steady_clock::now() < deadline); ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Writes without end until it is killed, taking turns between the two values so that each
      // write after the first changes the file. The child never leaves this loop, so it never runs
      // the fixture's teardown on the shared directory.
      for (unsigned n = 1;; ++n) {
        WritePrivateProfileString(kApp, "Counter", (n % 2 ? second : first).c_str(), kIni);
      }
    }
    usleep(delayUs(rng));
    kill(child, SIGKILL);
    int status = 0;
    // The child must be reaped before the file is read: only then is it certain that no write is
    // still under way.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died from this kill. One that crashed or exited by itself would
    // otherwise pass as a killed writer.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::string now = ReadBytes(path);
    ASSERT_TRUE(now == oldFile || now == newFile)
        << "iteration " << i << ": a torn file of " << now.size() << " bytes";
    const std::string counter = ReadString(kApp, "Counter", kIni);
    ASSERT_TRUE(counter == first || counter == second) << "iteration " << i;
    ASSERT_EQ(GetPrivateProfileInt(kApp, "Speed", 0, kIni), 5);
    // Counts the rounds after which a temporary file was left over, a sign that the kill came
    // during a replacement. The number is only recorded and not checked, because it depends on the
    // timing.
    if (!EntriesStartingWith(dir_, temporaryPrefix).empty()) ++killedMidReplace;
  }
  ::testing::Test::RecordProperty("kills_during_a_replace", killedMidReplace);

  // The next write clears what killed writers left behind.
  ASSERT_TRUE(WritePrivateProfileString(kApp, "Counter", "done", kIni));
  EXPECT_EQ(ReadBytes(path), withValue("done"));
  EXPECT_TRUE(EntriesStartingWith(dir_, temporaryPrefix).empty());
  EXPECT_EQ(PermissionsOf(path), 0600u);
}

// Two processes writing different keys at once lose neither, and readers
// without a lock see a whole file all along.
TEST_F(ProfileTest, ConcurrentWritersLoseNeitherKey) {
  const std::string path = PathOf(kIni);
  WriteBytes(path, "[ScreenSaver.Marvisto]\nSpeed=5\n\n[Keep]\nx=1\n");
  // The pipe serves as a starting gate. Nothing is ever written to it: a child's read returns 0
  // once every copy of the write end is closed, and that releases both children together.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  constexpr int kWrites = 150;
  // The child's exit code: 1 when its own last write was lost, 2 when a write failed.
  const auto writer = [&](const char* key) {
    // The child inherited its own copy of the write end. While that stays open its read would
    // never see the end of the pipe, and the child would wait for itself.
    close(gate[1]);
    char c;
    while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
    }
    for (int i = 1; i <= kWrites; ++i) {
      // Only this process writes this key, so before write i the file must hold i - 1. The first
      // round passes because the missing key gives the default 0. Any other number means that the
      // other writer put back a file it had read too early.
      if (GetPrivateProfileInt(kApp, key, 0, kIni) != i - 1) return 1;
      if (!WritePrivateProfileString(kApp, key, std::to_string(i).c_str(), kIni)) return 2;
    }
    return 0;
  };
  const char* keys[] = {"Left", "Right"};
  std::vector<pid_t> children;
  for (const char* key : keys) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit skips the destructors, the exit handlers and the flushing of copied output buffers,
    // all of which belong to the parent.
    if (child == 0) _exit(writer(key));
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);  // both start now

  // -1 marks a child that has not been collected yet, so that none is waited for twice.
  std::vector<int> statuses(children.size(), -1);
  for (size_t running = children.size(); running > 0;) {
    // Neither child writes these two keys, so a wrong answer would mean that the read met a file
    // that was incomplete for a moment.
    ASSERT_EQ(GetPrivateProfileInt(kApp, "Speed", 0, kIni), 5);
    ASSERT_EQ(GetPrivateProfileInt("Keep", "x", 0, kIni), 1);
    for (size_t k = 0; k < children.size(); ++k) {
      if (statuses[k] != -1) continue;
      int status = 0;
      // WNOHANG returns at once while the child still runs, which keeps the reads above going for
      // as long as there are writers.
      if (waitpid(children[k], &status, WNOHANG) == children[k]) {
        statuses[k] = status;
        --running;
      }
    }
  }
  for (size_t k = 0; k < children.size(); ++k) {
    SCOPED_TRACE(keys[k]);
    ASSERT_TRUE(WIFEXITED(statuses[k]));
    EXPECT_EQ(WEXITSTATUS(statuses[k]), 0);
    EXPECT_EQ(GetPrivateProfileInt(kApp, keys[k], 0, kIni), kWrites);
  }
  const std::string now = ReadBytes(path);
  // Whichever child writes first gets its line first, so both orders are right. New lines go in
  // before the blank line, and [Keep] stays as it was.
  EXPECT_TRUE(now == "[ScreenSaver.Marvisto]\nSpeed=5\nLeft=150\nRight=150\n\n[Keep]\nx=1\n" ||
              now == "[ScreenSaver.Marvisto]\nSpeed=5\nRight=150\nLeft=150\n\n[Keep]\nx=1\n")
      << now;
}

// ---- Files too large to be settings -----------------------------------------

// A file past the read limit (16 MiB) is read as far as the limit; what lies
// beyond it is not seen, and the file is never written, so nothing of it is
// lost by a write made from its first part.
TEST_F(ProfileTest, AFileTooLargeIsReadAsFarAsTheLimitAndNotWritten) {
  constexpr size_t kLimit = 16 * 1024 * 1024;
  const std::string head = "[ScreenSaver.Marvisto]\nSpeed=7\n";
  // The filler alone is as long as the limit, so with the head in front of it the whole tail lies
  // beyond what is read.
  const std::string filler(kLimit, '\n');
  const std::string tail = "[ScreenSaver.Marvisto]\nPWProtected=1\n[Late]\nk=v\n";
  const std::string path = PathOf(kIni);
  WriteBytes(path, head + filler + tail);
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Speed", 5, kIni), 7);
  EXPECT_EQ(GetPrivateProfileInt(kApp, "PWProtected", 0, kIni), 0) << "beyond the limit";
  EXPECT_EQ(ReadString("Late", "k", kIni), "<default>") << "beyond the limit";
  EXPECT_FALSE(WritePrivateProfileString(kApp, "Speed", "9", kIni));
  // Removing a section that the read part does not show would count as a success in a smaller
  // file. Here it must fail, since the section does exist further on.
  EXPECT_FALSE(WritePrivateProfileString("Late", nullptr, nullptr, kIni));
  EXPECT_EQ(ReadBytes(path), head + filler + tail);

  // Up to the limit itself the file is read and written whole.
  const std::string whole = head + std::string(kLimit - head.size() - 8, '\n') + "[L]\nk=v\n";
  // The last section takes 8 bytes, the number subtracted for the filler, so the file ends exactly
  // at the limit. Replacing "v" with "w" keeps that size.
  ASSERT_EQ(whole.size(), kLimit);
  WriteBytes(path, whole);
  EXPECT_EQ(ReadString("L", "k", kIni), "v");
  EXPECT_TRUE(WritePrivateProfileString("L", "k", "w", kIni));
  EXPECT_EQ(ReadString("L", "k", kIni), "w");
}

// ---- What the file was ------------------------------------------------------

// A settings file that is a link: the write goes to the link's target, in the
// target's folder, and the link stays as it was.
struct LinkRow {
  const char* name;
  // The order counts only for reading the row: symlink does not need its target to exist. A
  // relative name is resolved from the folder that holds the link.
  std::vector<std::pair<std::string, std::string>> links;  // link -> what it names, in order made
  std::string target;                                       // the file that must receive the write
  bool targetExists;
};

// The temporary directory's name is not known when this table is built, so '@' stands in its place
// until the test runs.
const LinkRow kLinks[] = {
    {"a relative link into another folder", {{"control.ini", "real/settings.ini"}}, "real/settings.ini", true},
    {"an absolute link", {{"control.ini", "@/real/settings.ini"}}, "real/settings.ini", true},
    {"a link to a link", {{"middle.ini", "real/settings.ini"}, {"control.ini", "middle.ini"}},
     "real/settings.ini", true},
    {"a link whose target is missing", {{"control.ini", "real/new.ini"}}, "real/new.ini", false},
};

// ProfileTest brings the temporary directory and the environment, and the second base supplies
// GetParam without deriving from ::testing::Test again.
class ProfileLink : public ProfileTest, public ::testing::WithParamInterface<LinkRow> {};

TEST_P(ProfileLink, WriteGoesToTheTargetAndKeepsTheLink) {
  const LinkRow& row = GetParam();
  fs::create_directory(PathOf("real"));
  const std::string before = "; mine\n[ScreenSaver.Marvisto]\nSpeed=5\n";
  if (row.targetExists) WriteBytes(PathOf(row.target), before);
  // Needs a name that is not empty, since it looks at the first character. "@/real/settings.ini"
  // becomes dir_ followed by "/real/settings.ini"; a relative name goes through as it is.
  const auto named = [&](const std::string& what) {
    return what.front() == '@' ? dir_ + what.substr(1) : what;  // '@': absolute, below the test's folder
  };
  for (const auto& [link, what] : row.links) ASSERT_EQ(symlink(named(what).c_str(), PathOf(link).c_str()), 0);

  ASSERT_TRUE(WritePrivateProfileString(kApp, "Current Quote", "3", kIni));

  // Renaming a new file over control.ini would leave a plain file in place of the link. Checking
  // the stored text as well shows that the link was not made anew with another spelling.
  for (const auto& [link, what] : row.links) {
    EXPECT_TRUE(fs::is_symlink(PathOf(link))) << link << " was replaced";
    EXPECT_EQ(fs::read_symlink(PathOf(link)).string(), named(what)) << link;
  }
  // An existing target gains one line and keeps its comment; a missing one is created with a
  // section header of its own.
  const std::string expected = row.targetExists ? before + "Current Quote=3\n"
                                                : "[ScreenSaver.Marvisto]\nCurrent Quote=3\n";
  EXPECT_EQ(ReadBytes(PathOf(row.target)), expected);
  EXPECT_EQ(GetPrivateProfileInt(kApp, "Current Quote", 0, kIni), 3);
  EXPECT_TRUE(EntriesStartingWith(dir_, ".control.ini.tmp.").empty());
  EXPECT_TRUE(EntriesStartingWith(PathOf("real"), ".").size() <= 1u) << "only the writers' lock may stay";
}

INSTANTIATE_TEST_SUITE_P(Links, ProfileLink, ::testing::ValuesIn(kLinks), ByName());

TEST_F(ProfileTest, LinksThatGoRoundFailTheWrite) {
  // Each link names the other, so following them never reaches a file. The write has to give up
  // and must not replace either link to get out of the circle.
  ASSERT_EQ(symlink("other.ini", PathOf(kIni).c_str()), 0);
  ASSERT_EQ(symlink("control.ini", PathOf("other.ini").c_str()), 0);
  EXPECT_FALSE(WritePrivateProfileString(kApp, "Speed", "7", kIni));
  EXPECT_TRUE(fs::is_symlink(PathOf(kIni)));
  EXPECT_TRUE(fs::is_symlink(PathOf("other.ini")));
}

// The file keeps its mode; one that grants nobody the right to write is not
// written, and the write says it failed.
struct ModeRow {
  const char* name;
  mode_t mode;
  bool written;
};

const ModeRow kModes[] = {
    {"read-only for all", 0444, false},
    {"read-only for its owner", 0400, false},
    {"read and write for its owner", 0600, true},
    {"shared with the group", 0664, true},
    {"read by all, written by its owner", 0644, true},
};

class ProfileMode : public ProfileTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(ProfileMode, IsKeptAndAReadOnlyFileIsNotWritten) {
  const ModeRow& row = GetParam();
  const std::string path = PathOf(kIni);
  const std::string before = "[ScreenSaver.Marvisto]\nSpeed=5\n";
  WriteBytes(path, before);
  ASSERT_EQ(chmod(path.c_str(), row.mode), 0);
  // The mode bits decide, whoever runs the test: the superuser could open a 0444 file for writing,
  // and any user may rename a new file over one in a folder of their own. Both ways would succeed,
  // so the write has to look at the mode itself.
  EXPECT_EQ(WritePrivateProfileString(kApp, "Speed", "7", kIni), row.written ? TRUE : FALSE);
  EXPECT_EQ(ReadBytes(path), row.written ? "[ScreenSaver.Marvisto]\nSpeed=7\n" : before);
  // Holds for refused writes as well: the file must not be made writable for the attempt and left
  // that way.
  EXPECT_EQ(PermissionsOf(path), row.mode);
  EXPECT_TRUE(EntriesStartingWith(dir_, ".control.ini.tmp.").empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, ProfileMode, ::testing::ValuesIn(kModes), ByName());

// The superuser writing another user's settings (a session run as root over
// the user's folder) leaves them the user's: owner, group and mode as before.
TEST_F(ProfileTest, OwnerAndGroupAreKeptWhenTheSuperuserWrites) {
  // Only a privileged process may give a file to another user, so the case is skipped for anyone
  // else.
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to give a file to another user";
  const std::string path = PathOf(kIni);
  WriteBytes(path, "[ScreenSaver.Marvisto]\nSpeed=5\n");
  constexpr uid_t kUser = 65534;  // any number but root's
  constexpr gid_t kGroup = 65533;
  // A file newly created by the superuser belongs to the superuser. Keeping these two numbers
  // therefore takes a deliberate step in a write that puts a new file in the old one's place.
  ASSERT_EQ(chown(path.c_str(), kUser, kGroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WritePrivateProfileString(kApp, "Speed", "7", kIni));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_EQ(st.st_gid, kGroup);
  // With 0600 and the wrong owner the user could no longer read their own settings, so owner and
  // mode are checked together.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadBytes(path), "[ScreenSaver.Marvisto]\nSpeed=7\n");
}

}  // namespace
