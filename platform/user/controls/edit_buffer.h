// The text of a single-line edit with its caret and selection, apart from any
// window or drawing so the editing rules can be checked on their own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace win16::controls {

// Clears `n` bytes at `p` in a way the compiler may not leave out.
void WipeBytes(void* p, size_t n);

// Storage that is cleared before it is given back, so a password typed into
// an edit leaves no copy behind in freed memory when the text grows, shrinks
// or goes away.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) {}
  T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, size_t n) {
    WipeBytes(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const { return true; }
};

using EditText = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

class EditBuffer {
 public:
  EditBuffer() = default;
  EditBuffer(const EditBuffer&) = delete;
  EditBuffer& operator=(const EditBuffer&) = delete;
  // Short texts live inside the object, so those bytes are cleared too.
  ~EditBuffer() { WipeBytes(text_.data(), text_.capacity()); }

  std::string_view Text() const { return text_; }
  size_t Caret() const { return caret_; }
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

  EditText text_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
};

}  // namespace win16::controls
