// The message box of the Windows desktop launcher. Only zerududw.exe links this file: it is
// what brings USER32.dll into a program.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstddef>

#include "platform/desktop.hpp"
#include "text/slice.hpp"
#include "text/utf16.hpp"
#include "text/utf8.hpp"

namespace zerudud::platform {

namespace {

// The box's text in UTF-16: never more code units than the UTF-8 bytes it came from.
constexpr std::size_t kBoxUnits = 8192;
wchar_t box_text[kBoxUnits];

}  // namespace

void show_failure(std::string_view text, bool warning) {
  std::size_t used = 0;
  while (!text.empty() && used + 1 < kBoxUnits) {
    // The longest run that is all UTF-8, or all bytes that are none.
    const bool utf8 = text::utf8_sequence_length(text) > 0;
    std::size_t length = 0;
    while (length < text.size()) {
      const std::size_t next = text::utf8_sequence_length(text::slice(text, length));
      if ((next > 0) != utf8) {
        break;
      }
      length += next > 0 ? next : 1;
    }
    // Only the ANSI code page takes the system; UTF-8 converts by the rules of text/utf16.hpp.
    const long units =
        utf8 ? text::utf8_to_utf16(text::slice(text, 0, length), box_text + used, kBoxUnits - used)
             : ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(length),
                                     box_text + used, static_cast<int>(kBoxUnits - 1 - used));
    if (units <= 0) {
      break;
    }
    used += static_cast<std::size_t>(units);
    text.remove_prefix(length);
  }
  box_text[used] = L'\0';
  ::MessageBoxW(nullptr, box_text, L"zerudud",
                MB_OK | MB_SETFOREGROUND | (warning ? MB_ICONWARNING : MB_ICONERROR));
}

}  // namespace zerudud::platform
