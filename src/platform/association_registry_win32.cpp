// The registry questions of the double-click part on Windows, through the wide interfaces, UTF-8
// on this side of the seam. They import ADVAPI32.dll, which zerudud-check.exe alone may
// (tests/windows/check_exe.sh): the launchers read no registry.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/association.hpp"

namespace zerudud::platform {

namespace {

// Keys and value names are short; a longer one names nothing that Explorer reads.
constexpr int kNameUnits = 1024;

bool widen(const char* text, wchar_t (&out)[kNameUnits]) {
  if (text == nullptr || text[0] == '\0') {
    out[0] = L'\0';
    return true;
  }
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, kNameUnits) > 0;
}

HKEY root_key(RegistryRoot root) {
  return root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

RegistryRead from_error(LONG error) {
  switch (error) {
    case ERROR_SUCCESS:
      return RegistryRead::ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return RegistryRead::missing;
    case ERROR_MORE_DATA:
      return RegistryRead::too_long;
    case ERROR_ACCESS_DENIED:
      return RegistryRead::denied;
    case ERROR_UNSUPPORTED_TYPE:
      return RegistryRead::not_text;
    default:
      return RegistryRead::other;
  }
}

// Opens `key` for reading its values, in the 64-bit view where the system has one (the one
// Explorer reads).
RegistryRead open_key(RegistryRoot root, const char* key, HKEY& out) {
  wchar_t wide_key[kNameUnits];
  if (!widen(key, wide_key)) {
    return RegistryRead::too_long;
  }
  return from_error(
      ::RegOpenKeyExW(root_key(root), wide_key, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &out));
}

}  // namespace

RegistryRead read_registry_text(RegistryRoot root, const char* key, const char* value_name,
                                char* out, std::size_t size) {
  out[0] = '\0';
  HKEY opened = nullptr;
  RegistryRead result = open_key(root, key, opened);
  if (result != RegistryRead::ok) {
    return result;
  }
  wchar_t wide_name[kNameUnits];
  // A value of up to 32,767 characters: the longest command line Windows starts.
  static wchar_t value[32768];
  DWORD bytes = sizeof value;
  if (!widen(value_name, wide_name)) {
    result = RegistryRead::too_long;
  } else {
    // RRF_RT_REG_SZ takes REG_EXPAND_SZ too, and expands it.
    result = from_error(
        ::RegGetValueW(opened, nullptr, wide_name, RRF_RT_REG_SZ, nullptr, value, &bytes));
  }
  ::RegCloseKey(opened);
  if (result != RegistryRead::ok) {
    return result;
  }
  const int written = ::WideCharToMultiByte(CP_UTF8, 0, value, -1, out,
                                            static_cast<int>(size < 0x7FFFFFFF ? size : 0x7FFFFFFF),
                                            nullptr, nullptr);
  if (written <= 0) {
    out[0] = '\0';
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? RegistryRead::too_long
                                                         : RegistryRead::other;
  }
  return RegistryRead::ok;
}

RegistryRead registry_value_exists(RegistryRoot root, const char* key, const char* value_name) {
  HKEY opened = nullptr;
  RegistryRead result = open_key(root, key, opened);
  if (result != RegistryRead::ok) {
    return result;
  }
  wchar_t wide_name[kNameUnits];
  result =
      widen(value_name, wide_name)
          ? from_error(::RegQueryValueExW(opened, wide_name, nullptr, nullptr, nullptr, nullptr))
          : RegistryRead::too_long;
  ::RegCloseKey(opened);
  return result;
}

}  // namespace zerudud::platform
