/*
 * Edits a line of text through two offsets, caret_ and anchor_, with the selection lying between
 * them in either order. Every edit and move leaves both within the text.
 */
#include "platform/user/controls/edit_buffer.h"

#include <algorithm>
#include <cstring>

namespace win16::controls {

void WipeBytes(void* p, size_t n) {
  if (n > 0) explicit_bzero(p, n);
}

void EditBuffer::SetText(std::string_view text) {
  text_.assign(text);
  caret_ = anchor_ = 0;
}

void EditBuffer::Select(size_t anchor, size_t caret) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
}

std::string EditBuffer::WithInsert(std::string_view s) const {
  std::string out(std::string_view{text_});
  out.replace(SelStart(), SelEnd() - SelStart(), s);
  return out;
}

void EditBuffer::EraseSelection() {
  const size_t start = SelStart();
  text_.erase(start, SelEnd() - start);
  caret_ = anchor_ = start;
}

void EditBuffer::Insert(std::string_view s) {
  // Leaves the caret where the selection began, so typing X over "bc" in "abcd" gives "aXd" with
  // the caret at 2.
  EraseSelection();
  text_.insert(caret_, s);
  caret_ += s.size();
  anchor_ = caret_;
}

bool EditBuffer::DeleteBack() {
  if (HasSelection()) {
    EraseSelection();
    return true;
  }
  if (caret_ == 0) return false;
  text_.erase(--caret_, 1);
  anchor_ = caret_;
  return true;
}

bool EditBuffer::DeleteForward() {
  if (HasSelection()) {
    EraseSelection();
    return true;
  }
  if (caret_ >= text_.size()) return false;
  // With no selection the anchor equals the caret, and neither moves.
  text_.erase(caret_, 1);
  return true;
}

void EditBuffer::MoveTo(size_t pos, bool extend) {
  caret_ = std::min(pos, text_.size());
  if (!extend) anchor_ = caret_;
}

// Without Shift an arrow first collapses a selection to the side it points at.
void EditBuffer::Left(bool extend) {
  if (!extend && HasSelection()) return MoveTo(SelStart(), false);
  // The test for 0 matters because an unsigned 0 - 1 wraps to a huge value, which MoveTo would
  // clamp to the end.
  MoveTo(caret_ > 0 ? caret_ - 1 : 0, extend);
}

void EditBuffer::Right(bool extend) {
  if (!extend && HasSelection()) return MoveTo(SelEnd(), false);
  // May step past the end; MoveTo clamps it.
  MoveTo(caret_ + 1, extend);
}

}  // namespace win16::controls
