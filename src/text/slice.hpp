// A part of a text view that never throws: std::string_view::substr throws out_of_range for a
// start past the end, and that one throw would link the whole C++ exception runtime into the
// Windows programs, several times their size.
#pragma once

#include <cstddef>
#include <string_view>

namespace zerudud::text {

/// The `count` characters of `text` from `from` on, fewer where it ends; empty past its end.
constexpr std::string_view slice(std::string_view text, std::size_t from,
                                 std::size_t count = std::string_view::npos) {
  if (from >= text.size()) {
    return {};
  }
  const std::size_t rest = text.size() - from;
  return {text.data() + from, count < rest ? count : rest};
}

}  // namespace zerudud::text
