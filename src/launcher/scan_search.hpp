// The block searches of the project scan: each finds, in a block of the reader's buffer, the
// places where a tag may start, the portable one a byte at a time with memchr, the x86 ones
// (SSE2, AVX2, AVX-512 VBMI, in scan_x86.cpp) many bytes at once. The scan (scan.cpp) tests
// each place it is handed and keeps the rule of pieces; which search it uses is chosen once,
// when it starts.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "launcher/launcher.hpp"

namespace zerudud::search {

// Every tag starts with these bytes; the block search looks for them and leaves the rest of
// the test to tag_at.
inline constexpr std::string_view kTagStart = "<cpu";

// Each search has two parts. find_tag_start returns the first place in [from, to) where a tag
// may start (at least every place where one does), or `to`; where the search `finds_ctrl_z`,
// the first place of a Ctrl-Z too, if it comes first. It may read bytes up to `readable_end`
// beyond `to`, and from the 64-byte boundary at or before `from`, whatever they hold: the
// reader's buffer starts on such a boundary. find_last returns the last `byte` in
// [first, last), or nullptr.
//
// The vector searches find the Ctrl-Z in the same pass as the tag starts, one more compare of
// bytes they hold already, where the reader would look for it in a pass of its own. The
// portable search leaves it to the reader: its memchr stops at every '<', and a second call
// for the Ctrl-Z at each of them costs more than the reader's one pass.
using FindTagStart = const char* (*)(const char* from, const char* to, const char* readable_end);

struct BlockSearch {
  FindTagStart find_tag_start;
  const char* (*find_last)(const char* first, const char* last, char byte);
  bool finds_ctrl_z;
};

inline const char* find_tag_start_portable(const char* from, const char* to, const char*) {
  const void* const open = std::memchr(from, kTagStart[0], static_cast<std::size_t>(to - from));
  return open != nullptr ? static_cast<const char*>(open) : to;
}

inline const char* find_last_portable(const char* first, const char* last, char byte) {
  if (first == last ||
      std::memchr(first, byte, static_cast<std::size_t>(last - first)) == nullptr) {
    return nullptr;
  }
  while (*--last != byte) {
  }
  return last;
}

inline constexpr BlockSearch kPortableSearch = {find_tag_start_portable, find_last_portable, false};

// find_tag_start for the few bytes at the end of what was read, where a call of memchr would
// cost more than the loop.
inline const char* find_tag_start_bytewise(const char* from, const char* to, const char*) {
  while (from != to && *from != kTagStart[0] && *from != text::kCtrlZ) {
    ++from;
  }
  return from;
}

/// The search asked for; one that this build or processor lacks falls back to the portable one.
BlockSearch choose(ScanSearch search);

}  // namespace zerudud::search
