// Icons: reading .ico files, the stock icons, LoadIcon's handles and DrawIcon.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user/icons.h"
#include "platform/win16.h"

namespace {

using win16::icons::DecodeIco;
using win16::icons::Image;

// Low byte first, as .ico and BMP files store their numbers: 0x1234 becomes 34 12. Bits above the
// sixteenth are dropped by the casts.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, so the four bytes also end up in little-endian order.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// One image of an .ico: colour as 0xAARRGGBB for each pixel (top row first)
// and whether the AND mask makes it transparent.
struct Picture {
  int width;
  int height;
  int bits;  // 1, 4, 8, 24 or 32
  // For 1, 4 and 8 bits the value is a palette index rather than a colour. For 24 bits the top
  // byte is not written.
  std::function<uint32_t(int x, int y)> colour;
  std::function<bool(int x, int y)> masked;
};

// The BMP of one image: header, palette (pixel value i is palette entry i,
// whose colour is colour's low bits), colour rows and the AND mask, bottom-up.
std::vector<uint8_t> Bmp(const Picture& p) {
  std::vector<uint8_t> b;
  // The size of the header itself. The five fields written up to the bit depth take 16 bytes and
  // the six zero fields after them 24, which makes the 40 stated here.
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(p.width));
  // An icon's header counts the colour rows and the mask rows together, so a 32-pixel image says
  // 64.
  Put32(b, static_cast<uint32_t>(p.height * 2));
  Put16(b, 1);
  Put16(b, static_cast<uint32_t>(p.bits));
  // Among these zeros are the compression field, where zero means plain pixels, and the number of
  // colours used, where zero means a full palette for the bit depth.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  // Two, 16 or 256 entries. Images of 24 and 32 bits carry their colours in the pixels and get no
  // palette.
  const int colours = p.bits <= 8 ? 1 << p.bits : 0;
  // Entry 1 is 0x101010 and entry 15 is 0xF0F0F0. An 8-bit palette repeats this ramp sixteen
  // times, so tests that want distinct greys keep their indices below 16.
  for (int i = 0; i < colours; ++i) Put32(b, 0x00101010u * static_cast<uint32_t>(i % 16));  // grey ramp
  // Rows are padded to a multiple of four bytes. A 32-pixel row takes 4 bytes at 1 bit, 16 at 4
  // bits and 96 at 24 bits.
  const size_t stride = ((static_cast<size_t>(p.width) * p.bits + 31) / 32) * 4;
  for (int y = p.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.colour(x, y);
      if (p.bits == 32) {
        // Shifting from the low end writes blue, green, red and then alpha, the order BMP pixels
        // have in the file.
        for (int k = 0; k < 4; ++k) row[x * 4 + k] = static_cast<uint8_t>(c >> (8 * k));
      } else if (p.bits == 24) {
        for (int k = 0; k < 3; ++k) row[x * 3 + k] = static_cast<uint8_t>(c >> (8 * k));
      } else {
        const int bit = x * p.bits;
        // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 is shifted by 4
        // into the high nibble and x = 1 by 0 into the low one; at 1 bit, x = 0 lands in bit 7.
        // The bits are or-ed in because several pixels share a byte.
        row[bit / 8] |= static_cast<uint8_t>((c & ((1u << p.bits) - 1)) << (8 - p.bits - bit % 8));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  // The mask has one bit per pixel at every colour depth, with the same four-byte padding: a
  // 16-pixel row uses two bytes and pads two more.
  const size_t maskStride = ((static_cast<size_t>(p.width) + 31) / 32) * 4;
  for (int y = p.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < p.width; ++x) {
      // A set bit means transparent, and the leftmost pixel is the top bit of its byte.
      if (p.masked(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// Builds a whole .ico: a 6-byte header, one 16-byte directory entry per picture, then the images
// in the same order. The refusal test further down spoils single bytes by their position, so it
// relies on this exact layout.
std::vector<uint8_t> Ico(const std::vector<Picture>& pictures) {
  std::vector<uint8_t> file;
  Put16(file, 0);
  // Type 1 marks icons; the refusal test turns it into 2, a cursor.
  Put16(file, 1);
  Put16(file, static_cast<uint32_t>(pictures.size()));
  std::vector<std::vector<uint8_t>> images;
  // The images are built before the directory is written, because each entry states its image's
  // size and position.
  for (const Picture& p : pictures) images.push_back(Bmp(p));
  // The first image starts right behind the directory: at byte 22 with one picture, at 54 with
  // three. Each later offset adds the sizes of the images before it.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    file.push_back(static_cast<uint8_t>(pictures[i].width & 0xFF));
    file.push_back(static_cast<uint8_t>(pictures[i].height & 0xFF));
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, static_cast<uint32_t>(pictures[i].bits));
    Put32(file, static_cast<uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& img : images) file.insert(file.end(), img.begin(), img.end());
  return file;
}

auto Never = [](int, int) { return false; };
// Masks columns 0 to 15, which is half of the 32-pixel pictures it is used with.
auto LeftHalf = [](int x, int) { return x < 16; };

// Each case writes a picture with Ico() and compares every decoded pixel with a formula. The
// formulas vary with x, y or both, so a flipped, shifted or wrongly unpacked image shows up as
// wrong pixels.
TEST(IconsDecode, ReadsEachBitDepthWithItsMaskTopRowFirst) {
  struct Case {
    const char* name;
    Picture picture;
    // What the decoded pixel must be.
    std::function<uint32_t(int x, int y)> expect;
  };
  // The first two cases differ in how the mask is treated. With any alpha present the mask is
  // ignored, and colour survives even in column 0, where alpha is zero. With every alpha byte zero
  // the mask decides instead: masked pixels become plain 0 and the rest become opaque.
  const std::vector<Case> cases = {
      {"32-bit keeps its alpha and ignores the mask",
       {32, 32, 32, [](int x, int y) { return (static_cast<uint32_t>(x * 8) << 24) | static_cast<uint32_t>(y * 7); },
        LeftHalf},
       [](int x, int y) { return (static_cast<uint32_t>(x * 8) << 24) | static_cast<uint32_t>(y * 7); }},
      {"32-bit without alpha takes the mask",
       {32, 32, 32, [](int, int y) { return 0x00123456u + static_cast<uint32_t>(y); }, LeftHalf},
       [](int x, int y) { return x < 16 ? 0u : 0xFF123456u + static_cast<uint32_t>(y); }},
      {"24-bit is opaque where the mask is clear",
       {32, 32, 24, [](int x, int y) { return static_cast<uint32_t>(x << 16 | y << 8 | (x ^ y)); }, LeftHalf},
       [](int x, int y) { return x < 16 ? 0u : 0xFF000000u | static_cast<uint32_t>(x << 16 | y << 8 | (x ^ y)); }},
      {"8-bit looks its pixels up in the palette",
       {32, 32, 8, [](int x, int) { return static_cast<uint32_t>(x % 16); }, Never},
       [](int x, int) { return 0xFF000000u | 0x00101010u * static_cast<uint32_t>(x % 16); }},
      {"4-bit reads two pixels a byte, high nibble first",
       {32, 32, 4, [](int x, int y) { return static_cast<uint32_t>((x + y) % 16); }, Never},
       [](int x, int y) { return 0xFF000000u | 0x00101010u * static_cast<uint32_t>((x + y) % 16); }},
      {"1-bit reads eight pixels a byte, high bit first",
       {32, 32, 1, [](int x, int y) { return static_cast<uint32_t>((x + y) % 2); }, Never},
       [](int x, int y) { return 0xFF000000u | ((x + y) % 2 ? 0x00101010u : 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Ico({c.picture});
    const std::optional<Image> img = DecodeIco(bytes);
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->width, 32);
    ASSERT_EQ(img->height, 32);
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Wrong pixels are all counted but only the first three are described, so a badly decoded
        // image does not print a thousand failures. The counter moves only on a mismatch, because
        // the second half is not evaluated otherwise.
        if (img->At(x, y) != c.expect(x, y) && wrong++ < 3) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << img->At(x, y) << ", not "
                        << c.expect(x, y);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The exact entry stands between the other two and has fewer bits per pixel, so neither its place
// in the directory nor its colour depth can be what makes it win.
TEST(IconsDecode, PicksThe32PixelImageAndScalesOthersTo32) {
  const Picture small{16, 16, 32, [](int, int) { return 0xFF0000FFu; }, Never};
  const Picture large{48, 48, 32, [](int, int) { return 0xFF00FF00u; }, Never};
  const Picture exact{32, 32, 24, [](int, int) { return 0x00FF0000u; }, Never};

  std::optional<Image> img = DecodeIco(Ico({small, exact, large}));
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->At(5, 5), 0xFFFF0000u) << "the 32x32 entry wins over the others";

  // A 16x16 image only: doubled, so each source pixel covers two by two.
  const Picture checker{16, 16, 32, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; }, Never};
  // Without a size DecodeIco() makes 32 pixels, so pixel (x, y) comes from source (x / 2, y / 2).
  // Pixel (2, 0) is source (1, 0), whose sum is odd, hence white; (31, 29) is source (15, 14),
  // also white; (31, 31) is source (15, 15), hence black.
  img = DecodeIco(Ico({checker}));
  ASSERT_TRUE(img.has_value());
  ASSERT_EQ(img->width, 32);
  EXPECT_EQ(img->At(0, 0), 0xFF000000u);
  EXPECT_EQ(img->At(1, 1), 0xFF000000u);
  EXPECT_EQ(img->At(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(img->At(31, 29), 0xFFFFFFFFu);
  EXPECT_EQ(img->At(31, 31), 0xFF000000u);
}

TEST(IconsDecode, AtAnotherSizeTakesTheEntryThatSizeIsBestMadeFrom) {
  // One colour per entry makes the result name its source: whatever the scaling does, the colour
  // tells which entry was picked.
  auto flat = [](int side, uint32_t argb) {
    return Picture{side, side, 32, [argb](int, int) { return argb; }, Never};
  };
  const Picture p16 = flat(16, 0xFF0000FFu), p32 = flat(32, 0xFF00FF00u), p48 = flat(48, 0xFFFF0000u);
  struct Row {
    std::vector<Picture> entries;
    int size;
    uint32_t colour;  // of the entry it was made from
  } rows[] = {
      {{p16, p32, p48}, 32, 0xFF00FF00u},  // the exact size
      {{p16, p32, p48}, 40, 0xFFFF0000u},  // the smallest larger one, shrunk
      {{p16, p32, p48}, 64, 0xFFFF0000u},  // the largest, enlarged
      {{p16, p32}, 24, 0xFF00FF00u},
      {{p16}, 64, 0xFF0000FFu},
  };
  for (const Row& r : rows) {
    const std::optional<Image> img = DecodeIco(Ico(r.entries), r.size);
    ASSERT_TRUE(img.has_value()) << r.size;
    ASSERT_EQ(img->width, r.size);
    ASSERT_EQ(img->height, r.size);
    for (const uint32_t px : img->argb) ASSERT_EQ(px, r.colour) << "a flat entry stays flat at " << r.size;
  }
  // A size of zero gives no image rather than an empty one.
  EXPECT_FALSE(DecodeIco(Ico({p32}), 0).has_value());
}

TEST(IconsResample, SoftEdgesKeepTheirColourAndFlatAreasStayFlat) {
  // An opaque red disc on transparent black: shrunk, grown by whole and by
  // odd factors, no pixel darkens toward the black under the transparency.
  Image disc{32, 32, std::vector<uint32_t>(32 * 32, 0)};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The centre 15.5 lies between pixels 15 and 16, so the disc is symmetrical. With a radius
      // of 12 it leaves a clear border, which the corner check below needs.
      if ((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 12 * 12) disc.argb[y * 32 + x] = 0xFFFF0000u;
    }
  }
  for (const int size : {20, 40, 48, 64, 80}) {
    SCOPED_TRACE(size);
    const Image out = win16::icons::Resample(disc, size, size);
    ASSERT_EQ(out.width, size);
    ASSERT_EQ(out.argb.size(), static_cast<size_t>(size * size));
    int partial = 0;
    for (const uint32_t px : out.argb) {
      // Fully clear pixels have no visible colour, so only those with some alpha must be pure red.
      if ((px >> 24) == 0) continue;
      EXPECT_EQ(px & 0xFFFFFF, 0xFF0000u) << std::hex << px;
      partial += (px >> 24) != 0xFF;
    }
    EXPECT_EQ(out.At(size / 2, size / 2), 0xFFFF0000u) << "the middle is the disc";
    EXPECT_EQ(out.At(0, 0), 0u) << "the corner stays clear";
    // In this list only 64 is a whole multiple of 32. The others, such as 48 at one and a half
    // times, have output pixels that straddle the disc's edge and must come out partly
    // transparent.
    if (size % 32) {
      EXPECT_GT(partial, 0) << "an odd factor blends the edge";
    }
  }
  // A whole multiple repeats each pixel: the artwork exactly, twice as large.
  const Image twice = win16::icons::Resample(disc, 64, 64);
  // Integer division sends each two by two block to one source pixel: (6, 7) and (7, 6) both read
  // (3, 3).
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(twice.At(x, y), disc.At(x / 2, y / 2)) << x << ", " << y;
  }
}

// One handle stands for two images: Find() gives the 32-pixel artwork and Shown() the version for
// the current display scale. The stock icon is compared with a drawing made directly at 64, which
// an enlarged copy would not match at its edges.
TEST(IconsDraw, AtScaleTwoTheIconIsDrawnAt64Pixels) {
  win16::testing::SetDisplayScale(2);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 64);
  const HICON hand = LoadIcon(0, MAKEINTRESOURCE(IDI_HAND));
  const Image* shown = win16::icons::Shown(hand);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 64);
  const std::optional<Image> drawn = win16::icons::StockImage(IDI_HAND, 64);
  EXPECT_TRUE(shown->argb == drawn->argb) << "drawn again at the size, not enlarged";
  EXPECT_EQ(win16::icons::Find(hand)->width, 32) << "the artwork stays as it is";
  const HICON program = LoadIcon(1, MAKEINTRESOURCE(100));
  ASSERT_NE(win16::icons::Shown(program), nullptr);
  EXPECT_EQ(win16::icons::Shown(program)->width, 64);
  win16::testing::SetDisplayScale(1);
  EXPECT_EQ(win16::icons::Shown(hand)->width, 32) << "made again when the scale changes";
}

// Starts from a file that decodes and changes one thing per case. The positions add up from the
// layout: 6 bytes of file header, 16 of directory entry, then the 40-byte image header. For
// instance, the offset field begins at 6 + 12, and setting its third byte to 0x7F moves the image
// from 22 to 8323094, far beyond the 4286 bytes there are.
TEST(IconsDecode, RefusesWhatIsNotAnIcon) {
  const std::vector<uint8_t> good = Ico({{32, 32, 32, [](int, int) { return 0xFF000000u; }, Never}});
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const std::vector<Case> cases = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"cursor type", [](std::vector<uint8_t>& b) { b[2] = 2; }},
      {"no images", [](std::vector<uint8_t>& b) { b[4] = 0; }},
      {"image offset past the end", [](std::vector<uint8_t>& b) { b[6 + 12 + 2] = 0x7F; }},
      {"cut short inside the pixels", [](std::vector<uint8_t>& b) { b.resize(6 + 16 + 40 + 100); }},
      {"unknown bit depth", [](std::vector<uint8_t>& b) { b[6 + 16 + 14] = 16; }},
      {"compressed", [](std::vector<uint8_t>& b) { b[6 + 16 + 16] = 1; }},
      {"PNG inside", [](std::vector<uint8_t>& b) {
         // The signature overwrites the start of the image header, where the header's own size is
         // expected, while the directory entry stays as it was.
         const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
         std::copy(std::begin(png), std::end(png), b.begin() + 6 + 16);
       }},
  };
  // The unspoilt file has to decode first. Otherwise every refusal below could have a cause other
  // than the change its case makes.
  ASSERT_TRUE(DecodeIco(good).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils its own copy, so changes do not pile up.
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    EXPECT_FALSE(DecodeIco(bytes).has_value());
  }
}

// The positions are given on a 32-pixel grid and scaled for the other sizes, so one table covers
// all three. The mark must match exactly, the field only roughly.
TEST(IconsStock, EachIsItsOwnRecognisableDrawing) {
  struct Case {
    WORD id;
    int x, y;       // a pixel inside the sign's mark
    uint32_t mark;  // its colour there
    int fx, fy;     // a pixel of the sign's field
    // A channel with bits set here must be at least 0xC0 and one without at most 0x40. Yellow,
    // 0xFFFF00, thus asks for strong red and green and little blue, and leaves room for shading.
    uint32_t fieldMask;  // which channels dominate the field
  };
  const Case cases[] = {
      {IDI_HAND, 16, 16, 0xFFFFFFFFu, 16, 4, 0xFF0000u},         // white cross on red
      {IDI_EXCLAMATION, 16, 15, 0xFF000000u, 10, 25, 0xFFFF00u},  // black mark on yellow
      {IDI_QUESTION, 16, 25, 0xFF000080u, 6, 16, 0xFFFFFFu},      // navy dot on white
      {IDI_ASTERISK, 16, 18, 0xFFFFFFFFu, 8, 16, 0x0000FFu},      // white "i" on blue
  };
  // Drawn at each size from the same shapes: at 64 or 40 pixels the marks
  // are where they are at 32, scaled.
  for (const int size : {32, 64, 40}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(size));
      const std::optional<Image> img = win16::icons::StockImage(c.id, size);
      ASSERT_TRUE(img.has_value());
      EXPECT_EQ(img->width, size);
      EXPECT_EQ(img->height, size);
      EXPECT_EQ(img->At(0, 0) >> 24, 0u) << "the corners are transparent";
      EXPECT_EQ(img->At(size - 1, size - 1) >> 24, 0u);
      // Takes the centre of pixel v on the 32-pixel grid and finds the pixel over it at the new
      // size. For v = 16 that is 16 at size 32, 33 at size 64 and 20 at size 40, where 20.6 is
      // rounded down.
      const auto at = [size](int v) { return (2 * v + 1) * size / 64; };  // the pixel over the same spot
      EXPECT_EQ(img->At(at(c.x), at(c.y)), c.mark);
      const uint32_t field = img->At(at(c.fx), at(c.fy));
      EXPECT_EQ(field >> 24, 0xFFu);
      for (int shift : {0, 8, 16}) {
        const uint32_t channel = (field >> shift) & 0xFF;
        if ((c.fieldMask >> shift) & 0xFF) EXPECT_GE(channel, 0xC0u) << "channel at bit " << shift;
        else EXPECT_LE(channel, 0x40u) << "channel at bit " << shift;
      }
    }
  }
  EXPECT_FALSE(win16::icons::StockImage(32512).has_value());
}

// Callers can compare handles to tell icons apart: loading the same icon again returns the same
// handle, different signs get different ones, and 0 means there is no such icon.
TEST(IconsLoad, HandlesAreSmallStableAndDistinct) {
  const HICON hand = LoadIcon(0, MAKEINTRESOURCE(IDI_HAND));
  const HICON bang = LoadIcon(0, MAKEINTRESOURCE(IDI_EXCLAMATION));
  const HICON question = LoadIcon(0, MAKEINTRESOURCE(IDI_QUESTION));
  const HICON info = LoadIcon(0, MAKEINTRESOURCE(IDI_ASTERISK));
  for (HICON h : {hand, bang, question, info}) {
    EXPECT_NE(h, 0);
    EXPECT_LT(h, 0x100) << "handles index a table";
  }
  EXPECT_NE(hand, bang);
  EXPECT_NE(bang, question);
  EXPECT_NE(question, info);
  EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(IDI_HAND)), hand) << "a second load gives the same icon";
  EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(32512)), 0) << "no such stock icon";
  EXPECT_EQ(LoadIcon(0, "#32513"), hand) << "the '#id' spelling of the same name";
  EXPECT_EQ(LoadIcon(0, "HAND"), 0) << "icons by name are not kept";
}

