// How a Windows shortcut (a .lnk file, the Shell Link format) names the file it leads to: the
// local path in its LinkInfo structure, in UTF-16 where the shortcut holds it so, else in the
// ANSI code page; a path in ASCII alone is named. Pure, so that it is tested on its own;
// zerudud-check reads the shortcut's first bytes and names the program that a tool command naming
// the shortcut should name instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/slice.hpp"

namespace zerudud::system_rules {

/// The bytes of a shortcut read for its target: the header, the item list before the LinkInfo
/// (a few hundred bytes in the shortcuts Windows makes) and the LinkInfo itself.
inline constexpr std::size_t kShellLinkHeadSize = 4096;

namespace shell_link {

inline constexpr std::size_t kHeaderSize = 0x4C;
inline constexpr std::uint32_t kHasTargetIdList = 0x1;
inline constexpr std::uint32_t kHasLinkInfo = 0x2;
inline constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
// The class identifier 00021401-0000-0000-C000-000000000046, as the file holds it.
inline constexpr std::string_view kClassId{
    "\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16};

// The little-endian number of `size` bytes at `at`; 0 where the bytes end before it.
inline std::uint32_t number_at(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t number = 0;
  if (at <= bytes.size() && bytes.size() - at >= size) {
    for (std::size_t i = size; i-- > 0;) {
      number = number << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
  }
  return number;
}

// Appends the zero-terminated string of `unit`-byte characters (1: the ANSI code page, 2:
// UTF-16LE) at `at` in `info` to `out` (`room` bytes, `used` so far), zero-terminated. False where
// it does not end within `info`, does not fit, or holds a character outside ASCII (whose ANSI
// meaning the code page would decide; a path that holds one is not named).
inline bool append_string(std::string_view info, std::size_t at, std::size_t unit, char* out,
                          std::size_t room, std::size_t& used) {
  for (; at < info.size() && info.size() - at >= unit; at += unit) {
    const std::uint32_t c = number_at(info, at, unit);
    if (c == 0) {
      out[used] = '\0';
      return true;
    }
    if (c >= 0x80 || used + 1 >= room) {
      return false;
    }
    out[used++] = static_cast<char>(c);
  }
  return false;
}

}  // namespace shell_link

/// Writes the local path that the shortcut whose first bytes are `bytes` leads to, zero-terminated,
/// into `out` (`room` bytes). Returns its length; 0, with `out` empty, where `bytes` are no
/// shortcut, name no local path (a network share, an item of the shell's own), are cut before the
/// path ends, or the path holds a character outside ASCII or does not fit.
inline std::size_t shell_link_target(std::string_view bytes, char* out, std::size_t room) {
  using namespace shell_link;
  if (room == 0) {
    return 0;
  }
  out[0] = '\0';
  const std::uint32_t flags = number_at(bytes, 0x14, 4);
  if (number_at(bytes, 0, 4) != kHeaderSize || text::slice(bytes, 4, kClassId.size()) != kClassId ||
      (flags & kHasLinkInfo) == 0) {
    return 0;
  }
  std::size_t at = kHeaderSize;
  if ((flags & kHasTargetIdList) != 0) {
    at += 2 + number_at(bytes, at, 2);
  }
  const std::string_view info = text::slice(bytes, at, number_at(bytes, at, 4));
  const std::uint32_t header = number_at(info, 4, 4);
  // Where the header holds them, the UTF-16 strings' offsets follow the ANSI ones.
  const std::size_t unit = header >= 0x24 ? 2 : 1;
  const std::uint32_t base = number_at(info, unit == 2 ? 28 : 16, 4);
  const std::uint32_t suffix = number_at(info, unit == 2 ? 32 : 24, 4);
  std::size_t used = 0;
  if ((number_at(info, 8, 4) & kVolumeIdAndLocalBasePath) == 0 || base < header ||
      suffix < header || !append_string(info, base, unit, out, room, used) ||
      !append_string(info, suffix, unit, out, room, used)) {
    out[0] = '\0';
    return 0;
  }
  return used;
}

}  // namespace zerudud::system_rules
