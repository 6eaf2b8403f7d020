// The Windows side of the explainer's questions to the system (inspect.hpp): the probe of a
// start, where a program is found, why a file does not open, full paths. The launcher links none
// of it.
#include <algorithm>
#include <cstring>

#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "platform/win32.hpp"
#include "text/utf16.hpp"
#include "text/utf8.hpp"

namespace zerudud::platform {

namespace {

using win32::narrow;
using win32::widen_ansi;
using win32::widen_utf8;

// Wide buffers of the calls below: a name or path as given, a full path, a path that the system
// found, and the system's words for an error.
wchar_t given_path[kPathSize];
wchar_t full_path_text[kPathSize];
wchar_t found_path[kPathSize];
wchar_t system_text[256];

// The system's words for `error`, without the line end and full stop that end them, into
// `reason` (`size` bytes, zero-terminated).
void system_words(DWORD error, char* reason, std::size_t size) {
  DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, system_text, sizeof system_text / sizeof system_text[0], nullptr);
  while (length > 0 && (system_text[length - 1] == L'\n' || system_text[length - 1] == L'\r' ||
                        system_text[length - 1] == L'.')) {
    --length;
  }
  if (narrow(system_text, length, reason, size) < 0) {
    reason[0] = '\0';
  }
}

// Puts `program` where the system's words for an error leave "%1" for the file's name ("%1 is
// not a valid Win32 application"), as far as `size` bytes hold it; the words stay as they are
// where they would not.
void fill_program_name(char* reason, std::size_t size, std::string_view program) {
  char* const at = std::strstr(reason, "%1");
  if (at == nullptr) {
    return;
  }
  const std::size_t rest = std::strlen(at + 2);
  if (static_cast<std::size_t>(at - reason) + program.size() + rest + 1 > size) {
    return;
  }
  std::memmove(at + program.size(), at + 2, rest + 1);
  std::memcpy(at, program.data(), program.size());
}

}  // namespace

int probe_start(const Start& start, StartProbe& out) {
  out = StartProbe{};
  PROCESS_INFORMATION process{};
  // Created suspended, the process has run nothing: its first thread, which runs the loader and
  // then the program, has not begun.
  if (!win32::create_process(start, CREATE_SUSPENDED, process)) {
    out.error = static_cast<int>(::GetLastError());
    out.not_found = out.error == ERROR_FILE_NOT_FOUND || out.error == ERROR_PATH_NOT_FOUND;
    out.denied = out.error == ERROR_ACCESS_DENIED;
    out.format_error = out.error == ERROR_BAD_EXE_FORMAT;
    system_words(static_cast<DWORD>(out.error), out.reason, sizeof out.reason);
    fill_program_name(out.reason, sizeof out.reason, start.program);
    return 0;
  }
  out.starts = true;
  DWORD length = kPathSize;
  if (::QueryFullProcessImageNameW(process.hProcess, 0, found_path, &length) &&
      length < kPathSize) {
    narrow(found_path, length, out.program, sizeof out.program);
  }
  // Ended before its thread ever ran; waited for, so that nothing of it outlives the probe.
  if (::TerminateProcess(process.hProcess, static_cast<UINT>(-1))) {
    ::WaitForSingleObject(process.hProcess, 10000);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return 0;
}

void find_program(std::string_view name, std::string_view tool_command, ProgramLookup& out) {
  out = ProgramLookup{};
  if (name.empty() || (text::is_utf8(tool_command) ? widen_utf8(name, given_path, kPathSize)
                                                   : widen_ansi(name, given_path, kPathSize)) < 0) {
    return;
  }
  // SearchPath looks where CreateProcess does, the launcher's own folder and the current one
  // first, but the two orders are not documented as the same: the result is likely, not sure.
  const DWORD length = ::SearchPathW(nullptr, given_path, L".exe", kPathSize, found_path, nullptr);
  if (length == 0 || length >= kPathSize ||
      narrow(found_path, length, out.path, sizeof out.path) < 0) {
    out.path[0] = '\0';
    return;
  }
  const wchar_t* const found = win32::openable(found_path, length);
  const DWORD attributes = found != nullptr ? ::GetFileAttributesW(found) : INVALID_FILE_ATTRIBUTES;
  out.found = attributes != INVALID_FILE_ATTRIBUTES;
  out.regular = out.found && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  out.executable = out.regular;
}

int run_and_wait(const char* /*program*/, const char* const* /*args*/) {
  // Only the Linux desktop opens projects through zerudud-check.
  return kNotRun;
}

OpenFailure why_not_opened(const char* path, char* reason, std::size_t size) {
  OpenFailure failure = OpenFailure::other;
  DWORD error = 0;
  const wchar_t* const name = win32::wide_path(path);
  const DWORD attributes = name != nullptr ? ::GetFileAttributesW(name) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = ::GetLastError();
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failure = OpenFailure::folder;
  } else {
    File file;
    if (open_for_reading(path, file) == 0) {
      close(file);
      failure = OpenFailure::none;
    } else {
      error = ::GetLastError();
    }
  }
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    failure = OpenFailure::missing;
  } else if (error == ERROR_SHARING_VIOLATION) {
    failure = OpenFailure::in_use;
  } else if (error == ERROR_ACCESS_DENIED) {
    failure = OpenFailure::no_permission;
  } else if (error == ERROR_FILENAME_EXCED_RANGE) {
    failure = OpenFailure::too_long;
  }
  reason[0] = '\0';
  if (failure == OpenFailure::folder) {
    const char text[] = "it is a folder";
    std::memcpy(reason, text, std::min(sizeof text, size));
    reason[size - 1] = '\0';
  } else if (error != 0) {
    system_words(error, reason, size);
  }
  return failure;
}

int full_path(const char* path, char* out, std::size_t size) {
  const long length =
      text::is_utf8(path) ? text::utf8_to_utf16(std::string_view(path), given_path, kPathSize) : -1;
  const DWORD full_length =
      length < 0 ? 0 : ::GetFullPathNameW(given_path, kPathSize, full_path_text, nullptr);
  if (full_length == 0 || full_length >= kPathSize ||
      narrow(full_path_text, full_length, out, size) < 0) {
    // As given, cut to fit between two characters.
    const std::string_view given(path, std::min(std::strlen(path), size - 1));
    const std::size_t copied = text::utf8_complete_length(given);
    std::memcpy(out, path, copied);
    out[copied] = '\0';
    return -1;
  }
  return 0;
}

int link_target(const char* /*path*/, char* /*out*/, std::size_t /*size*/) {
  return -1;
}

void log_to_system(std::string_view /*line*/) {}

bool may_change(const char* path) {
  const wchar_t* const name = win32::wide_path(path);
  const DWORD attributes = name != nullptr ? ::GetFileAttributesW(name) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace zerudud::platform
