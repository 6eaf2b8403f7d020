// The console conventions of Windows programs (inspect.hpp), which zerudud-check follows; the
// launcher links none of them.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/inspect.hpp"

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

void grow_console(std::size_t rows) {
  if (!owns_console()) {
    return;
  }
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(out, &info)) {
    return;
  }
  // A console buffer counts its lines in a SHORT.
  constexpr std::size_t kMostRows = 32766;
  constexpr SHORT kColumns = 80;
  const SHORT want_rows = static_cast<SHORT>(rows < kMostRows ? rows : kMostRows);
  COORD size = info.dwSize;
  size.X = size.X > kColumns ? size.X : kColumns;
  size.Y = size.Y > want_rows ? size.Y : want_rows;
  if ((size.X != info.dwSize.X || size.Y != info.dwSize.Y) &&
      !::SetConsoleScreenBufferSize(out, size)) {
    return;
  }
  // The window shows the buffer from its top: a report written into a new console starts there.
  const COORD largest = ::GetLargestConsoleWindowSize(out);
  const SHORT shown_rows = want_rows < largest.Y ? want_rows : largest.Y;
  const SHORT shown_columns = kColumns < largest.X ? kColumns : largest.X;
  SMALL_RECT window = info.srWindow;
  const SHORT height = static_cast<SHORT>(window.Bottom - window.Top + 1);
  const SHORT width = static_cast<SHORT>(window.Right - window.Left + 1);
  if (height >= shown_rows && width >= shown_columns) {
    return;
  }
  window.Top = 0;
  window.Left = 0;
  window.Bottom = static_cast<SHORT>((height > shown_rows ? height : shown_rows) - 1);
  window.Right = static_cast<SHORT>((width > shown_columns ? width : shown_columns) - 1);
  ::SetConsoleWindowInfo(out, TRUE, &window);
}

bool windows_conventions() {
  return true;
}

}  // namespace zerudud::platform
