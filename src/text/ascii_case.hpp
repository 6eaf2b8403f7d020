// Letter case as the tags, the keys, file name endings and the desktop's globs compare it: ASCII
// letters alone, with no locale, so that no byte outside ASCII is ever taken for a letter.
#pragma once

#include <cstddef>
#include <string_view>

namespace zerudud::text {

/// `c` in lower case where it is an ASCII capital letter; any other byte as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Whether `text` ends with `ending`, ASCII letters compared without their case.
constexpr bool ends_ignoring_case(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) {
    return false;
  }
  const std::size_t from = text.size() - ending.size();
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (ascii_lower(text[from + i]) != ascii_lower(ending[i])) {
      return false;
    }
  }
  return true;
}

/// Whether `a` and `b` are the same text, ASCII letters compared without their case.
constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ends_ignoring_case(a, b);
}

}  // namespace zerudud::text
