// The program's compiled resources: LoadString over the string table, the
// dialog templates and the icon, and the look-ups under them.
#include "platform/kernel/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "tools/rc/lexer.h"
#include "tools/rc/parser.h"

namespace {

// Checks the program's compiled resources against expectations written out by hand: a table of
// strings, a table of dialog templates, and the icon file in the source tree. Strings are tested
// through LoadString into guarded buffers, and the look-ups under it, FindString, FindDialog and
// FindIcon, run both on the compiled tables and on small tables built inside the tests. The id
// header is parsed while the tests run and compared with the string table in both directions.
// Header and icon are located from __FILE__, so the source tree has to be reachable at the path
// the compiler recorded.
constexpr char kSentinel = '#';
constexpr win16::HINSTANCE kInstance = 1;

// One expected string. Its text has to be shorter than size, because the load into a buffer of
// that size is expected to bring the whole text and its terminator.
struct ProgramString {
  win16::UINT id;
  const char* text;
  win16::INT size;  // the buffer the saver loads it into
};

// The number of rows is compared with the compiled string table, so a string added to the
// resources needs a row here too. The tightest fits are 1001 and 1009: 11 characters and a
// terminator in 13 bytes.
constexpr ProgramString kProgramStrings[] = {
    {1000, "PWProtected", 22},
    {1001, "control.ini", 13},
    {1002, "ScreenSaver", 22},
    {1003, "Password", 16},
    {1004, "The values for New Password and Retype New Password do not match.\n\nTry again.", 255},
    {1005, "Change Password", 30},
    {1006,
     "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try "
     "again.",
     255},
    {1007, "ScreenSaver.Marvisto", 40},
    {1008,
     "Not enough memory to start Help.\n\nQuit one or more applications to increase available "
     "memory, and then try again.",
     255},
    {1009, "control.hlp", 13},
};

// A buffer of `size` bytes followed by guard bytes, all preset to a sentinel.
struct GuardedBuffer {
  // Parentheses matter for bytes_: they pick the count-and-value constructor, where braces would
  // ask for a list of characters. A size of 0 leaves 16 guard bytes and no usable part, yet data()
  // still points at real storage.
  explicit GuardedBuffer(size_t size) : size_(size), bytes_(size + 16, kSentinel) {}
  char* data() { return bytes_.data(); }
  // Needs a NUL somewhere in the bytes, since the sentinel fill has none; call it only after a
  // load that is expected to terminate its text.
  std::string text() const { return std::string(bytes_.data()); }
  // Looks only behind the usable part, so it notices an overrun that lands in the 16 guard bytes
  // and says nothing about the bytes before them.
  bool GuardIntact() const {
    for (size_t i = size_; i < bytes_.size(); ++i) {
      if (bytes_[i] != kSentinel) return false;
    }
    return true;
  }
  // Stricter than GuardIntact: the usable part must still hold the sentinel too, so even a lone
  // terminator counts as a write.
  bool Untouched() const {
    for (char c : bytes_) {
      if (c != kSentinel) return false;
    }
    return true;
  }

