// The "Double-click" part in the Windows build, for now: the registry's answer
// (double_click_report.cpp's Windows half) waits until it fits zerudud-check.exe's 96 KiB and
// imports nothing beyond KERNEL32.dll and msvcrt.dll, so the part is left out rather than said
// in part.
#include "check/report.hpp"

namespace zerudud::check {

void explain_double_click(State& /*state*/, const char* /*path*/, bool /*streamed*/) {}

}  // namespace zerudud::check
