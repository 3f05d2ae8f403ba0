// The text of a single-line edit with its caret and selection, apart from any
// window or drawing so the editing rules can be checked on their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win16::controls {

class EditBuffer {
 public:
  const std::string& Text() const { return text_; }
  size_t Caret() const { return caret_; }
  size_t Anchor() const { return anchor_; }
  size_t SelStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t SelEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  bool HasSelection() const { return caret_ != anchor_; }

  // New text with the caret at its start and nothing selected.
  void SetText(std::string_view text);
  // Positions past the end are the end.
  void Select(size_t anchor, size_t caret);
  void Deselect() { anchor_ = caret_; }

  // The text that inserting `s` would make: the selection replaced by it.
  std::string WithInsert(std::string_view s) const;
  void Insert(std::string_view s);
  // Backspace and Delete: the selection, else one character. True when the
  // text changed.
  bool DeleteBack();
  bool DeleteForward();

  // Caret moves; with `extend` the anchor stays and the selection grows.
  void MoveTo(size_t pos, bool extend);
  void Left(bool extend);
  void Right(bool extend);
  void Home(bool extend) { MoveTo(0, extend); }
  void End(bool extend) { MoveTo(text_.size(), extend); }

 private:
  void EraseSelection();

  std::string text_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
};

}  // namespace win16::controls
