// A source for the text reader that reads UTF-16 text as UTF-8: the settings file may be saved
// as Windows writes "Unicode" text (Notepad, PowerShell 5.1's ">"), UTF-16 little-endian with a
// byte-order mark, and is then read exactly as the same text saved as UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/slice.hpp"
#include "text/text_reader.hpp"

namespace zerudud::text {

/// The byte-order mark of UTF-16 little-endian text, and of big-endian text.
inline constexpr std::string_view kUtf16LeByteOrderMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeByteOrderMark = "\xFE\xFF";

/// Whether `start`, a file's first bytes, begins with the UTF-16 little-endian byte-order mark:
/// the one test by which utf16_source converts a file and utf16_sign names its form.
constexpr bool has_utf16_le_mark(std::string_view start) {
  return slice(start, 0, kUtf16LeByteOrderMark.size()) == kUtf16LeByteOrderMark;
}

/// The state of a source made by utf16_source. Its fields belong to it.
struct Utf16Decoder {
  Source raw;
  bool decided = false;  // the first bytes were looked at
  bool utf16 = false;    // they were the little-endian mark: the text is converted
  bool raw_ended = false;
  bool raw_failed = false;
  unsigned char input[4096];  // raw bytes read and not converted yet: input[begin, end)
  std::size_t begin = 0;
  std::size_t end = 0;
  char output[4];  // the UTF-8 bytes of a character that did not fit the last read
  std::size_t output_begin = 0;
  std::size_t output_end = 0;
};

/// A source that reads `raw` through `decoder`, which must outlive it. When `raw` begins with
/// the UTF-16 little-endian byte-order mark, its text is read as UTF-16 little-endian and handed
/// on as UTF-8, the mark included (as the UTF-8 mark, which the settings reader skips): a
/// surrogate without its partner, and an odd byte at the end, become U+FFFD. Any other text,
/// UTF-16 big-endian or without a mark included, is handed on byte for byte.
Source utf16_source(Utf16Decoder& decoder, Source raw);

/// What the start of a file says of UTF-16, the one rule by which zerudud tells that text.
enum class Utf16Sign {
  none,                // no sign of UTF-16
  little_endian_mark,  // the little-endian byte-order mark: utf16_source converts such text
  big_endian_mark,     // the big-endian byte-order mark
  little_no_mark,      // UTF-16 little-endian text without a mark
  big_no_mark,         // UTF-16 big-endian text without a mark
};

/// How many bytes of a file's start utf16_sign looks at.
inline constexpr std::size_t kUtf16SignBytes = 16;

/// Guesses, from the first bytes of a file, whether it is UTF-16 text, and so, read byte for
/// byte, with a zero byte after or before every ASCII character. Text without a mark is taken
/// for UTF-16 only when its first characters, up to eight, are all ASCII, each beside a zero.
Utf16Sign utf16_sign(std::string_view start);

}  // namespace zerudud::text
