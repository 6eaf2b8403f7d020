#include "text/utf16_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "text/utf16.hpp"

namespace zerudud::text {
namespace {

using namespace std::string_literals;

// Memory handed out at most `chunk` bytes a read, then a read error when `fails`.
struct Chunks {
  std::string_view rest;
  std::size_t chunk = 1;
  bool fails = false;
};

long read_chunks(void* context, char* buffer, std::size_t size) {
  Chunks& chunks = *static_cast<Chunks*>(context);
  if (chunks.rest.empty() && chunks.fails) {
    return -1;
  }
  const std::size_t count = std::min({size, chunks.chunk, chunks.rest.size()});
  std::memcpy(buffer, chunks.rest.data(), count);
  chunks.rest.remove_prefix(count);
  return static_cast<long>(count);
}

// `text` as UTF-16 little-endian bytes.
std::string little_endian(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

struct Read {
  std::string text;
  bool failed = false;
};

// Everything the decoder hands on, read in pieces of at most `size` bytes.
Read read_through(std::string_view raw, std::size_t chunk, std::size_t size, bool fails = false) {
  const auto decoder = std::make_unique<Utf16Decoder>();
  Chunks chunks{raw, chunk, fails};
  const Source source = utf16_source(*decoder, {read_chunks, &chunks});
  Read read;
  char buffer[64];
  for (;;) {
    const long got = source.read(source.context, buffer, size);
    if (got <= 0) {
      read.failed = got < 0;
      return read;
    }
    read.text.append(buffer, static_cast<std::size_t>(got));
  }
}

// UTF-16 little-endian text after its mark arrives as UTF-8, the mark as the UTF-8 mark; every
// other text arrives byte for byte; at every size of the raw reads and of the reads asked for.
TEST(Utf16Source, ConvertsMarkedLittleEndianOnly) {
  struct Case {
    const char* name;
    std::string raw;
    std::string want;
  };
  const std::string mark = "\xFF\xFE";
  const Case cases[] = {
      {"empty", "", ""},
      {"one byte", "\xFF", "\xFF"},
      {"the mark alone", mark, "\xEF\xBB\xBF"},
      {"CR LF, a zero and a Ctrl-Z pass as characters", mark + little_endian(u"a\r\n\0b\x1A"s),
       "\xEF\xBB\xBF"
       "a\r\n\0b\x1A"s},
      {"two and three bytes, and a surrogate pair",
       mark + little_endian(u"\u00E9\u8A2D\U0001F600\n"),
       "\xEF\xBB\xBF\xC3\xA9\xE8\xA8\xAD\xF0\x9F\x98\x80\n"},
      {"U+011A holds a Ctrl-Z byte that is none", mark + little_endian(u"\u011A"),
       "\xEF\xBB\xBF\xC4\x9A"},
      {"a lone surrogate, then an odd byte at the end", mark + little_endian(u"\xD83Dz") + "q",
       "\xEF\xBB\xBF\xEF\xBF\xBDz\xEF\xBF\xBD"},
      {"UTF-8 text", "ZUD_OVOD_TOLV = t\r\n", "ZUD_OVOD_TOLV = t\r\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"big-endian with its mark", "\xFE\xFF\0a"s, "\xFE\xFF\0a"s},
      {"little-endian without a mark", "a\0b\0"s, "a\0b\0"s},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {1, 2, 3, 5, 4096}) {
      for (const std::size_t size : {1, 2, 3, 4, 64}) {
        SCOPED_TRACE(std::string(c.name) + ", raw reads of " + std::to_string(chunk) +
                     ", reads of " + std::to_string(size));
        const Read read = read_through(c.raw, chunk, size);
        EXPECT_EQ(read.text, c.want);
        EXPECT_FALSE(read.failed);
      }
    }
  }
}

// A read error arrives after the text converted before it, in both kinds of text.
TEST(Utf16Source, ReadErrorAfterTheText) {
  for (const std::size_t chunk : {1, 3, 4096}) {
    SCOPED_TRACE(chunk);
    Read read = read_through("\xFF\xFE" + little_endian(u"ab"), chunk, 64, true);
    EXPECT_EQ(read.text,
              "\xEF\xBB\xBF"
              "ab");
    EXPECT_TRUE(read.failed);
    read = read_through("ab", chunk, 64, true);
    EXPECT_EQ(read.text, "ab");
    EXPECT_TRUE(read.failed);
  }
}

TEST(Utf16Source, TellsUtf16ByItsStart) {
  struct Case {
    const char* name;
    std::string start;
    Utf16Sign want;
  };
  const Case cases[] = {
      {"UTF-8", "ZUD_OVOD_TOLV = t\n", Utf16Sign::none},
      {"empty", "", Utf16Sign::none},
      {"little-endian with its mark, which is read", "\xFF\xFEZ\0U\0"s,
       Utf16Sign::little_endian_mark},
      {"big-endian with its mark", "\xFE\xFF\0Z\0U"s, Utf16Sign::big_endian_mark},
      {"little-endian without a mark", little_endian(u"ZUD_OVOD_TOLV = t\r\n"),
       Utf16Sign::little_no_mark},
      {"big-endian without a mark", "\0#\0 \0c\0\r\0\n"s, Utf16Sign::big_no_mark},
      {"one character is too little to tell", "Z\0"s, Utf16Sign::none},
      {"a zero byte in UTF-8 text", "ZUD\0_OVOD"s, Utf16Sign::none},
      {"non-ASCII UTF-16 is not guessed", little_endian(u"\u00E9\u00E9\u00E9"), Utf16Sign::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16_sign(c.start), c.want);
  }
}

}  // namespace
}  // namespace zerudud::text
