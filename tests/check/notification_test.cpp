#include "check/notification.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zerudud::check {
namespace {

using namespace std::string_literals;

// What a notification server is handed: markup entities for the three markup characters, and
// U+FFFD for each byte that is not UTF-8, in a buffer that may be too small.
TEST(Notification, Body) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t size;
    std::string want;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain text stays", "no tag in blinky.proj", 64, "no tag in blinky.proj"},
      {"the markup characters", "a&b <i>x.proj", 64, "a&amp;b &lt;i&gt;x.proj"},
      {"a tag as the summary names it", "<cpu>TOLV", 64, "&lt;cpu&gt;TOLV"},
      {"an entity is escaped again", "&amp;", 64, "&amp;amp;"},
      {"quotes and backslashes stay", "'\\\"", 64, "'\\\""},
      {"UTF-8 stays", "\xCE\xA9mega \xF0\x9F\x98\x80", 64, "\xCE\xA9mega \xF0\x9F\x98\x80"},
      {"a byte of code page 1252", "\xC9tude", 64, fffd + "tude"},
      {"each invalid byte on its own",
       "a\xFF\xFE"
       "b",
       64, "a" + fffd + fffd + "b"},
      {"a character cut short: each of its bytes", "\xF0\x9F\x98.", 64, fffd + fffd + fffd + "."},
      {"a surrogate", "\xED\xA0\x80", 64, fffd + fffd + fffd},
      {"a character cut short at the end", "x\xE8\xA8", 64, "x" + fffd + fffd},
      {"empty", "", 64, ""},
      {"the worst case fits its bound", "&&&", 3 * kBodyBytesPerByte + 1, "&amp;&amp;&amp;"},
      {"an entity that does not fit is left out whole", "a&b", 5, "a"},
      {"a character that does not fit is left out whole", "ab\xF0\x9F\x98\x80", 5, "ab"},
      {"a replacement that does not fit is left out whole", "ab\xFF", 5, "ab"},
      {"room for the zero byte alone", "abc", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[65];  // one more than the largest size, to see a write past it
    std::memset(out, 'z', sizeof out);
    const std::size_t length = notification_body(c.text, out, c.size);
    EXPECT_EQ(std::string(out, length), c.want);
    EXPECT_EQ(out[length], '\0');
    EXPECT_EQ(out[c.size], 'z') << "a byte past the buffer was written";
  }
}

// The body as each route writes it into an argument: for notify-send, which reads C escapes,
// and for gdbus, which reads a GVariant string.
TEST(Notification, RouteArguments) {
  struct Case {
    const char* name;
    std::size_t (*write)(std::string_view, char*, std::size_t);
    std::string text;
    std::size_t size;
    std::string want;
  };
  const Case cases[] = {
      {"notify-send: plain", escape_backslashes, "a 'b' \"c\"", 64, "a 'b' \"c\""},
      {"notify-send: a backslash", escape_backslashes, "x\\by\\", 64, "x\\\\by\\\\"},
      {"notify-send: an escape is not cut", escape_backslashes, "ab\\", 4, "ab"},
      {"notify-send: empty", escape_backslashes, "", 1, ""},
      {"gdbus: plain", gvariant_string, "a \"b\"", 64, "'a \"b\"'"},
      {"gdbus: a quote and a backslash", gvariant_string, "it's a\\b", 64, "'it\\'s a\\\\b'"},
      {"gdbus: empty", gvariant_string, "", 3, "''"},
      {"gdbus: too small, still closed", gvariant_string, "abc", 4, "'a'"},
      {"gdbus: an escape is not cut", gvariant_string, "a'", 5, "'a'"},
      {"gdbus: no room for the quotes", gvariant_string, "abc", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[65];  // one more than the largest size, to see a write past it
    std::memset(out, 'z', sizeof out);
    const std::size_t length = c.write(c.text, out, c.size);
    EXPECT_EQ(std::string(out, length), c.want);
    EXPECT_EQ(out[length], '\0');
    EXPECT_EQ(out[c.size], 'z') << "a byte past the buffer was written";
  }
}

}  // namespace
}  // namespace zerudud::check