 private:
  size_t size_;
  std::vector<char> bytes_;
};

TEST(LoadString, EveryProgramStringArrivesWholeInItsOwnBuffer) {
  for (const ProgramString& row : kProgramStrings) {
    SCOPED_TRACE(row.id);
    GuardedBuffer buf(static_cast<size_t>(row.size));
    const win16::INT n = win16::LoadString(kInstance, row.id, buf.data(), row.size);
    EXPECT_EQ(buf.text(), row.text);
    // The returned count leaves out the terminator: 11 for "PWProtected".
    EXPECT_EQ(n, static_cast<win16::INT>(std::strlen(row.text)));
    EXPECT_TRUE(buf.GuardIntact());
  }
}

// A buffer of n bytes takes at most n - 1 characters, and the result counts what was copied, not
// the full length. Size 5 gives "Scre" and 4; size 20 loses the final "o"; 21 is the first size
// that holds all 20 characters; size 1 has room for the terminator alone and gives 0.
TEST(LoadString, CutsToOneLessThanTheBufferAndTerminates) {
  const std::string full = "ScreenSaver.Marvisto";  // string 1007, 20 bytes
  struct Row {
    win16::INT size;
    const char* expected;
  };
  const Row rows[] = {
      {1, ""},
      {2, "S"},
      {5, "Scre"},
      {20, "ScreenSaver.Marvist"},
      {21, "ScreenSaver.Marvisto"},
      {40, "ScreenSaver.Marvisto"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    GuardedBuffer buf(static_cast<size_t>(row.size));
    const win16::INT n = win16::LoadString(kInstance, 1007, buf.data(), row.size);
    EXPECT_EQ(buf.text(), row.expected);
    EXPECT_EQ(n, static_cast<win16::INT>(std::strlen(row.expected)));
    EXPECT_TRUE(buf.GuardIntact()) << "wrote past the buffer";
  }
}

// Zero comes back in three cases with different effects on the buffer: an unknown id writes just a
// terminator, a size of zero or less writes nothing, and a null buffer is accepted even with a
// valid id and size.
TEST(LoadString, NothingToCopyGivesZero) {
  // 999 and 1010 lie directly outside the table's first and last ids, where a search that is off
  // by one at either end would show.
  for (const win16::UINT id : {0u, 1u, 999u, 1010u, 2000u, 65535u}) {
    SCOPED_TRACE(id);
    GuardedBuffer buf(16);
    EXPECT_EQ(win16::LoadString(kInstance, id, buf.data(), 16), 0);
    EXPECT_EQ(buf.data()[0], '\0') << "a missing string leaves the buffer empty";
    EXPECT_EQ(buf.data()[1], kSentinel);
  }
  // -32768 is the lowest 16-bit value: taking one from it in 16 bits wraps to 32767, so a size
  // reduced before its sign is checked would look like a huge buffer.
  for (const win16::INT size : {0, -1, -32768}) {
    SCOPED_TRACE(size);
    // With no usable bytes the whole buffer is guard, so a write at the very first position is
    // already caught.
    GuardedBuffer buf(0);
    EXPECT_EQ(win16::LoadString(kInstance, 1000, buf.data(), size), 0);
    EXPECT_TRUE(buf.Untouched());
  }
  EXPECT_EQ(win16::LoadString(kInstance, 1000, nullptr, 22), 0);
}

TEST(LoadString, AnyInstanceNamesTheOneModule) {
  for (const win16::HINSTANCE instance : {0, 1, 7, 0xFFFF}) {
    SCOPED_TRACE(instance);
    std::array<char, 16> buf{};
    EXPECT_EQ(win16::LoadString(instance, 1003, buf.data(), 16), 8);
    EXPECT_STREQ(buf.data(), "Password");
  }
}

TEST(ModuleResources, StringTableIsSortedAndCounted) {
  const win16::res::ResourceTables& tables = win16::res::kModuleResources;
  ASSERT_EQ(tables.string_count, std::size(kProgramStrings));
  for (size_t i = 0; i < tables.string_count; ++i) {
    const win16::res::StringResource& s = tables.strings[i];
    SCOPED_TRACE(s.id);
    // The comparison is strict, so it rules out duplicate ids as well as wrong order; a bisecting
    // look-up depends on both.
    if (i > 0) {
      EXPECT_LT(tables.strings[i - 1].id, s.id);
    }
    EXPECT_EQ(s.length, std::strlen(s.text));
    // Comparing addresses shows that the look-up returns the table's own entry, not another one
    // with equal contents.
    EXPECT_EQ(win16::res::FindString(s.id), &s);
  }
}

// ---- The header of ids --------------------------------------------------------

namespace fs = std::filesystem;

// The names of resources/marvisto_ids.h, read as the resource compiler reads
// them when the script includes the header.
std::vector<win16::rc::NameEntry> HeaderNames() {
  // The three parent_path calls strip the file name, then "unit", then "tests", which leaves the
  // root of the source tree. Moving this test to another depth breaks the path.
  const fs::path header =
      fs::path(__FILE__).parent_path().parent_path().parent_path() / "resources/marvisto_ids.h";
  std::ifstream in(header, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Reading through rdbuf leaves the state of the file stream alone, so good() still reports
  // whether the open succeeded. The check does not stop the function: after a failure an empty
  // text is parsed.
  EXPECT_TRUE(in.good()) << "cannot read " << header;
  try {
    return win16::rc::Parse(text.str()).names;
  } catch (const win16::rc::Error& e) {
    // A syntax error in the header becomes a test failure that names the header's line, and the
    // caller goes on with an empty list.
    ADD_FAILURE() << header.string() << ":" << e.line() << ": " << e.what();
    return {};
  }
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test: a
// name with "IDS_" further in is refused.
bool IsStringName(const std::string& name) { return name.rfind("IDS_", 0) == 0; }

// The program loads its strings by the IDS_ names of the header: a string
// that the script lost, or whose id drifted from the header's, would load as
// an empty text (a settings key of "", a protection switch never found).
TEST(ResourceIds, EveryStringTheProgramLoadsIsInTheCompiledTable) {
  // Guards against a hollow pass: if the header could not be read or names no string, the loop
  // would check nothing.
  bool anyString = false;
  for (const win16::rc::NameEntry& n : HeaderNames()) {
    if (!IsStringName(n.name)) continue;
    anyString = true;
    SCOPED_TRACE(n.name + " = " + std::to_string(n.value));
    const win16::res::StringResource* s = win16::res::FindString(static_cast<uint16_t>(n.value));
    // Has to be an ASSERT, because the entry is dereferenced next; the test therefore stops at the
    // first missing string.
    ASSERT_NE(s, nullptr) << "no string " << n.value << " in the compiled table";
    EXPECT_GT(s->length, 0u);
    std::array<char, 256> buf{};
    EXPECT_GT(win16::LoadString(kInstance, static_cast<win16::UINT>(n.value), buf.data(), buf.size()), 0);
  }
  EXPECT_TRUE(anyString) << "the header names no IDS_ string";
}

// And the other way: the table holds no string the header does not name.
TEST(ResourceIds, EveryCompiledStringHasItsNameInTheHeader) {
  std::vector<uint32_t> named;
  for (const win16::rc::NameEntry& n : HeaderNames()) {
    if (IsStringName(n.name)) named.push_back(n.value);
  }
  const win16::res::ResourceTables& tables = win16::res::kModuleResources;
  for (size_t i = 0; i < tables.string_count; ++i) {
    SCOPED_TRACE(tables.strings[i].id);
    EXPECT_NE(std::find(named.begin(), named.end(), tables.strings[i].id), named.end())
        << "string " << tables.strings[i].id << " has no IDS_ name";
  }
}

// Uses the overload that takes a table, so the search is tested apart from the program's own ids.
// The entries include both ends of the 16-bit range, and the absent ids sit beside present ones: 4
// before 5, 7 after 6, 99 and 101 around 100.
TEST(FindString, BisectsAnySortedTable) {
  using win16::res::StringResource;
  const StringResource strings[] = {
      {0, 4, "zero"}, {5, 4, "five"}, {6, 3, "six"}, {100, 7, "hundred"}, {65535, 3, "top"},
  };
  const win16::res::ResourceTables tables{.strings = strings,
                                          .string_count = std::size(strings),
                                          .dialogs = nullptr,
                                          .dialog_count = 0,
                                          .icons = nullptr,
                                          .icon_count = 0};
  for (const StringResource& s : strings) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(win16::res::FindString(tables, s.id), &s);
  }
  for (const uint16_t absent : {1, 4, 7, 99, 101, 65534}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(win16::res::FindString(tables, absent), nullptr);
  }
  // All counts are zero and all pointers null here, so the look-up must give up before it reads an
  // entry.
  const win16::res::ResourceTables empty{};
  EXPECT_EQ(win16::res::FindString(empty, 0), nullptr);
  EXPECT_EQ(win16::res::FindString(empty, 65535), nullptr);
}

// ---- Dialog templates ---------------------------------------------------------

using namespace win16;  // style names

// Common to every control in the expected templates; the constants below add the class's own style
// and the grouping or tab bits.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// The prompt, the notice and the change dialog: a pop-up with caption, system
// menu and modal frame, not visible at creation, in a font of their own.
constexpr uint32_t kHiddenModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Their kinds of control.
constexpr uint32_t kLabel = kChild | SS_LEFT | WS_GROUP;  // left-aligned, starts a group
constexpr uint32_t kPasswordEdit = kChild | WS_BORDER | WS_TABSTOP | ES_PASSWORD;
constexpr uint32_t kDefaultButton = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP;
// BS_PUSHBUTTON is zero in Windows, so this differs from kDefaultButton by the BS_DEFPUSHBUTTON
// bit alone.
constexpr uint32_t kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kStaticIcon = kChild | SS_ICON;

struct Item {
  // Ids have meaning only within one template: 101 is an edit field in 2003 and a label in 2000.
  // Even there 0 and -1 may repeat, as both do in 2003, so controls are compared by position and
  // not by id.
  int id;
  const char* class_name;
  const char* text;
  uint32_t style;
  int x, y, cx, cy;
};

struct Template {
  uint16_t id;
  uint32_t style;
  int x, y, cx, cy;
  const char* caption;
  const char* font;
  int point_size;
  std::vector<Item> items;  // in template order
};

// Rows need not follow id order, since each is looked up by its id, but there must be one for
// every compiled dialog: the count is compared too. The order of items inside a row does matter,
// because the dialog manager takes the tab order from it.
const Template kTemplates[] = {
    {2003,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     34,
     32,
     190,
     114,
     "Marvisto",
     "Helv",
     8,
     {
         {0, "STATIC", "&Move Time Delay:", kChild | SS_LEFT, 7, 7, 61, 8},
         {101, "EDIT", "", kChild | WS_BORDER | WS_TABSTOP | ES_LEFT, 74, 4, 17, 12},
         {0, "STATIC", "sec", kChild | SS_LEFT, 93, 7, 12, 10},
         {1, "BUTTON", "OK", kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 116, 6, 67, 16},
         {2, "BUTTON", "Cancel", kChild | BS_PUSHBUTTON | WS_TABSTOP, 116, 25, 67, 16},
         {-1, "BUTTON", "Password Options", kChild | BS_GROUPBOX, 4, 81, 179, 30},
         {109, "BUTTON", "&Set Password...", kChild | BS_PUSHBUTTON | WS_TABSTOP, 109, 90, 66, 16},
         {108, "BUTTON", "&Password Protected", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 9, 95, 78,
          10},
         {1003, "EDIT", "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 3, 55, 180, 17},
         {-1, "STATIC", "Quote Host Server", kChild | SS_LEFT | WS_GROUP, 6, 42, 77, 11},
     }},
    {2001,
     kHiddenModal,
     250,
     175,
     170,
     96,
     "<name of screensaver>",
     "MS Sans Serif",
     8,
     {
         {-1, "STATIC",
          "The screen saver you are using is password protected.  You must type in the screen "
          "saver password to turn off the screen saver.",
          kLabel, 31, 3, 140, 40},
         {103, "STATIC", "Password:", kLabel, 31, 45, 40, 14},
         {107, "EDIT", "", kPasswordEdit, 71, 45, 80, 14},
         {1, "BUTTON", "OK", kDefaultButton, 31, 66, 40, 14},
         {2, "BUTTON", "Cancel", kButton, 111, 66, 40, 14},
         {108, "STATIC", "", kStaticIcon, 3, 3, 32, 32},
     }},
    {2002,
     kHiddenModal,
     8,
     16,
     174,
     79,
     "<name of screen saver>",
     "MS Sans Serif",
     8,
     {
         {108, "STATIC", "", kStaticIcon, 3, 3, 0, 0},
         {-1, "STATIC", "Incorrect password;\n\nCheck your screen saver password and try again.",
          kLabel, 40, 3, 130, 40},
         {1, "BUTTON", "OK", kDefaultButton, 70, 50, 40, 14},
     }},
    {2000,
     kHiddenModal,
     8,
     16,
     174,
     79,
     "Change Password",
     "MS Sans Serif",
     8,
     {
         {100, "STATIC", "&Old Password:", kLabel, 4, 3, 80, 14},
         {104, "EDIT", "", kPasswordEdit, 84, 3, 80, 14},
         {101, "STATIC", "&New Password:", kLabel, 4, 21, 80, 14},
         {105, "EDIT", "", kPasswordEdit, 84, 21, 80, 14},
         {102, "STATIC", "&Retype New Password:", kLabel, 4, 39, 80, 14},
         {106, "EDIT", "", kPasswordEdit, 84, 39, 80, 14},
         {1, "BUTTON", "OK", kDefaultButton, 4, 59, 40, 14},
         {109, "BUTTON", "&Help", kButton, 64, 59, 40, 14},
         {2, "BUTTON", "Cancel", kButton, 124, 59, 40, 14},
     }},
};

TEST(FindDialog, EachTemplateHasItsControlsInTemplateOrder) {
  for (const Template& want : kTemplates) {
    SCOPED_TRACE(want.id);
    const res::DialogResource* got = res::FindDialog(want.id);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->id, want.id);
    // The exclusive or prints just the bits that disagree: a template that lost WS_VISIBLE shows
    // 10000000.
    EXPECT_EQ(got->style, want.style) << std::hex << (got->style ^ want.style) << " differ";
    EXPECT_EQ(got->exStyle, 0u);
    EXPECT_EQ(got->x, want.x);
    EXPECT_EQ(got->y, want.y);
    EXPECT_EQ(got->cx, want.cx);
    EXPECT_EQ(got->cy, want.cy);
    EXPECT_STREQ(got->caption, want.caption);
    EXPECT_STREQ(got->fontName, want.font);
    EXPECT_EQ(got->pointSize, want.point_size);
    // Count and pointer are asserted before the loop, which indexes the compiled items by the
    // expected number of controls.
    ASSERT_EQ(got->itemCount, want.items.size());
    ASSERT_NE(got->items, nullptr);
    for (size_t i = 0; i < want.items.size(); ++i) {
      const Item& w = want.items[i];
      const res::DialogItem& g = got->items[i];
      SCOPED_TRACE("control " + std::to_string(i + 1) + " (" + w.text + ")");
      EXPECT_EQ(g.id, w.id);
      EXPECT_STREQ(g.className, w.class_name);
      EXPECT_STREQ(g.text, w.text);
      EXPECT_EQ(g.style, w.style) << std::hex << (g.style ^ w.style) << " differ";
      EXPECT_EQ(g.x, w.x);
      EXPECT_EQ(g.y, w.y);
      EXPECT_EQ(g.cx, w.cx);
      EXPECT_EQ(g.cy, w.cy);
    }
  }
}

TEST(ModuleResources, DialogAndIconTablesAreSortedAndCounted) {
  const res::ResourceTables& tables = res::kModuleResources;
  ASSERT_EQ(tables.dialog_count, std::size(kTemplates));
  for (size_t i = 0; i < tables.dialog_count; ++i) {
    SCOPED_TRACE(tables.dialogs[i].id);
    if (i > 0) {
      EXPECT_LT(tables.dialogs[i - 1].id, tables.dialogs[i].id);
    }
    EXPECT_EQ(res::FindDialog(tables.dialogs[i].id), &tables.dialogs[i]);
  }
  ASSERT_EQ(tables.icon_count, 1u);
  EXPECT_EQ(res::FindIcon(100), &tables.icons[0]);
}

TEST(FindDialogAndIcon, MissingIdsGiveNull) {
  // 1999 and 2004 border the dialog ids 2000 to 2003. 100 belongs to the icon and 1000 to a
  // string, so this also shows that each kind of resource has ids of its own.
  for (const uint16_t id : {0, 1, 100, 1000, 1999, 2004, 2100, 65535}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(res::FindDialog(id), nullptr);
  }
  for (const uint16_t id : {0, 1, 99, 101, 2000, 65535}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(res::FindIcon(id), nullptr);
  }
}

TEST(FindDialogAndIcon, BisectAnySortedTable) {
  const res::DialogResource dialogs[] = {
      {0, 0, 0, 0, 0, 0, 0, "", "", 0, nullptr, 0},
      {7, 0, 0, 0, 0, 0, 0, "", "", 0, nullptr, 0},
      {300, 0, 0, 0, 0, 0, 0, "", "", 0, nullptr, 0},
      {65535, 0, 0, 0, 0, 0, 0, "", "", 0, nullptr, 0},
  };
  const uint8_t bytes[1] = {0};
  // The icons can share one dummy byte because the look-up goes by id and the image is never read.
  const res::IconResource icons[] = {{1, bytes, 1}, {2, bytes, 1}, {9, bytes, 1}};
  const res::ResourceTables tables{.strings = nullptr,
                                   .string_count = 0,
                                   .dialogs = dialogs,
                                   .dialog_count = std::size(dialogs),
                                   .icons = icons,
                                   .icon_count = std::size(icons)};
  for (const res::DialogResource& d : dialogs) {
    SCOPED_TRACE(d.id);
    EXPECT_EQ(res::FindDialog(tables, d.id), &d);
    // No dialog id here is also an icon id, so a hit would mean that the search had strayed into
    // the wrong table.
    EXPECT_EQ(res::FindIcon(tables, d.id), nullptr);
  }
  for (const res::IconResource& icon : icons) {
    SCOPED_TRACE(icon.id);
    EXPECT_EQ(res::FindIcon(tables, icon.id), &icon);
  }
  for (const uint16_t absent : {1, 6, 8, 299, 301, 65534}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(res::FindDialog(tables, absent), nullptr);
  }
  for (const uint16_t absent : {0, 3, 8, 10, 65535}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(res::FindIcon(tables, absent), nullptr);
  }
  const res::ResourceTables empty{};
  EXPECT_EQ(res::FindDialog(empty, 0), nullptr);
  EXPECT_EQ(res::FindIcon(empty, 0), nullptr);
}

// ---- The icon -----------------------------------------------------------------

uint32_t Le16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
// Little-endian, low half first: the bytes 28 00 00 00 give 40. Reading byte by byte works at any
// alignment and on any host, but the caller must make sure that four bytes are there.
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

TEST(FindIcon, ProgramIconIsTheCommittedFileWithA32x32Image) {
  const res::IconResource* icon = res::FindIcon(100);
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->bytes, nullptr);
  // The size is passed explicitly because icon data contains zero bytes, at which a plain C string
  // would end.
  const std::string bytes(reinterpret_cast<const char*>(icon->bytes), icon->size);

  const std::filesystem::path file =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
      "resources/marvisto.ico";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  std::ostringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(bytes, committed.str()) << "the compiled icon is not the file's bytes";

  const uint8_t* p = icon->bytes;
  ASSERT_GE(icon->size, 6u);
  EXPECT_EQ(Le16(p), 0u) << "reserved";
  EXPECT_EQ(Le16(p + 2), 1u) << "type";
  const uint32_t count = Le16(p + 4);
  ASSERT_GT(count, 0u);
  // Six bytes of header and 16 for each directory entry must be present before the loop reads
  // them; one image needs 22 bytes.
  ASSERT_GE(icon->size, 6 + 16 * count);
  bool found32 = false;
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    const uint8_t* entry = p + 6 + 16 * i;
    const uint32_t size = Le32(entry + 8);
    const uint32_t offset = Le32(entry + 12);
    ASSERT_GE(offset, 6 + 16 * count);
    // The sum is made in 64 bits so that it cannot wrap: offset FFFFFFF0 with size 20, both
    // hexadecimal, would come to 10 in 32 bits and pass.
    ASSERT_LE(uint64_t{offset} + size, icon->size);
    // Images of other sizes are skipped only after their place in the file has been checked.
    if (entry[0] != 32 || entry[1] != 32) continue;
    found32 = true;

    // An uncompressed 32-bit bitmap of 32 rows of colour and 32 of mask.
    const uint8_t* bmp = p + offset;
    // A mask row has one bit per pixel, 32 bits or 4 bytes, so the parts come to 40 + 4096 + 128 =
    // 4264 bytes. The exact size asserted next keeps all the pixel reads below inside the image.
    constexpr uint32_t kHeader = 40, kColour = 32 * 32 * 4, kMask = 32 * 4;
    ASSERT_EQ(size, kHeader + kColour + kMask);
    EXPECT_EQ(Le32(bmp), kHeader);
    EXPECT_EQ(Le32(bmp + 4), 32u);
    EXPECT_EQ(Le32(bmp + 8), 64u) << "colour and mask heights together";
    EXPECT_EQ(Le16(bmp + 12), 1u) << "planes";
    EXPECT_EQ(Le16(bmp + 14), 32u) << "bits per pixel";
    EXPECT_EQ(Le32(bmp + 16), 0u) << "uncompressed";

    // The mask marks exactly the fully transparent pixels, and the drawing
    // has both: a shape, not an empty or a solid square.
    int transparent = 0, opaque = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Alpha is the last of a pixel's four bytes: for x = 2, y = 1 it is byte 34 * 4 + 3 = 139
        // after the header.
        const uint8_t alpha = bmp[kHeader + (y * 32 + x) * 4 + 3];
        // The leftmost pixel is the highest bit of its byte: x = 10 is in the row's byte 1,
        // shifted down by 5. Colour and mask store their rows in the same order, so one y serves
        // both.
        const bool masked = (bmp[kHeader + kColour + y * 4 + x / 8] >> (7 - x % 8)) & 1;
        EXPECT_EQ(masked, alpha == 0) << "pixel " << x << "," << y;
        // Partly transparent pixels, such as smoothed edges, enter neither count, so the two need
        // not add up to 1024.
        transparent += alpha == 0;
        opaque += alpha == 255;
      }
    }
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 32 * 32 / 2);
  }
  // Without this an icon holding only other sizes would pass with none of the bitmap checks run.
  EXPECT_TRUE(found32) << "no 32x32 image";
}

}  // namespace
