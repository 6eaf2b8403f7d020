// Numbers in decimal, the one conversion that the launcher's messages and zerudud-check's report
// both use.
#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

namespace zerudud::text {

// Room for any long long in decimal: 19 digits and a sign.
inline constexpr std::size_t kDecimalSize = 24;

/// `number` in decimal, written into `digits`; the view points into it.
inline std::string_view decimal(long long number, char (&digits)[kDecimalSize]) {
  const auto result = std::to_chars(digits, digits + kDecimalSize, number);
  return {digits, static_cast<std::size_t>(result.ptr - digits)};
}

}  // namespace zerudud::text
