#include "system_rules/shell_link.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zerudud::system_rules {
namespace {

std::string le(std::uint32_t value, std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  }
  return bytes;
}

std::string utf16le(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += le(unit, 2);
  }
  return bytes + le(0, 2);
}

// A shortcut as Windows writes one: the header with its flags, an item list of `id_list` bytes
// where it has one, and a LinkInfo whose local path is `base` and `suffix`, in the ANSI code page
// (here Latin-1, with "?" for what it lacks) or, where `wide`, in UTF-16 as well.
struct Shortcut {
  std::uint32_t flags = shell_link::kHasLinkInfo;
  std::size_t id_list = 0;
  std::u16string_view base = u"C:\\Tools\\pexo.exe";
  std::u16string_view suffix = u"";
  bool wide = false;
};

std::string ansi(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += unit < 0x100 ? static_cast<char>(unit) : '?';
  }
  return bytes + '\0';
}

std::string bytes_of(const Shortcut& s) {
  std::string link = le(0x4C, 4) + std::string(shell_link::kClassId) + le(s.flags, 4);
  link.resize(0x4C, '\0');
  if ((s.flags & shell_link::kHasTargetIdList) != 0) {
    link += le(static_cast<std::uint32_t>(s.id_list), 2) + std::string(s.id_list, '\x14');
  }
  const std::uint32_t header = s.wide ? 0x24 : 0x1C;
  const std::string volume = le(0x11, 4) + le(3, 4) + le(0, 4) + le(0x10, 4) + '\0';
  const std::string strings = ansi(s.base) + ansi(s.suffix);
  std::string wide_strings;
  if (s.wide) {
    wide_strings = utf16le(s.base) + utf16le(s.suffix);
  }
  const auto base_at = static_cast<std::uint32_t>(header + volume.size());
  const auto suffix_at = static_cast<std::uint32_t>(base_at + ansi(s.base).size());
  const auto wide_at = static_cast<std::uint32_t>(base_at + strings.size());
  std::string info = le(0, 4) + le(header, 4) + le(shell_link::kVolumeIdAndLocalBasePath, 4) +
                     le(header, 4) + le(base_at, 4) + le(0, 4) + le(suffix_at, 4);
  if (s.wide) {
    info += le(wide_at, 4) + le(wide_at + static_cast<std::uint32_t>(utf16le(s.base).size()), 4);
  }
  info += volume + strings + wide_strings;
  const std::string size = le(static_cast<std::uint32_t>(info.size()), 4);
  info.replace(0, 4, size);
  return link + info + le(0, 4);
}

// The path a shortcut leads to, from the bytes a check reads of it; none where they are no
// shortcut, name no local path, are cut short, or the path holds more than ASCII or does not
// fit.
TEST(ShellLink, TheLocalPathItLeadsTo) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t room;
    const char* target;
  };
  Shortcut with_items;
  with_items.flags |= shell_link::kHasTargetIdList;
  with_items.id_list = 300;
  Shortcut split;
  split.base = u"\\\\server\\share\\";
  split.suffix = u"pexo.exe";
  Shortcut wide;
  wide.base = u"C:\\Pexo Tools\\";
  wide.suffix = u"pexo.exe";
  wide.wide = true;
  Shortcut wide_beyond_ascii = wide;
  wide_beyond_ascii.base = u"C:\\\u03A9 Tools\\\U0001F600.exe";
  Shortcut ansi_only;
  ansi_only.base = u"C:\\Caf\u00E9\\pexo.exe";
  Shortcut no_info;
  no_info.flags = shell_link::kHasTargetIdList;
  const std::string plain = bytes_of(Shortcut{});
  const Case cases[] = {
      {"a path in ANSI", plain, 260, "C:\\Tools\\pexo.exe"},
      {"after an item list", bytes_of(with_items), 260, "C:\\Tools\\pexo.exe"},
      {"a base path and its suffix", bytes_of(split), 260, "\\\\server\\share\\pexo.exe"},
      {"a path in UTF-16", bytes_of(wide), 260, "C:\\Pexo Tools\\pexo.exe"},
      {"ANSI beyond ASCII, which the code page would decide", bytes_of(ansi_only), 260, ""},
      {"UTF-16 beyond ASCII, not named", bytes_of(wide_beyond_ascii), 260, ""},
      {"no LinkInfo", bytes_of(no_info), 260, ""},
      {"cut inside the path", plain.substr(0, plain.size() - 12), 260, ""},
      {"cut inside the header", plain.substr(0, 20), 260, ""},
      {"no shortcut", "L\0\0\0" + plain.substr(4, 16) + "\x7F", 260, ""},
      {"a path one byte too long", plain, 17, ""},
      {"a path that just fits", plain, 18, "C:\\Tools\\pexo.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[260] = "left over";
    const std::size_t length = shell_link_target(c.bytes, out, c.room);
    EXPECT_EQ(std::string(out, length), c.target);
    EXPECT_EQ(out[length], '\0');
  }
}

}  // namespace
}  // namespace zerudud::system_rules
