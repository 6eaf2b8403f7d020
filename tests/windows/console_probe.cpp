// Runs a console program in a console of its own, as Explorer does for a double-click, or in
// this program's console, as a command prompt does, and tells whether it waited for a key:
//   console_probe own|shared COMMAND_LINE
// "own" starts it with a new console (CREATE_NEW_CONSOLE). When it is still running after
// 3 seconds, the probe attaches to that console and prints the first line of text in its
// screen buffer, the last three, and whether the window is tall enough for every line written
// so far and 80 columns wide (or as large as the screen allows); then it types one key into it, and
// waits for the program to end. "shared" starts it on this program's console (made first when there
// is none), with that console as its standard handles. Output:
//   waiting: yes | waiting: no
//   first: FIRST LINE      (own, while waiting)
//   last: LINE             (three times: the last three lines)
//   window: fits | window: ROWSxCOLUMNS of a buffer of ROWSxCOLUMNS, largest ROWSxCOLUMNS
//   exit 0x%08lX | timeout
// A program still running 10 seconds later is ended: "timeout".
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../common/wide_text.hpp"

namespace {

// The lines of the console's screen buffer that hold more than blanks, up to the cursor, and
// what its window shows.
struct Screen {
  std::vector<std::wstring> lines;
  std::string window;
};

Screen read_screen() {
  const HANDLE out =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  Screen screen;
  if (out != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(out, &info)) {
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD got = 0;
      ::ReadConsoleOutputCharacterW(out, row.data(), info.dwSize.X, {0, y}, &got);
      const std::size_t end = row.find_last_not_of(L' ');
      if (end != std::wstring::npos) {
        screen.lines.push_back(row.substr(0, end + 1));
      }
    }
    const COORD largest = ::GetLargestConsoleWindowSize(out);
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int written = info.dwCursorPosition.Y + 1;
    const bool fits =
        (rows >= written || rows >= largest.Y) && (columns >= 80 || columns >= largest.X);
    char text[160];
    std::snprintf(text, sizeof text, "%dx%d of a buffer of %dx%d, largest %dx%d", rows, columns,
                  info.dwSize.Y, info.dwSize.X, largest.Y, largest.X);
    screen.window = fits ? "fits" : text;
  }
  ::CloseHandle(out);
  return screen;
}

void type_key() {
  const HANDLE in =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  INPUT_RECORD key[2] = {};
  for (int i = 0; i < 2; ++i) {
    key[i].EventType = KEY_EVENT;
    key[i].Event.KeyEvent.bKeyDown = i == 0;
    key[i].Event.KeyEvent.wRepeatCount = 1;
    key[i].Event.KeyEvent.wVirtualKeyCode = 'X';
    key[i].Event.KeyEvent.uChar.UnicodeChar = L'x';
  }
  DWORD written = 0;
  ::WriteConsoleInputW(in, key, 2, &written);
  ::CloseHandle(in);
}

HANDLE open_console(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc == 3 ? argv[1] : L"";
  if (mode != L"own" && mode != L"shared") {
    std::fprintf(stderr, "usage: console_probe own|shared COMMAND_LINE\n");
    return 2;
  }
  std::wstring line = argv[2];
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  DWORD flags = CREATE_NEW_CONSOLE;
  BOOL inherit = FALSE;
  if (mode == L"shared") {
    if (::GetConsoleWindow() == nullptr) {
      ::AllocConsole();
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = open_console(L"CONIN$");
    startup.hStdOutput = open_console(L"CONOUT$");
    startup.hStdError = startup.hStdOutput;
    flags = 0;
    inherit = TRUE;
  }
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "console_probe: cannot start (error %lu)\n", ::GetLastError());
    return 4;
  }
  const bool waiting = ::WaitForSingleObject(process.hProcess, 3000) != WAIT_OBJECT_0;
  std::printf("waiting: %s\n", waiting ? "yes" : "no");
  std::fflush(stdout);
  if (waiting && mode == L"own") {
    ::FreeConsole();
    if (::AttachConsole(process.dwProcessId)) {
      const Screen screen = read_screen();
      std::printf("first: %s\n",
                  screen.lines.empty() ? "" : wide_text::utf8(screen.lines[0].c_str()).c_str());
      for (std::size_t i = screen.lines.size() < 3 ? 0 : screen.lines.size() - 3;
           i < screen.lines.size(); ++i) {
        std::printf("last: %s\n", wide_text::utf8(screen.lines[i].c_str()).c_str());
      }
      std::printf("window: %s\n", screen.window.c_str());
      type_key();
      ::FreeConsole();
    }
  }
  if (::WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
    std::printf("timeout\n");
    return 0;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit 0x%08lX\n", code);
  return 0;
}
