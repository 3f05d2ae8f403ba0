// A table of cases as a parameterised test: each row is a case of its own,
// started fresh by the test main like any other, and named after the row's
// `name` written as words ("the desktop's close" gives TheDesktopsClose,
// "at 1.25" At1_25).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

inline std::string CaseName(const std::string& words) {
  std::string name;
  bool capital = true;
  for (size_t i = 0; i < words.size(); ++i) {
    const auto c = static_cast<unsigned char>(words[i]);
    if (c == '\'') continue;
    const auto digit = [&](size_t at) { return at < words.size() && std::isdigit(static_cast<unsigned char>(words[at])); };
    if (c == '.' && i > 0 && digit(i - 1) && digit(i + 1)) {
      name += '_';  // 1.25 gives 1_25
      continue;
    }
    if (!std::isalnum(c)) {
      capital = true;
      continue;
    }
    name += static_cast<char>(capital ? std::toupper(c) : c);
    capital = false;
  }
  return name;
}

// INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(rows), ByName()).
struct ByName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return CaseName(info.param.name);
  }
};

// The rows of a test file (declared, as the file's cases are, in its unnamed
// namespace) print as their names in failure messages and test lists.
namespace {
template <class Row>
  requires requires(const Row& row) { std::string_view(row.name); }
std::ostream& operator<<(std::ostream& os, const Row& row) {
  return os << row.name;
}
}  // namespace
