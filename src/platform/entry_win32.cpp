// The Windows entry point. The executables are linked with -municode: the runtime splits the
// wide command line (GetCommandLineW) by its usual rules, the rules of the ANSI arguments, and
// starts here; each argument goes on as UTF-8, with every character it holds.
#include <cstddef>
#include <cwchar>

#include "platform/program.hpp"
#include "text/utf16.hpp"

// The runtime expands wildcards in the arguments when this is nonzero, which would turn a
// project path holding '*' or '?' into the name of some other file. mingw-w64 leaves it off
// unless its runtime was configured otherwise; defining it here keeps it off with any runtime.
extern "C" {
int _dowildcard = 0;
}

namespace {

// A command line holds at most 32,767 UTF-16 code units (CreateProcess's limit), so all the
// arguments together hold at most that many, each taking at most three bytes in UTF-8 (four
// for a pair), and there are at most 16,384 of them: each but the last takes a blank after it
// and at least one character or two quotes.
constexpr std::size_t kCommandLineUnits = 32767;
constexpr std::size_t kMostArguments = (kCommandLineUnits + 1) / 2;
char argument_text[3 * kCommandLineUnits + kMostArguments];
char* arguments[kMostArguments + 1];

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv) {
  // Arguments that did not fit would be left out, never cut; by the sizes above none is.
  int count = 0;
  std::size_t used = 0;
  for (; count < argc && static_cast<std::size_t>(count) < kMostArguments; ++count) {
    // A lone surrogate, which no UTF-8 can hold, becomes U+FFFD.
    const long length = zerudud::text::utf16_to_utf8(
        argv[count], std::wcslen(argv[count]), argument_text + used, sizeof argument_text - used);
    if (length < 0) {
      break;
    }
    arguments[count] = argument_text + used;
    used += static_cast<std::size_t>(length) + 1;
  }
  arguments[count] = nullptr;
  return zerudud::platform::program(count, arguments);
}
