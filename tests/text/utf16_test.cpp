#include "text/utf16.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zerudud::text {
namespace {

using namespace std::string_literals;

std::u16string to_utf16(const std::string& text) {
  std::u16string out(utf16_length(text) + 1, u'\0');
  EXPECT_EQ(utf8_to_utf16(text, out.data(), out.size()), static_cast<long>(out.size() - 1));
  out.pop_back();
  return out;
}

std::string to_utf8(const std::u16string& text) {
  std::string out(utf8_length(text.data(), text.size()) + 1, '\0');
  EXPECT_EQ(utf16_to_utf8(text.data(), text.size(), out.data(), out.size()),
            static_cast<long>(out.size() - 1));
  out.pop_back();
  return out;
}

// UTF-8 to UTF-16 and back: well-formed text returns unchanged; each byte that begins no
// well-formed sequence becomes one U+FFFD.
TEST(Utf16, FromUtf8AndBack) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::string back;
  };
  const Case cases[] = {
      {"empty", "", u"", ""},
      {"ASCII and a zero byte", "a\0b"s, u"a\0b"s, "a\0b"s},
      {"two, three and four bytes", "\xC3\x89\xE8\xA8\xAD\xF0\x9F\x98\x80",
       u"\u00C9\u8A2D\U0001F600", "\xC3\x89\xE8\xA8\xAD\xF0\x9F\x98\x80"},
      {"the ends of the planes", "\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       u"\uFFFF\U00010000\U0010FFFF", "\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"a byte of code page 1252", "\xC9tude", u"\uFFFDtude", "\xEF\xBF\xBDtude"},
      {"a sequence cut short, one U+FFFD a byte", "\xE8\xA8z", u"\uFFFD\uFFFDz",
       "\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16_length(c.utf8), c.utf16.size());
    EXPECT_EQ(to_utf16(c.utf8), c.utf16);
    EXPECT_EQ(to_utf8(c.utf16), c.back);
  }
}

// A surrogate without its partner, which no UTF-8 can hold, becomes U+FFFD.
TEST(Utf16, LoneSurrogatesToUtf8) {
  struct Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {"a pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"a high surrogate at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"a high surrogate before a letter", u"\xD83Dz", "\xEF\xBF\xBDz"},
      {"a low surrogate alone", u"\xDE00", "\xEF\xBF\xBD"},
      {"the halves of a pair the wrong way round", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"two high surrogates, then a low one", u"\xD83D\xD83D\xDE00",
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_utf8(c.utf16), c.utf8);
  }
}

// A conversion writes all of its text and the zero, or nothing.
TEST(Utf16, ConversionsFitOrFail) {
  char16_t units[3];
  EXPECT_EQ(utf8_to_utf16("ab", units, 3), 2);
  EXPECT_EQ(utf8_to_utf16("abc", units, 3), -1);
  EXPECT_EQ(units[0], u'\0');
  EXPECT_EQ(utf8_to_utf16("a\xF0\x9F\x98\x80", units, 3), -1);  // the pair takes two units
  char bytes[3];
  const std::u16string e_acute = u"\u00E9";
  EXPECT_EQ(utf16_to_utf8(e_acute.data(), 1, bytes, 3), 2);
  EXPECT_EQ(std::string(bytes), "\xC3\xA9");
  const std::u16string two = u"\u00E9a";
  EXPECT_EQ(utf16_to_utf8(two.data(), 2, bytes, 3), -1);
  EXPECT_EQ(bytes[0], '\0');
}

// The long form of a full path: "\\?\" before a drive path, "\\?\UNC\" in place of the two
// backslashes of a network path, and a path with a literal prefix as it stands.
TEST(Utf16, LongPathForm) {
  struct Case {
    const char* name;
    std::u16string full;
    std::u16string want;
  };
  const Case cases[] = {
      {"a drive path", u"C:\\a\\b.proj", u"\\\\?\\C:\\a\\b.proj"},
      {"a network path", u"\\\\server\\share\\b.proj", u"\\\\?\\UNC\\server\\share\\b.proj"},
      {"the prefix already", u"\\\\?\\C:\\b.proj", u"\\\\?\\C:\\b.proj"},
      {"a network path with the prefix", u"\\\\?\\UNC\\s\\x\\b", u"\\\\?\\UNC\\s\\x\\b"},
      {"a device", u"\\\\.\\pipe\\p", u"\\\\.\\pipe\\p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string room(kLongPathRoom, u'#');
    room += c.full;
    char16_t* const full = room.data() + kLongPathRoom;
    const char16_t* const start = long_path_form(full, c.full.size());
    EXPECT_EQ(std::u16string(start, static_cast<const char16_t*>(room.data() + room.size())),
              c.want);
    EXPECT_GE(start, room.data());
  }
}

// The plain form of a path that the system names with the prefix of its long form.
TEST(Utf16, PlainPathForm) {
  struct Case {
    const char* name;
    std::u16string path;
    std::u16string want;
  };
  const Case cases[] = {
      {"a drive path", u"\\\\?\\C:\\a\\z.exe", u"C:\\a\\z.exe"},
      {"a lower-case drive letter", u"\\\\?\\z:\\z.exe", u"z:\\z.exe"},
      {"a network path", u"\\\\?\\UNC\\server\\share\\z.exe", u"\\\\server\\share\\z.exe"},
      {"a volume named by its GUID has no plain form", u"\\\\?\\Volume{1}\\z.exe",
       u"\\\\?\\Volume{1}\\z.exe"},
      {"a path without the prefix", u"C:\\a\\z.exe", u"C:\\a\\z.exe"},
      {"a device", u"\\\\.\\C:\\z.exe", u"\\\\.\\C:\\z.exe"},
      {"the prefix alone", u"\\\\?\\", u"\\\\?\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string path = c.path;
    const PlainPath<char16_t> plain = plain_path_form(path.data(), path.size());
    EXPECT_EQ(std::u16string(plain.start, plain.length), c.want);
  }
}

}  // namespace
}  // namespace zerudud::text
