// A page that arrives in one read event larger than one receive takes.
#pragma once

#include <cstddef>
#include <string>

// A page of exactly `size` bytes whose line feeds at 32,766, 65,532 and
// 98,298 each end a part of the read event when the whole page waits at
// once, each followed by "<li>". The item just behind the first of them goes
// to `behindSeam`, the number of items to `items`.
inline std::string BurstPage(size_t size, int* behindSeam, int* items) {
  std::string page = "<html>\n<body>\n";
  int n = 0;
  for (const size_t seam : {32766u, 65532u, 98298u}) {
    while (page.size() + 80 < seam) page += "<li>Quote " + std::to_string(n++) + ", one of many.\n";
    std::string item = "<li>Quote " + std::to_string(n++) + " ends a part ";
    item += std::string(seam - page.size() - item.size(), '-') + "\n";
    page += item;
    if (seam == 32766u) *behindSeam = n;
  }
  const std::string tail = "</BODY>\n</HTML>\n";
  while (page.size() + 80 + tail.size() < size) page += "<li>Quote " + std::to_string(n++) + ", one of many.\n";
  page += "<p>" + std::string(size - tail.size() - page.size() - 4, '.') + "\n" + tail;
  *items = n;
  return page;
}