// The first argument picks the source: 0 asks for the stock icons, while 1 here reads the
// program's resources. An id missing there gives 0.
TEST(IconsLoad, TheProgramsIconComesFromItsResources) {
  const HICON icon = LoadIcon(1, MAKEINTRESOURCE(100));
  ASSERT_NE(icon, 0);
  const Image* img = win16::icons::Find(icon);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 32);
  int opaque = 0;
  // The bounds are loose so that the artwork may change: 1024 is the full 32 by 32, and more than
  // 300 opaque pixels rule out a nearly blank picture.
  for (uint32_t px : img->argb) opaque += (px >> 24) == 0xFF;
  EXPECT_GT(opaque, 300) << "a drawing, not an empty image";
  EXPECT_LT(opaque, 1024) << "with transparent surroundings";
  EXPECT_EQ(LoadIcon(1, MAKEINTRESOURCE(101)), 0) << "no icon 101 in the resources";
}

// Gives the drawing test a known background. Every pixel is white before the icon goes on, so the
// expected blend can be worked out from the icon alone.
LRESULT WhiteProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(IconsDraw, BlendsByAlphaAtThePlaceAsked) {
  WNDCLASS wc{};
  wc.lpfnWndProc = WhiteProc;
  wc.lpszClassName = "IconCanvas";
  ASSERT_NE(RegisterClass(&wc), 0);
  const HWND w = CreateWindowEx(0, "IconCanvas", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 1, nullptr);
  ASSERT_NE(w, 0);
  // The white fill happens in WM_PAINT, so pending messages are handled before drawing. Otherwise
  // the icon would not be blended over white, and a later paint could cover it.
  win16::testing::PumpPending();

  const HICON hand = LoadIcon(0, MAKEINTRESOURCE(IDI_HAND));
  const HDC dc = GetDC(w);
  // At 32 pixels the icon covers columns 40 to 71 and rows 30 to 61. The two checks at the end
  // look just left of it and just past its lower right corner.
  EXPECT_TRUE(DrawIcon(dc, 40, 30, hand));
  EXPECT_FALSE(DrawIcon(dc, 0, 0, 0)) << "no icon";
  EXPECT_FALSE(DrawIcon(0, 0, 0, hand)) << "no context";
  ReleaseDC(w, dc);

  const Image* img = win16::icons::Find(hand);
  ASSERT_NE(img, nullptr);
  const win16::testing::Frame f = win16::testing::Capture(w);
  int checked = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const uint32_t px = img->At(x, y);
      const uint32_t a = px >> 24;
      // The captured frame has no alpha, so the comparisons below use only the low 24 bits of the
      // icon's pixel.
      const uint32_t got = f.At(40 + x, 30 + y);
      if (a == 0xFF) {
        EXPECT_EQ(got, px & 0xFFFFFF) << "opaque pixel (" << x << ", " << y << ")";
        ++checked;
      } else if (a == 0) {
        EXPECT_EQ(got, 0xFFFFFFu) << "transparent pixel (" << x << ", " << y << ")";
      } else {
        // Between the icon's colour and the white below, channel by channel.
        for (int s : {0, 8, 16}) {
          const uint32_t c = (px >> s) & 0xFF, g = (got >> s) & 0xFF;
          // Each channel is weighted by alpha against white, and the 127 rounds to the nearest
          // value. Black at alpha 0x80 gives (0 + 255 * 127 + 127) / 255 = 127. The tolerance of 2
          // allows for blending that rounds differently.
          const uint32_t expect = (c * a + 0xFF * (0xFF - a) + 127) / 0xFF;
          EXPECT_NEAR(static_cast<int>(g), static_cast<int>(expect), 2) << "edge pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
  // Makes sure the loop really compared solid artwork: with a mostly clear icon nearly every pixel
  // would pass just by being white.
  EXPECT_GT(checked, 500);
  EXPECT_EQ(f.At(39, 30), 0xFFFFFFu) << "nothing left of the icon";
  EXPECT_EQ(f.At(72, 62), 0xFFFFFFu) << "nothing past its far corner";
}

}  // namespace
