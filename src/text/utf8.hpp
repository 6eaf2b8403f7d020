// UTF-8 as far as the portable code needs it: text from the command line reaches it as UTF-8 on
// every platform, and the seam converts it where the system wants another form. These only
// find where characters begin and end; they never convert.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/slice.hpp"

namespace zerudud::text {

/// The byte-order mark that some editors (Windows Notepad among them) put before UTF-8 text.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// The length of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or 0 when
/// `text` is empty or does not start with one: a stray continuation byte, a lead byte that is
/// never used (C0, C1, F5 to FF), an overlong form, a surrogate, a code point past U+10FFFF, or
/// a sequence cut short.
constexpr std::size_t utf8_sequence_length(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  // The range of the second byte, narrower than 80 to BF where the lead allows overlong forms,
  // surrogates or code points past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t at = 2; at < length; ++at) {
    if (byte(at) < 0x80 || byte(at) > 0xBF) {
      return 0;
    }
  }
  return length;
}

/// How many continuation bytes a UTF-8 character that begins with `lead` has: 1 to 3 for a
/// lead byte that is used, 0 for an ASCII byte and for a byte that begins no character.
constexpr std::size_t utf8_continuation_count(unsigned char lead) {
  return lead >= 0xF0 && lead <= 0xF4   ? 3
         : lead >= 0xE0 && lead <= 0xEF ? 2
         : lead >= 0xC2 && lead <= 0xDF ? 1
                                        : 0;
}

/// Whether all of `text` is well-formed UTF-8.
constexpr bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence_length(slice(text, at));
    if (length == 0) {
      return false;
    }
    at += length;
  }
  return true;
}

/// The length of `text` without the start of a character that it cuts short at its end: the
/// point up to which `text` can be handed on without splitting a character, the rest waiting
/// for the bytes that complete it. Only a lead byte followed by too few continuation bytes is
/// held back; bytes that could never become a character are not.
constexpr std::size_t utf8_complete_length(std::string_view text) {
  std::size_t at = text.size();
  std::size_t continuation = 0;
  while (at > 0 && continuation < 3 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) {
    --at;
    ++continuation;
  }
  if (at == 0) {
    return text.size();
  }
  const std::size_t wanted = utf8_continuation_count(static_cast<unsigned char>(text[at - 1]));
  return continuation < wanted ? at - 1 : text.size();
}

}  // namespace zerudud::text
