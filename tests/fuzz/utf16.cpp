// Fuzz target: arbitrary bytes as UTF-8, as UTF-16 code units, and as a settings file that the
// UTF-16 source reads. The first byte picks the size of the source's reads (fuzz_support.hpp).
// Each conversion must agree with a plain model of its rule (a well-formed character kept, each
// byte that begins none and each lone surrogate U+FFFD), its length function must count what it
// writes, UTF-16 text must come back from UTF-8 unchanged but for its lone surrogates, and the
// source must hand on the same text at any read size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "text/utf16.hpp"
#include "text/utf16_source.hpp"
#include "text/utf8.hpp"

namespace {

using namespace zerudud::text;

// The model of the UTF-8 rule: well-formed sequences as they stand, U+FFFD for any other byte.
std::string repaired_utf8(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    out += length > 0 ? std::string(text.substr(0, length)) : std::string("\xEF\xBF\xBD");
    text.remove_prefix(length > 0 ? length : 1);
  }
  return out;
}

// The model of the UTF-16 rule: pairs as they stand, U+FFFD for a surrogate without its partner.
std::u16string repaired_utf16(const std::u16string& text) {
  std::u16string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
        text[at + 1] <= 0xDFFF) {
      out += unit;
      out += text[++at];
    } else {
      out += unit >= 0xD800 && unit <= 0xDFFF ? u'\uFFFD' : unit;
    }
  }
  return out;
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out(utf16_length(text) + 1, u'\0');
  const long units = utf8_to_utf16(text, out.data(), out.size());
  fuzz::expect(units == static_cast<long>(out.size() - 1), "utf16_length counts what is written");
  out.pop_back();
  return out;
}

std::string to_utf8(const std::u16string& text) {
  std::string out(utf8_length(text.data(), text.size()) + 1, '\0');
  const long bytes = utf16_to_utf8(text.data(), text.size(), out.data(), out.size());
  fuzz::expect(bytes == static_cast<long>(out.size() - 1), "utf8_length counts what is written");
  out.pop_back();
  return out;
}

struct Chunks {
  std::string_view rest;
  std::size_t chunk;
};

long read_chunks(void* context, char* buffer, std::size_t size) {
  Chunks& chunks = *static_cast<Chunks*>(context);
  const std::size_t count = std::min({size, chunks.chunk, chunks.rest.size()});
  std::memcpy(buffer, chunks.rest.data(), count);
  chunks.rest.remove_prefix(count);
  return static_cast<long>(count);
}

Utf16Decoder decoder;

std::string through_source(std::string_view raw, std::size_t chunk, std::size_t size) {
  Chunks chunks{raw, chunk};
  const Source source = utf16_source(decoder, {read_chunks, &chunks});
  std::string out;
  static char buffer[kBlockSize];
  for (long got = 0; (got = source.read(source.context, buffer, size)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t read_size = fuzz::block_size(data[0]);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The bytes as UTF-8.
  const std::string repaired = repaired_utf8(bytes);
  const std::u16string wide = to_utf16(bytes);
  fuzz::expect(to_utf8(wide) == repaired, "UTF-8 comes back from UTF-16 as the model repairs it");
  fuzz::expect(is_utf8(repaired), "the repaired text is UTF-8");
  fuzz::expect(is_utf8(bytes) == (repaired == bytes), "only text that is no UTF-8 is repaired");

  // The bytes as UTF-16 little-endian code units (an odd last byte left out).
  std::u16string units;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
  }
  const std::string narrowed = to_utf8(units);
  fuzz::expect(is_utf8(narrowed), "UTF-16 converts to UTF-8");
  fuzz::expect(to_utf16(narrowed) == repaired_utf16(units),
               "UTF-16 comes back from UTF-8 as the model repairs it");

  // The bytes as a settings file: with the mark, converted as the units are (an odd byte at the
  // end one U+FFFD more); without it, as they stand.
  const std::string marked = std::string(kUtf16LeByteOrderMark) + std::string(bytes);
  const std::string want =
      "\xEF\xBB\xBF" + narrowed + (bytes.size() % 2 != 0 ? "\xEF\xBF\xBD" : "");
  fuzz::expect(through_source(marked, read_size, kBlockSize) == want,
               "the source converts marked UTF-16 whatever the size of the raw reads");
  fuzz::expect(through_source(marked, kBlockSize, read_size) == want,
               "the source converts marked UTF-16 whatever the size of its own reads");
  if (bytes.substr(0, 2) != kUtf16LeByteOrderMark) {
    fuzz::expect(through_source(bytes, read_size, read_size) == bytes,
                 "the source hands unmarked text on as it stands");
  }

  // The bytes as a full path: its long form is the path behind the prefix.
  std::u16string room(kLongPathRoom, u'#');
  room += units;
  char16_t* const start = long_path_form(room.data() + kLongPathRoom, units.size());
  const std::u16string form(start, room.data() + room.size());
  const bool literal = has_literal_prefix(units.data(), units.size());
  const bool network = !literal && units.substr(0, 2) == u"\\\\";
  fuzz::expect(literal   ? form == units
               : network ? form == u"\\\\?\\UNC\\" + units.substr(2)
                         : form == u"\\\\?\\" + units,
               "the long form is the full path behind its prefix");
  // A drive path or a network path comes back from its long form.
  const bool drive =
      units.size() >= 2 && units[1] == u':' &&
      ((units[0] >= u'A' && units[0] <= u'Z') || (units[0] >= u'a' && units[0] <= u'z'));
  if (drive || network) {
    const PlainPath<char16_t> plain = plain_path_form(start, form.size());
    fuzz::expect(std::u16string(plain.start, plain.length) == units,
                 "a drive or network path comes back from its long form");
  }
  return 0;
}
