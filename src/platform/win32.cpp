// The Windows side of the launcher's platform seam. It uses the wide (UTF-16) interfaces
// throughout, so no character of a path, a command line or a message is lost to the ANSI code
// page on the way: the portable code hands over UTF-8 (see program.hpp for the arguments),
// converted by the rules of text/utf16.hpp (win32.hpp). Only a tool command that is no UTF-8 is
// read in the ANSI code page, which is what a settings file written before meant, and only
// output to a file or pipe is written in it, as it always was. zerudud-check's and
// zerududw.exe's own questions to the system are inspect_win32.cpp's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/platform.hpp"
#include "platform/start_words.hpp"
#include "platform/win32.hpp"
#include "text/slice.hpp"
#include "text/utf16.hpp"
#include "text/utf8.hpp"

namespace zerudud::platform {

namespace {

using win32::int_size;
using win32::narrow;
using win32::widen_ansi;
using win32::widen_utf8;

HANDLE handle_of(File file) {
  return reinterpret_cast<HANDLE>(file.handle);
}

// A tool command is read as UTF-8 when it is well-formed UTF-8, else in the ANSI code page, in
// which every settings file was read before UTF-8 was; so an existing file keeps its meaning,
// and a file saved as UTF-8 (Notepad's default) is read as what it shows.
int widen_command(std::string_view tool_command, wchar_t* out, std::size_t size) {
  return text::is_utf8(tool_command) ? widen_utf8(tool_command, out, size)
                                     : widen_ansi(tool_command, out, size);
}

// The command line that CreateProcessW is handed (Start::command_line), written to `out` when
// `out` is not null and it has fewer than `size` code units. Returns its length in code units.
// The project path comes from the program's wide arguments, so it is always UTF-8.
std::size_t wide_command_line(std::string_view tool_command, std::string_view project_path,
                              wchar_t* out, std::size_t size) {
  const int tool = widen_command(tool_command, nullptr, 0);
  const std::size_t project = text::utf16_length(project_path);
  const std::size_t length = static_cast<std::size_t>(std::max(tool, 0)) + 2 + project + 1;
  if (out == nullptr || length >= size || tool < 0) {
    return length;
  }
  widen_command(tool_command, out, size);
  wchar_t* at = out + tool;
  *at++ = L' ';
  *at++ = L'"';
  text::utf8_to_utf16(project_path, at, size - static_cast<std::size_t>(at - out));
  at += project;
  *at++ = L'"';
  *at = L'\0';
  return length;
}

// The prepared start (Start): its wide command line, and the tool command's words, then the
// project path and a null. A code unit takes at most three bytes in UTF-8 and two in an ANSI
// code page, so the words of a command that fits always fit their text (kCommandLineBytes);
// every word but the last ends at a blank, so they fit their slots too.
wchar_t start_line[kCommandLineSize];
char start_text[kCommandLineBytes];
const char* start_words[kCommandLineSize / 2 + 2];

// ---------------------------------------------------------------------------------------------
// Paths. A path reaches the file functions in UTF-16, and one whose full form reaches MAX_PATH
// (260 characters with its zero) as that full form behind the "\\?\" prefix, which every
// Windows opens at any length up to 32,767 characters, whatever its long path setting. Past
// kPathSize characters a path names no file here, as on Linux past PATH_MAX.

// The path as given, and its full form; the first text::kLongPathRoom units of
// `full_path_text` are room for the prefix of the long form.
wchar_t given_path[kPathSize];
wchar_t full_path_text[text::kLongPathRoom + kPathSize];

}  // namespace

namespace win32 {

const wchar_t* openable(const wchar_t* path, std::size_t length) {
  if (text::has_literal_prefix(path, length)) {
    return path;
  }
  wchar_t* const full = full_path_text + text::kLongPathRoom;
  const DWORD full_length = ::GetFullPathNameW(path, kPathSize, full, nullptr);
  if (full_length == 0) {
    return path;  // the file function says why it does not open
  }
  if (full_length >= kPathSize) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  if (length < MAX_PATH && full_length < MAX_PATH) {
    return path;
  }
  return text::long_path_form(full, full_length);
}

const wchar_t* wide_path(const char* path) {
  if (!text::is_utf8(path)) {
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return nullptr;
  }
  const long length = text::utf8_to_utf16(path, given_path, kPathSize);
  if (length < 0) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  return openable(given_path, static_cast<std::size_t>(length));
}

}  // namespace win32

namespace {

using win32::openable;
using win32::wide_path;

// ---------------------------------------------------------------------------------------------
// Messages. Each part of a message is read as UTF-8, a run of bytes that is no UTF-8 (text from
// a settings file written in the code page) in the ANSI code page, and converted a piece at a
// time through these buffers: UTF-8 and the ANSI code pages take at least one byte for each
// UTF-16 code unit, the ANSI code pages at most three bytes (UTF-8, where it is one).
constexpr std::size_t kPieceUnits = 1024;
wchar_t message_text[kPieceUnits];
wchar_t console_text[2 * kPieceUnits];  // each line feed with a carriage return before it
char code_page_text[3 * kPieceUnits];

// Where a message goes: a console, or else the runtime's stream in text mode, which writes
// each line feed as CR LF.
struct Destination {
  HANDLE console;  // null when the stream is no console
  std::FILE* stream;
};

void put_units(const Destination& to, const wchar_t* text, std::size_t length) {
  if (to.console != nullptr) {
    // The console shows every character as it is; its line ends are CR LF as on a stream.
    std::size_t count = 0;
    for (std::size_t i = 0; i < length; ++i) {
      if (text[i] == L'\n') {
        console_text[count++] = L'\r';
      }
      console_text[count++] = text[i];
    }
    const wchar_t* at = console_text;
    while (count > 0) {
      DWORD written = 0;
      if (!::WriteConsoleW(to.console, at, static_cast<DWORD>(count), &written, nullptr) ||
          written == 0) {
        return;  // the message is lost; the run goes on
      }
      at += written;
      count -= written;
    }
    return;
  }
  // No best fit: a character the code page lacks shows as '?', never as a look-alike that
  // names another file. A UTF-8 code page takes neither the flag nor a default character.
  const bool utf8_code_page = ::GetACP() == CP_UTF8;
  const int bytes = ::WideCharToMultiByte(
      CP_ACP, utf8_code_page ? 0 : WC_NO_BEST_FIT_CHARS, text, int_size(length), code_page_text,
      int_size(sizeof code_page_text), utf8_code_page ? nullptr : "?", nullptr);
  if (bytes > 0) {
    std::fwrite(code_page_text, 1, static_cast<std::size_t>(bytes), to.stream);
  }
}

void put_text(const Destination& to, std::string_view text) {
  while (!text.empty()) {
    // The longest piece that is all UTF-8, or all bytes that are none, whose code units fit
    // the buffer with a zero.
    const bool utf8 = text::utf8_sequence_length(text) > 0;
    std::size_t length = 0;
    while (length < text.size()) {
      const std::size_t next = text::utf8_sequence_length(text::slice(text, length));
      const std::size_t step = next > 0 ? next : 1;
      if ((next > 0) != utf8 || length + step >= kPieceUnits) {
        break;
      }
      length += step;
    }
    const std::string_view piece = text::slice(text, 0, length);
    const int units = utf8 ? widen_utf8(piece, message_text, kPieceUnits)
                           : widen_ansi(piece, message_text, kPieceUnits);
    if (units > 0) {
      put_units(to, message_text, static_cast<std::size_t>(units));
    }
    text.remove_prefix(length);
  }
}

// ---------------------------------------------------------------------------------------------
// The key wait.

// Shift, Ctrl, Alt and the lock keys change the state of the keyboard; pressed alone, they are
// not the key press that the wait is for.
bool is_modifier(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// A key press ends the wait when it brings a character, or when it is a key without one
// (a function key, an arrow, Insert, Delete, Home, End, Page Up, Page Down) that is no
// modifier. Releases, mouse, focus, menu and window size events do not.
bool ends_wait(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) {
    return false;
  }
  return event.Event.KeyEvent.uChar.UnicodeChar != 0 ||
         !is_modifier(event.Event.KeyEvent.wVirtualKeyCode);
}

// Wide buffers of the calls below that return a path or a text.
wchar_t module_path[kPathSize];
wchar_t final_path[kPathSize];
// CreateProcessW may write into the command line it is given, so it gets a copy of its own.
wchar_t process_line[kCommandLineSize];

}  // namespace

bool win32::create_process(const Start& start, DWORD flags, PROCESS_INFORMATION& process) {
  if (start.command_line == nullptr || start.length >= kCommandLineSize) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::memcpy(process_line, start.command_line, (start.length + 1) * sizeof process_line[0]);
  // All zero but its size: the tool gets the default window and standard handles.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  return ::CreateProcessW(nullptr, process_line, nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                          &startup, &process) != 0;
}

int open_for_reading(const char* path, File& file) {
  const wchar_t* const name = wide_path(path);
  if (name == nullptr) {
    return -1;
  }
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory fails to open, as it should.
  const HANDLE handle = ::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kNoSuchFile : -1;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  return 0;
}

long read(File file, char* buffer, std::size_t size) {
  const DWORD want = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!::ReadFile(handle_of(file), buffer, want, &got, nullptr)) {
    // A pipe whose writer has gone has simply ended.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(got);
}

void close(File& file) {
  if (file.handle != -1) {
    ::CloseHandle(handle_of(file));
    file.handle = -1;
  }
}

bool is_regular_file(File file) {
  return ::GetFileType(handle_of(file)) == FILE_TYPE_DISK;
}

std::size_t directory_length(std::string_view path) {
  // Windows takes the slash for a separator as well: "C:\Program Files/zerudud/zerudud.exe".
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

int user_settings_folder(char* /*buffer*/, std::size_t /*size*/) {
  return -1;
}

bool looks_beside_executable_second() {
  return true;
}

int executable_path(char* buffer, std::size_t size) {
  const DWORD length = ::GetModuleFileNameW(nullptr, module_path, kPathSize);
  // A path that filled the whole buffer was cut short (and is not zero-terminated on older
  // systems), so it is of no use.
  if (length == 0 || length >= kPathSize) {
    return -1;
  }
  // The module's path is the one it was started by, a link's included; the file it leads to
  // is the one the system names for the open file, behind the "\\?\" prefix. Where that
  // cannot be had, the module's path stands.
  const wchar_t* path = module_path;
  DWORD path_length = length;
  const wchar_t* const name = openable(module_path, length);
  const HANDLE file =
      name == nullptr
          ? INVALID_HANDLE_VALUE
          : ::CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const DWORD final_length = ::GetFinalPathNameByHandleW(file, final_path, kPathSize,
                                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(file);
    if (final_length > 0 && final_length < kPathSize) {
      const auto plain = text::plain_path_form(final_path, final_length);
      path = plain.start;
      path_length = static_cast<DWORD>(plain.length);
    }
  }
  return narrow(path, path_length, buffer, size) < 0 ? -1 : 0;
}

std::size_t text_length(std::string_view text) {
  return text::utf16_length(text);
}

void prepare_start(std::string_view tool_command, const char* project_path, Start& out) {
  out = Start{};
  out.length = wide_command_line(tool_command, project_path, start_line, kCommandLineSize);
  // A tool command that the code page cannot read has no command line to hand over.
  if (out.length >= kCommandLineSize || widen_command(tool_command, nullptr, 0) < 0) {
    return;
  }
  out.command_line = start_line;
  set_start_words(tool_command, project_path, start_text, sizeof start_text, start_words,
                  sizeof start_words / sizeof start_words[0], out);
}

int start_process(const Start& start) {
  PROCESS_INFORMATION process{};
  if (!win32::create_process(start, 0, process)) {
    return -1;
  }
  // The launcher never waits for the tool; the handles are closed so that none is left open.
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return 0;
}

void wait_for_key() {
  // The console itself, not standard input, which may be redirected from a file.
  const HANDLE console =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD saved_mode = 0;
  if (::GetConsoleMode(console, &saved_mode)) {
    // Mode 0: no line input, no echo, and Ctrl+C arrives as an ordinary key instead of
    // stopping the process.
    ::SetConsoleMode(console, 0);
    INPUT_RECORD event;
    DWORD got = 0;
    // The read waits until an event is there; one that fails, or brings nothing, ends the wait.
    while (::ReadConsoleInputW(console, &event, 1, &got) && got == 1 && !ends_wait(event)) {
    }
    ::SetConsoleMode(console, saved_mode);
  }
  ::CloseHandle(console);
}

void write(Stream stream, std::string_view a, std::string_view b, std::string_view c) {
  std::FILE* const to = stream == Stream::out ? stdout : stderr;
  const HANDLE handle =
      ::GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  const bool console =
      handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
  const Destination destination{console ? handle : nullptr, to};
  for (const std::string_view part : {a, b, c}) {
    put_text(destination, part);
  }
  // Standard output is buffered when it is not a console; the message must be out before a
  // key wait, and in order with the other stream.
  if (!console) {
    std::fflush(to);
  }
}

}  // namespace zerudud::platform
