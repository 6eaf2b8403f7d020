// UTF-16 as far as zerudud needs it: the length that Windows counts for its limits, the
// conversions between UTF-8 and UTF-16, and the long form of a path. Pure rules, with no call
// into any system, so that the Windows seam and the tests on Linux share them. The UTF-16
// functions are templates over the code unit type: wchar_t on Windows, char16_t elsewhere.
//
// Text that is not well-formed never stops a conversion: each byte that begins no well-formed
// UTF-8 sequence (see utf8_sequence_length) becomes one U+FFFD, and so does each surrogate
// without its partner in UTF-16. Well-formed text converts both ways and back unchanged.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/slice.hpp"
#include "text/utf8.hpp"

namespace zerudud::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// One character read from the start of a text: its code point and how much of the text it took.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes or code units; 0 only for an empty text
};

/// The character at the start of `text` read as UTF-8: a well-formed sequence, or U+FFFD for one
/// byte that begins none.
constexpr Decoded decode_utf8(std::string_view text) {
  const std::size_t length = utf8_sequence_length(text);
  if (length == 0) {
    return {kReplacementCharacter, text.empty() ? 0U : 1U};
  }
  const auto byte = [&](std::size_t at) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[at]));
  };
  constexpr char32_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code_point = byte(0) & kLeadBits[length];
  for (std::size_t at = 1; at < length; ++at) {
    code_point = (code_point << 6) | (byte(at) & 0x3F);
  }
  return {code_point, length};
}

/// Writes `code_point` (any scalar value, or U+FFFD) as UTF-8 into `out`. Returns the bytes, 1
/// to 4.
constexpr std::size_t encode_utf8(char32_t code_point, char (&out)[4]) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code_point >> 18));
  out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

constexpr bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

/// The character at the start of the `length` UTF-16 code units of `text`: a character of one
/// unit, a surrogate pair, or U+FFFD for a surrogate without its partner.
template <typename Unit>
constexpr Decoded decode_utf16(const Unit* text, std::size_t length) {
  if (length == 0) {
    return {};
  }
  const auto unit = static_cast<char32_t>(static_cast<char16_t>(text[0]));
  if (is_high_surrogate(unit) && length >= 2 && is_low_surrogate(static_cast<char16_t>(text[1]))) {
    const auto low = static_cast<char32_t>(static_cast<char16_t>(text[1]));
    return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), 2};
  }
  if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
    return {kReplacementCharacter, 1};
  }
  return {unit, 1};
}

/// The number of UTF-16 code units that `text`, read as UTF-8, takes: the length in which the
/// Windows limits count (a character from U+10000 on takes two).
constexpr std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  while (!text.empty()) {
    const Decoded next = decode_utf8(text);
    units += next.code_point >= 0x10000 ? 2 : 1;
    text = slice(text, next.length);
  }
  return units;
}

/// Converts `text`, read as UTF-8, to UTF-16 in `out` (`size` units), zero-terminated. Returns
/// the number of code units, or -1 when they and the zero do not fit (`out` then holds an empty
/// text when `size` is not 0).
template <typename Unit>
long utf8_to_utf16(std::string_view text, Unit* out, std::size_t size) {
  const std::size_t units = utf16_length(text);
  if (units >= size) {
    if (size > 0) {
      out[0] = Unit{0};
    }
    return -1;
  }
  std::size_t at = 0;
  while (!text.empty()) {
    const Decoded next = decode_utf8(text);
    if (next.code_point >= 0x10000) {
      out[at++] = static_cast<Unit>(0xD800 + ((next.code_point - 0x10000) >> 10));
      out[at++] = static_cast<Unit>(0xDC00 + ((next.code_point - 0x10000) & 0x3FF));
    } else {
      out[at++] = static_cast<Unit>(next.code_point);
    }
    text = slice(text, next.length);
  }
  out[at] = Unit{0};
  return static_cast<long>(at);
}

/// The number of bytes that the `length` UTF-16 code units of `text` take in UTF-8.
template <typename Unit>
std::size_t utf8_length(const Unit* text, std::size_t length) {
  std::size_t bytes = 0;
  char encoded[4];
  for (std::size_t at = 0; at < length;) {
    const Decoded next = decode_utf16(text + at, length - at);
    bytes += encode_utf8(next.code_point, encoded);
    at += next.length;
  }
  return bytes;
}

