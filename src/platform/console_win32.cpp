// The console conventions of Windows programs, apart from the calls in win32.cpp.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/platform.hpp"

namespace zerudud::platform {

bool owns_console() {
  // A console program started from a command prompt shares the prompt's console; one that
  // Explorer started (double-clicked, or a file dropped on it) got a console of its own, which
  // closes when the program ends.
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1) {
    return false;
  }
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode);
}

bool windows_conventions() {
  return true;
}

}  // namespace zerudud::platform
