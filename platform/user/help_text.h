// Internal: the help files of the layer's help engine. A help file is text
// (resources/control.hlp is the program's): lines that begin with ';' before
// the first topic are comments; a line "#NUMBER TITLE" starts a topic, and
// the lines up to the next such line are its text, in blocks: a blank line
// ends a paragraph, a line that begins with "= " is a heading and one that
// begins with "- " an item of a list; the other lines of a paragraph are
// joined with blanks, for the window to wrap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::help {

struct Block {
  enum class Kind { Heading, Paragraph, Item } kind = Kind::Paragraph;
  std::string text;
  bool operator==(const Block&) const = default;
};

struct Topic {
  uint32_t context = 0;
  std::string title;
  std::vector<Block> blocks;
};

// The topic with this context number in the file's text; nothing when the
// file has none.
std::optional<Topic> FindTopic(std::string_view file, uint32_t context);

// The file's first topic (its contents), or nothing.
std::optional<Topic> FirstTopic(std::string_view file);

}  // namespace win16::help
