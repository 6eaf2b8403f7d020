/*
 * Tests split_command_line, which splits a command line by Windows rules into arguments, copying
 * their text into a caller's byte buffer and their pointers into a caller's slot array closed by a
 * null entry. It returns the argument count, or -1 when either buffer is too small. The first test
 * checks the quote and backslash rules with room to spare, so only the splitting is judged. The
 * second sizes both buffers exactly and one short, and fills them with guard values to show that
 * nothing past the given sizes is touched.
 */
#include "system_rules/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace zerudud::system_rules {
namespace {

// One input line with a name for the failure trace and the arguments it must split into.
struct SplitCase {
  const char* name;
  std::string_view line;
  std::vector<std::string> want;
};

TEST(SplitCommandLine, WindowsRules) {
  const SplitCase cases[] = {
      {"empty line", "", {}},
      {"blanks and tabs only", " \t  \t", {}},
      {"blanks and tabs separate", "  a\tb  \t c ", {"a", "b", "c"}},
      // The program name.
      {"a quoted program name with a blank",
       "\"C:\\Program Files\\t.exe\" -x",
       {"C:\\Program Files\\t.exe", "-x"}},
      {"a quoted program name ends at the next quote, backslash or not",
       "\"/opt/r\\\" x",
       {"/opt/r\\", "x"}},
      {"the arguments begin right after the program name's closing quote",
       "\"p q\"r s",
       {"p q", "r", "s"}},
      {"an unquoted program name keeps its quotes and backslashes",
       "a\"b\\\" c",
       {"a\"b\\\"", "c"}},
      {"an unclosed quote in the program name runs to the end", "\"a b", {"a b"}},
      {"an empty quoted program name", "\"\" x", {"", "x"}},
      // The arguments after it.
      {"quotes inside an argument", "p a\"b c\"d e", {"p", "ab cd", "e"}},
      {"a tab inside quotes", "p \"a\tb\"", {"p", "a\tb"}},
      {"an unclosed quote runs to the end", "p a \"b c  ", {"p", "a", "b c  "}},
      {"an empty quoted argument", "p \"\" b", {"p", "", "b"}},
      {"two quotes within quotes are one quote", "p \"a\"\"b\"", {"p", "a\"b"}},
      {"and the quoted part goes on", "p \"say \"\"hi\"\"\" x", {"p", "say \"hi\"", "x"}},
      {"four quotes are one quote", "p \"\"\"\"", {"p", "\""}},
      {"two quotes outside quotes open and close", "p a\"\"b c", {"p", "ab", "c"}},
      {"backslashes are literal elsewhere",
       "p C:\\dir\\\\sub\\ x\\",
       {"p", "C:\\dir\\\\sub\\", "x\\"}},
      {"one backslash before a quote gives a quote", "p a\\\"b", {"p", "a\"b"}},
      {"two backslashes before a quote give one, and the quote opens",
       "p a\\\\\"b c\"",
       {"p", "a\\b c"}},
      {"three backslashes before a quote give one and a quote",
       "p a\\\\\\\"b c",
       {"p", "a\\\"b", "c"}},
      {"four backslashes before a quote give two, and the quote closes",
       "p \"a\\\\\\\\\" b",
       {"p", "a\\\\", "b"}},
      {"an escaped quote inside quotes", "p \"a \\\" b\"", {"p", "a \" b"}},
      {"a trailing backslash inside quotes", "p \"C:\\dir\\\\\" x", {"p", "C:\\dir\\", "x"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 64 bytes and 8 slots exceed what any case needs, so a wrong split shows as a mismatch rather
    // than a failure for lack of room.
    char text[64];
    const char* args[8];
    const int count = split_command_line(c.line, text, sizeof text, args, 8);
    ASSERT_EQ(count, static_cast<int>(c.want.size()));
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(args[i], c.want[i]) << "argument " << i;
    }
    // The slot right after the last argument must hold the closing null, even for an empty line
    // where it is slot 0.
    EXPECT_EQ(args[count], nullptr);
  }
}

// The arguments need their text with one zero each, and one slot more than their count for the
// closing null entry. One byte or one slot less fails, and nothing is written past either.
TEST(SplitCommandLine, OverflowFailsWithoutWritingPast) {
  struct Case {
    const char* name;
    std::string_view line;
    std::size_t text_needed;
    std::size_t slots_needed;
  };
  const Case cases[] = {
      {"empty line", "", 0, 1},
      {"one argument", "abc", 4, 2},
      {"three arguments", " a \"b c\" \"\"", 7, 4},
      {"backslashes and an escaped quote", "p x\\\\\\\"y", 7, 3},
      {"a quoted program name", "\"a b\"c", 6, 3},
  };
  constexpr char kGuard = '\x7e';
  const char* const kGuardSlot = "guard";
  for (const Case& c : cases) {
    for (const bool text_short : {false, true}) {
      for (const bool slots_short : {false, true}) {
        // The sizes are unsigned, so taking one from a need of zero would wrap around; "empty
        // line" needs no text, so only its slot-short case runs, with zero slots.
        if ((text_short && c.text_needed == 0) || (slots_short && c.slots_needed == 0)) {
          continue;
        }
        SCOPED_TRACE(std::string(c.name) + (text_short ? ", text one byte short" : "") +
                     (slots_short ? ", one slot short" : ""));
        // For "three arguments", "a", "b c" and "" take 2 + 4 + 1 = 7 bytes with their zeros, and
        // three pointers plus the null take 4 slots.
        const std::size_t text_size = c.text_needed - (text_short ? 1 : 0);
        const std::size_t slots = c.slots_needed - (slots_short ? 1 : 0);
        char text[32];
        const char* args[8];
        // Prefilled guards let the loops below spot any byte or slot written past the sizes passed
        // in.
        std::memset(text, kGuard, sizeof text);
        std::fill(std::begin(args), std::end(args), kGuardSlot);
        const int count = split_command_line(c.line, text, text_size, args, slots);
        // Success means slots_needed - 1 arguments, since one slot holds the closing null; "abc"
        // gives 1.
        EXPECT_EQ(count, text_short || slots_short ? -1 : static_cast<int>(c.slots_needed - 1));
        // Bytes from text_size onward lie outside the buffer the call was given and must keep the
        // guard, whether the call succeeded or failed.
        for (std::size_t i = text_size; i < sizeof text; ++i) {
          EXPECT_EQ(text[i], kGuard) << "text byte " << i;
        }
        // Likewise every slot from `slots` up to 8 must still hold the guard pointer.
        for (std::size_t i = slots; i < 8; ++i) {
          EXPECT_EQ(args[i], kGuardSlot) << "slot " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zerudud::system_rules
