// Runs a desktop program as Explorer does and reads the message box it shows, as a user sees it:
//   box_probe COMMAND_LINE
// Starts COMMAND_LINE without a console and watches for a dialog window (class "#32770") of that
// process. When one shows, it prints its title, the kind of its icon (error, warning,
// information, question, none or other), and its text, then presses OK and waits for the
// program to end. Last it prints the full 32-bit exit code. Output, in UTF-8:
//   box: yes | box: none
//   title: TITLE          (only with a box)
//   icon: KIND
//   text:
//   TEXT...
//   exit 0x%08lX | timeout
// A program still running 20 seconds after its start (or after OK) is ended: "timeout".
#include <windows.h>

#include <cstdio>
#include <string>

#include "../common/wide_text.hpp"

namespace {

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK find_box(HWND window, LPARAM data) {
  Search& search = *reinterpret_cast<Search*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t name[16];
  if (process == search.process && ::IsWindowVisible(window) &&
      ::GetClassNameW(window, name, 16) > 0 && std::wstring(name) == L"#32770") {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

struct Parts {
  HWND icon = nullptr;
  std::wstring text;
};

std::wstring window_text(HWND window) {
  const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The box's static controls: the one that shows an icon, and the one that holds the text (the
// buttons are of another class).
BOOL CALLBACK find_parts(HWND child, LPARAM data) {
  Parts& parts = *reinterpret_cast<Parts*>(data);
  wchar_t name[16];
  if (::GetClassNameW(child, name, 16) <= 0 || ::lstrcmpiW(name, L"Static") != 0) {
    return TRUE;
  }
  const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON) {
    parts.icon = child;
  } else {
    const std::wstring text = window_text(child);
    if (!text.empty()) {
      parts.text = text;
    }
  }
  return TRUE;
}

// The pixels of a `width` by `height` picture drawn into `dc` at 0,0, top row first.
std::basic_string<COLORREF> pixels(HDC dc, int width, int height) {
  std::basic_string<COLORREF> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out += ::GetPixel(dc, x, y);
    }
  }
  return out;
}

// The icon as the screen shows it, compared with each standard icon drawn on the same background:
// the icon handle cannot be compared, since the box's process loads icons of its own.
const char* icon_kind(HWND control) {
  if (control == nullptr ||
      reinterpret_cast<HICON>(::SendMessageW(control, STM_GETICON, 0, 0)) == nullptr) {
    return "none";
  }
  RECT area;
  ::GetWindowRect(control, &area);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const HDC screen = ::GetDC(nullptr);
  const HDC shown = ::CreateCompatibleDC(screen);
  const HDC drawn = ::CreateCompatibleDC(screen);
  const HBITMAP shown_bitmap = ::CreateCompatibleBitmap(screen, width, height);
  const HBITMAP drawn_bitmap = ::CreateCompatibleBitmap(screen, width, height);
  ::SelectObject(shown, shown_bitmap);
  ::SelectObject(drawn, drawn_bitmap);
  ::BitBlt(shown, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  const std::basic_string<COLORREF> seen = pixels(shown, width, height);
  const HBRUSH background = ::CreateSolidBrush(::GetPixel(shown, 0, 0));
  const RECT all = {0, 0, width, height};
  const struct {
    LPCWSTR id;
    const char* kind;
  } kinds[] = {{IDI_ERROR, "error"},
               {IDI_WARNING, "warning"},
               {IDI_INFORMATION, "information"},
               {IDI_QUESTION, "question"}};
  const char* kind = "other";
  for (const auto& candidate : kinds) {
    ::FillRect(drawn, &all, background);
    ::DrawIconEx(drawn, 0, 0, ::LoadIconW(nullptr, candidate.id), width, height, 0, nullptr,
                 DI_NORMAL);
    if (pixels(drawn, width, height) == seen) {
      kind = candidate.kind;
      break;
    }
  }
  ::DeleteObject(background);
  ::DeleteDC(shown);
  ::DeleteDC(drawn);
  ::DeleteObject(shown_bitmap);
  ::DeleteObject(drawn_bitmap);
  ::ReleaseDC(nullptr, screen);
  return kind;
}

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: box_probe COMMAND_LINE\n");
    return 2;
  }
  std::wstring line = argv[1];
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
    std::fprintf(stderr, "box_probe: cannot start (error %lu)\n", ::GetLastError());
    return 4;
  }
  Search search = {process.dwProcessId, nullptr};
  for (int tries = 0; tries < 200 && search.found == nullptr; ++tries) {
    if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) {
      break;
    }
    ::EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
  }
  if (search.found == nullptr) {
    std::printf("box: none\n");
  } else {
    // Time for the box to be painted before its icon is read from the screen.
    ::Sleep(500);
    Parts parts;
    ::EnumChildWindows(search.found, find_parts, reinterpret_cast<LPARAM>(&parts));
    std::printf("box: yes\ntitle: %s\nicon: %s\ntext:\n%s\n",
                wide_text::utf8(window_text(search.found).c_str()).c_str(), icon_kind(parts.icon),
                wide_text::utf8(parts.text.c_str()).c_str());
    ::PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  }
  if (::WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
    std::printf("timeout\n");
    return 0;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit 0x%08lX\n", code);
  return 0;
}
