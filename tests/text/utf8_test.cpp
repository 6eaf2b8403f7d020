#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zerudud::text {
namespace {

using namespace std::string_literals;

// The boundaries of well-formed UTF-8 (Unicode, table 3-7), and what falls just outside them.
TEST(Utf8, SequenceLength) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t want;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII, and only the first character counts", "ab", 1},
      {"a zero byte is a character", "\0"s, 1},
      {"two bytes", "\xC3\x89", 2},
      {"three bytes", "\xE8\xA8\xAD", 3},
      {"four bytes", "\xF0\x9F\x98\x80", 4},
      {"the lowest of three bytes", "\xE0\xA0\x80", 3},
      {"the highest code point", "\xF4\x8F\xBF\xBF", 4},
      {"a lone continuation byte", "\x80", 0},
      {"C0 and C1 only make overlong forms", "\xC1\xBF", 0},
      {"an overlong form of three bytes", "\xE0\x9F\xBF", 0},
      {"an overlong form of four bytes", "\xF0\x8F\xBF\xBF", 0},
      {"a surrogate", "\xED\xA0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"F5 leads nothing", "\xF5\x80\x80\x80", 0},
      {"cut short", "\xE8\xA8", 0},
      {"a character of code page 1252 before a letter", "\xC9tude", 0},
      {"a continuation byte missing in the middle", "\xF0\x9Fz\x80", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_sequence_length(c.text), c.want);
  }
  EXPECT_TRUE(is_utf8("C:\\Étude\\😀.exe"));
  EXPECT_TRUE(is_utf8(""));
  EXPECT_FALSE(is_utf8("C:\\\xC9tude\\tool.exe"));
}

// Where a text can be handed on without splitting a character.
TEST(Utf8, CompleteLength) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t want;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"whole characters", "a\xC3\x89\xF0\x9F\x98\x80", 7},
      {"a lead byte alone at the end", "ab\xF0", 2},
      {"a character cut after two of its four bytes", "ab\xF0\x9F", 2},
      {"a character cut after three of its four bytes", "ab\xF0\x9F\x98", 2},
      {"a two-byte character cut short", "\xC3", 0},
      {"bytes that never become a character are not held", "ab\x80\x80\x80\x80", 6},
      // It may begin a character, and goes out with the next bytes or the last write.
      {"a byte of code page 1252 that leads in UTF-8", "ab\xC9", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_complete_length(c.text), c.want);
  }
}

}  // namespace
}  // namespace zerudud::text
