#include "text/utf16_source.hpp"

#include <algorithm>
#include <cstring>

#include "text/utf16.hpp"

namespace zerudud::text {

namespace {

// Reads more raw bytes after the unconverted ones, keeping them at the front of the input.
void fill_input(Utf16Decoder& decoder) {
  const std::size_t kept = decoder.end - decoder.begin;
  std::memmove(decoder.input, decoder.input + decoder.begin, kept);
  decoder.begin = 0;
  decoder.end = kept;
  if (decoder.raw_ended) {
    return;
  }
  const long got =
      decoder.raw.read(decoder.raw.context, reinterpret_cast<char*>(decoder.input) + kept,
                       sizeof decoder.input - kept);
  if (got <= 0) {
    decoder.raw_ended = true;
    decoder.raw_failed = got < 0;
    return;
  }
  decoder.end += static_cast<std::size_t>(got);
}

// The next character of the converted text into the decoder's output. Returns false at the end.
bool convert_next(Utf16Decoder& decoder) {
  // A surrogate pair takes four bytes.
  while (decoder.end - decoder.begin < 4 && !decoder.raw_ended) {
    fill_input(decoder);
  }
  const std::size_t held = decoder.end - decoder.begin;
  if (held == 0) {
    return false;
  }
  char16_t units[2] = {};
  const std::size_t count = std::min<std::size_t>(held / 2, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* const at = decoder.input + decoder.begin + 2 * i;
    units[i] = static_cast<char16_t>(at[0] | (at[1] << 8));
  }
  Decoded next{kReplacementCharacter, 0};
  if (count > 0) {
    next = decode_utf16(units, count);
    decoder.begin += 2 * next.length;
  } else {
    decoder.begin = decoder.end;  // an odd byte at the end
  }
  decoder.output_begin = 0;
  decoder.output_end = encode_utf8(next.code_point, decoder.output);
  return true;
}

long read_converted(Utf16Decoder& decoder, char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    if (decoder.output_begin == decoder.output_end && !convert_next(decoder)) {
      break;
    }
    const std::size_t count = std::min(size - filled, decoder.output_end - decoder.output_begin);
    std::memcpy(buffer + filled, decoder.output + decoder.output_begin, count);
    decoder.output_begin += count;
    filled += count;
  }
  // A read error ends the text as soon as what was converted before it is handed on.
  return filled == 0 && decoder.raw_failed ? -1 : static_cast<long>(filled);
}

long read_decoded(void* context, char* buffer, std::size_t size) {
  Utf16Decoder& decoder = *static_cast<Utf16Decoder*>(context);
  if (!decoder.decided) {
    decoder.decided = true;
    while (decoder.end < kUtf16LeByteOrderMark.size() && !decoder.raw_ended) {
      fill_input(decoder);
    }
    decoder.utf16 =
        has_utf16_le_mark(std::string_view(reinterpret_cast<const char*>(decoder.input),
                                           std::min(decoder.end, kUtf16LeByteOrderMark.size())));
  }
  if (decoder.utf16) {
    return read_converted(decoder, buffer, size);
  }
  // Bytes looked at first go before the rest, as they came.
  if (decoder.begin < decoder.end) {
    const std::size_t count = std::min(size, decoder.end - decoder.begin);
    std::memcpy(buffer, decoder.input + decoder.begin, count);
    decoder.begin += count;
    return static_cast<long>(count);
  }
  if (decoder.raw_ended) {
    return decoder.raw_failed ? -1 : 0;
  }
  return decoder.raw.read(decoder.raw.context, buffer, size);
}

}  // namespace

Source utf16_source(Utf16Decoder& decoder, Source raw) {
  decoder.raw = raw;
  decoder.decided = false;
  decoder.utf16 = false;
  decoder.raw_ended = false;
  decoder.raw_failed = false;
  decoder.begin = 0;
  decoder.end = 0;
  decoder.output_begin = 0;
  decoder.output_end = 0;
  return {read_decoded, &decoder};
}

Utf16Sign utf16_sign(std::string_view start) {
  if (has_utf16_le_mark(start)) {
    return Utf16Sign::little_endian_mark;
  }
  if (slice(start, 0, kUtf16BeByteOrderMark.size()) == kUtf16BeByteOrderMark) {
    return Utf16Sign::big_endian_mark;
  }
  // The first characters, up to eight, each an ASCII byte beside a zero byte.
  const std::size_t units = std::min<std::size_t>(start.size() / 2, kUtf16SignBytes / 2);
  if (units < 2) {
    return Utf16Sign::none;
  }
  bool little = true;
  bool big = true;
  for (std::size_t i = 0; i < units; ++i) {
    const auto first = static_cast<unsigned char>(start[2 * i]);
    const auto second = static_cast<unsigned char>(start[2 * i + 1]);
    little = little && first != 0 && first < 0x80 && second == 0;
    big = big && first == 0 && second != 0 && second < 0x80;
  }
  return little ? Utf16Sign::little_no_mark : big ? Utf16Sign::big_no_mark : Utf16Sign::none;
}

}  // namespace zerudud::text
