// Help files: topics and their blocks, read from the file's text.
#include "platform/user/help_text.h"

#include <cstdlib>

namespace win16::help {
namespace {

// Returns a view into the same characters, so nothing is copied. '\r' goes only from the end,
// which lets files with CRLF line ends read like those with LF.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "#NUMBER TITLE": the number and the title, or nothing.
std::optional<std::pair<uint32_t, std::string_view>> TopicLine(std::string_view line) {
  // The caller passes the line untrimmed, so '#' must be its first character and a digit must
  // follow at once; " #5" and "# 5" stay body text.
  if (line.size() < 2 || line[0] != '#' || line[1] < '0' || line[1] > '9') return std::nullopt;
  uint64_t n = 0;
  size_t i = 1;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    n = n * 10 + static_cast<uint64_t>(line[i] - '0');
    // Tested after each digit, so the 64-bit n cannot wrap; 4294967295 passes, while 4294967296
    // leaves the line as body text.
    if (n > 0xFFFFFFFFu) return std::nullopt;
  }
  return std::pair{static_cast<uint32_t>(n), Trimmed(line.substr(i))};
}

// Calls `visit(context, title, body)` for each topic until it returns true.
template <class Visit>
void EachTopic(std::string_view file, Visit visit) {
  // The topic whose end is not yet found. It is visited only once the next topic line or the end
  // of the file bounds its body; lines before the first topic belong to none and are dropped.
  std::optional<std::pair<uint32_t, std::string_view>> open;
  size_t bodyBegin = 0;
  for (size_t at = 0; at < file.size();) {
    const size_t lf = file.find('\n', at);
    const size_t next = lf == std::string_view::npos ? file.size() : lf + 1;
    if (const auto topic = TopicLine(file.substr(at, (lf == std::string_view::npos ? file.size() : lf) - at))) {
      if (open && visit(open->first, open->second, file.substr(bodyBegin, at - bodyBegin))) return;
      open = topic;
      bodyBegin = next;
    }
    at = next;
  }
  // No topic line follows the last topic. If its title ends the file, bodyBegin equals file.size()
  // and the body is empty.
  if (open) visit(open->first, open->second, file.substr(bodyBegin));
}

std::vector<Block> Blocks(std::string_view body) {
  std::vector<Block> blocks;
  bool joinable = false;  // the last block is a paragraph or item that goes on
  size_t at = 0;
  while (at < body.size()) {
    const size_t lf = body.find('\n', at);
    const size_t end = lf == std::string_view::npos ? body.size() : lf;
    const std::string_view line = Trimmed(body.substr(at, end - at));
    at = lf == std::string_view::npos ? body.size() : lf + 1;
    if (line.empty()) {
      joinable = false;
    } else if (line.starts_with("= ")) {
      blocks.push_back({Block::Kind::Heading, std::string(Trimmed(line.substr(2)))});
      joinable = false;
    } else if (line.starts_with("- ")) {
      blocks.push_back({Block::Kind::Item, std::string(Trimmed(line.substr(2)))});
      joinable = true;
    } else if (joinable) {
      // joinable is set only after a push, so back() exists here: "- one" then "two" gives the
      // item "one two".
      blocks.back().text.append(" ").append(line);
    } else {
      blocks.push_back({Block::Kind::Paragraph, std::string(line)});
      joinable = true;
    }
  }
  return blocks;
}

}  // namespace

// With duplicate numbers the first topic wins. Title and blocks are copied into strings, so the
// result does not depend on the file's text staying alive.
std::optional<Topic> FindTopic(std::string_view file, uint32_t context) {
  std::optional<Topic> found;
  EachTopic(file, [&](uint32_t n, std::string_view title, std::string_view body) {
    if (n != context) return false;
    found = Topic{n, std::string(title), Blocks(body)};
    return true;
  });
  return found;
}

std::optional<Topic> FirstTopic(std::string_view file) {
  std::optional<Topic> found;
  EachTopic(file, [&](uint32_t n, std::string_view title, std::string_view body) {
    found = Topic{n, std::string(title), Blocks(body)};
    return true;
  });
  return found;
}

}  // namespace win16::help
