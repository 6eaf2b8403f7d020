// The questions on Windows that zerudud-check alone asks: the console's width and the
// environment. The registry's are in association_registry_win32.cpp.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>

#include "platform/association.hpp"

namespace zerudud::platform {

std::size_t output_columns() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !::GetConsoleMode(out, &mode)) {
    return 0;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(out, &info) || info.dwSize.X <= 0) {
    return 80;
  }
  return static_cast<std::size_t>(info.dwSize.X);
}

const char* environment_value(const char* name) {
  return std::getenv(name);
}

bool mime_database_stale(const char* /*mime_folder*/) {
  return false;
}

}  // namespace zerudud::platform
