// Internal: one face of a font file at one size, read with FreeType. The
// cell is the face's ascender to descender; glyphs are hinted outlines drawn
// as 8-bit coverage with the pen on whole pixels; a weight or slant the file
// lacks is made up by smearing each row to the right and by shearing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FT_FaceRec_;  // FreeType's face, kept out of the headers that include this one

namespace win16::gdi::fonts {

// Coverage of one character, trimmed to its ink.
struct Glyph {
  int left = 0;  // from the pen position
  int top = 0;   // from the top of the cell; negative above it
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width x height, 0 to 255
};

// A line across the cell: underline or strike-out.
struct Rule {
  int top = 0;  // from the top of the cell
  int thickness = 1;
};

struct CellMetrics {
  int ascent = 0;    // rows from the top of the cell to the baseline
  int height = 0;    // the whole cell
  int lineSkip = 0;  // from one baseline to the next, as the face advises
  bool fixedPitch = false;
  // The face's own lines; none when a space has no width at this size.
  std::optional<Rule> underline;
  std::optional<Rule> strike;
};

class Face {
 public:
  // Nothing when FreeType cannot read the file or the face is not scalable.
  static std::unique_ptr<Face> Open(const std::string& file, int index);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // `emPixels` to the em, stretched across by hdpi / 72. False leaves the
  // previous size.
  bool SetSize(int emPixels, int hdpi);
  // Made-up bold and italic; either is ignored where the face itself is so.
  void SetSynthetic(bool bold, bool italic);

  const CellMetrics& Cell() const { return cell_; }
  // Whole pixels the pen moves on; nothing when the face cannot load the
  // glyph. A character the face lacks has its missing-glyph box.
  std::optional<int> Advance(uint32_t codepoint);
  // In cell coordinates; empty when there is no ink.
  Glyph Draw(uint32_t codepoint);

 private:
  struct Box;
  explicit Face(FT_FaceRec_* face) : face_(face) {}
  // Loads the glyph into FreeType's slot; the box is the plain face's.
  std::optional<Box> Load(uint32_t codepoint);
  Box Styled(Box plain) const;

  FT_FaceRec_* face_;
  CellMetrics cell_;
  int overhang_ = 0;  // columns that a made-up bold adds
  bool bold_ = false;
  bool italic_ = false;
};

}  // namespace win16::gdi::fonts
