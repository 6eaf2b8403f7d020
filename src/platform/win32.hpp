// What win32.cpp lends inspect_win32.cpp, so that the explainer asks the system as the launcher
// does: the conversions between UTF-8 and UTF-16 or the ANSI code page, the form of a path that
// the file functions open, and the one way a tool's process is created. Nothing outside the
// platform's Windows files includes this.
#pragma once

// The C++ library's headers may have defined these already.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>
#include <cstddef>
#include <string_view>

#include "platform/platform.hpp"
#include "text/utf16.hpp"

namespace zerudud::platform::win32 {

// ---------------------------------------------------------------------------------------------
// Conversions. UTF-8 and UTF-16 convert by the rules of text/utf16.hpp; only the ANSI code page
// takes the system. Every text converted here is far shorter than INT_MAX: an argument holds at
// most the 32,767 characters of a command line, a settings line 255 bytes.

inline int int_size(std::size_t size) {
  return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// `text` read in the ANSI code page as UTF-16, into `out` (`size` units, the result
// zero-terminated) unless `out` is null. Returns the number of code units, or -1 when they do
// not fit.
inline int widen_ansi(std::string_view text, wchar_t* out, std::size_t size) {
  if (out != nullptr && size == 0) {
    return -1;
  }
  if (text.empty()) {
    if (out != nullptr) {
      out[0] = L'\0';
    }
    return 0;
  }
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), int_size(text.size()), out,
                                           out != nullptr ? int_size(size - 1) : 0);
  if (length <= 0) {
    return -1;
  }
  if (out != nullptr) {
    out[length] = L'\0';
  }
  return length;
}

// `text` read as UTF-8 in UTF-16, as widen_ansi.
inline int widen_utf8(std::string_view text, wchar_t* out, std::size_t size) {
  if (out == nullptr) {
    return int_size(text::utf16_length(text));
  }
  return static_cast<int>(text::utf8_to_utf16(text, out, size));
}

// `length` UTF-16 code units of `text` as UTF-8 in `out` (`size` bytes), zero-terminated.
// Returns the number of bytes, or -1 when they do not fit. A lone surrogate, which no UTF-8
// can hold, becomes U+FFFD.
inline int narrow(const wchar_t* text, std::size_t length, char* out, std::size_t size) {
  return static_cast<int>(text::utf16_to_utf8(text, length, out, size));
}

/// The form of the wide path `path` (`length` units) that the file functions open: `path` itself
/// while both it and its full form are shorter than MAX_PATH, which opens everywhere as it stands
/// (so that devices such as NUL, and every path that opened before, behave as they always did);
/// else the long form of its full form (text::long_path_form). A path that names a device or
/// carries the prefix already is taken as it stands. Returns null, with the last error set, when
/// the full form holds kPathSize characters or more. The form lives in win32.cpp's static
/// storage, so the next call replaces it.
const wchar_t* openable(const wchar_t* path, std::size_t length);

/// The UTF-8 path `path` as the file functions open it (see openable). Returns null, with the
/// last error set, when it is no well-formed UTF-8, which names no file, or is too long.
const wchar_t* wide_path(const char* path);

/// Creates the tool's process with `flags` on the prepared command line: the one path by which
/// both the start and its probe reach the system. Returns false, with the last error set, when
/// it was not created.
bool create_process(const Start& start, DWORD flags, PROCESS_INFORMATION& process);

}  // namespace zerudud::platform::win32