/// Converts the `length` UTF-16 code units of `text` to UTF-8 in `out` (`size` bytes),
/// zero-terminated. Returns the number of bytes, or -1 when they and the zero do not fit (`out`
/// then holds an empty text when `size` is not 0).
template <typename Unit>
long utf16_to_utf8(const Unit* text, std::size_t length, char* out, std::size_t size) {
  if (utf8_length(text, length) >= size) {
    if (size > 0) {
      out[0] = '\0';
    }
    return -1;
  }
  std::size_t bytes = 0;
  char encoded[4];
  for (std::size_t at = 0; at < length;) {
    const Decoded next = decode_utf16(text + at, length - at);
    const std::size_t count = encode_utf8(next.code_point, encoded);
    for (std::size_t i = 0; i < count; ++i) {
      out[bytes++] = encoded[i];
    }
    at += next.length;
  }
  out[bytes] = '\0';
  return static_cast<long>(bytes);
}

// ---------------------------------------------------------------------------------------------
// The long form of a path. Windows opens a full path of any length up to 32,767 characters,
// whatever its long path setting, when it carries the prefix "\\?\", which also turns off every
// rewriting of the path; a network path "\\server\share\..." takes "\\?\UNC\" in place of its
// two leading backslashes.

/// The units that long_path_form may write before the full path it is given.
inline constexpr std::size_t kLongPathRoom = 6;

/// Whether the path of `length` units already is in a form that the system takes as it stands:
/// with the prefix "\\?\", or naming a device ("\\.\").
template <typename Unit>
constexpr bool has_literal_prefix(const Unit* path, std::size_t length) {
  return length >= 4 && path[0] == Unit{'\\'} && path[1] == Unit{'\\'} &&
         (path[2] == Unit{'?'} || path[2] == Unit{'.'}) && path[3] == Unit{'\\'};
}

/// The long form of `full`, a full path of `length` units with kLongPathRoom writable units
/// before it: `full` itself when it has a literal prefix already (has_literal_prefix); else the
/// prefix is written into the room before it, "\\?\UNC\" over the two backslashes of a network
/// path, "\\?\" before any other path. Returns where the long form starts; it ends where `full`
/// does.
template <typename Unit>
constexpr Unit* long_path_form(Unit* full, std::size_t length) {
  if (has_literal_prefix(full, length)) {
    return full;
  }
  constexpr std::string_view kLocal = "\\\\?\\";
  constexpr std::string_view kNetwork = "\\\\?\\UNC\\";
  const bool network = length >= 2 && full[0] == Unit{'\\'} && full[1] == Unit{'\\'};
  const std::string_view prefix = network ? kNetwork : kLocal;
  Unit* const start = full + (network ? 2 : 0) - prefix.size();
  for (std::size_t at = 0; at < prefix.size(); ++at) {
    start[at] = static_cast<Unit>(prefix[at]);
  }
  return start;
}

/// A path without the prefix of its long form: where it starts and its length in units.
template <typename Unit>
struct PlainPath {
  Unit* start;
  std::size_t length;
};

/// The form of `path` (`length` units) without the prefix of a long form, as the system names
/// a file it opened (GetFinalPathNameByHandle): "\\?\UNC\server\..." becomes
/// "\\server\...", written over the prefix's "C" (the one unit before the server's name that
/// the result needs); "\\?\C:\..." becomes "C:\...". Any other path, a device path or a
/// prefixed path that names a volume by its GUID included, stays as it is.
template <typename Unit>
constexpr PlainPath<Unit> plain_path_form(Unit* path, std::size_t length) {
  const auto at = [&](std::size_t i, char c) {
    return i < length && path[i] == static_cast<Unit>(c);
  };
  if (!(at(0, '\\') && at(1, '\\') && at(2, '?') && at(3, '\\'))) {
    return {path, length};
  }
  if (at(4, 'U') && at(5, 'N') && at(6, 'C') && at(7, '\\')) {
    path[6] = Unit{'\\'};
    return {path + 6, length - 6};
  }
  // A drive letter and a colon: "\\?\Volume{...}\" has no plain form.
  const bool letter = length > 5 && ((path[4] >= Unit{'A'} && path[4] <= Unit{'Z'}) ||
                                     (path[4] >= Unit{'a'} && path[4] <= Unit{'z'}));
  if (letter && at(5, ':')) {
    return {path + 4, length - 4};
  }
  return {path, length};
}

}  // namespace zerudud::text
