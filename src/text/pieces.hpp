// How a text is cut into pieces: a piece ends after its line feed, or after `limit` characters
// when the line is longer, so the pieces of one line start every `limit` characters. The
// characters are those left by the text-mode rules, which drop only a carriage return right
// before a line feed: a place within a line is the same before and after them, so a scan of the
// bytes as stored finds the same pieces. The reader (read_piece), the project scan and
// zerudud-check's look-alike search all cut by these two functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zerudud::text {

/// What of the characters that follow goes on a piece.
struct PieceCut {
  std::size_t length = 0;  // the characters that go on the piece, its line feed included
  bool ends = false;       // the piece is over with them
};

/// How many of `next` go on a piece that holds `taken` characters, fewer than `limit`: up to
/// and including the first line feed, at most `limit - taken` of them.
inline PieceCut cut_piece(std::string_view next, std::size_t taken, std::size_t limit) {
  const std::size_t room = limit - taken;
  const std::size_t window = next.size() < room ? next.size() : room;
  const void* const line_feed = window == 0 ? nullptr : std::memchr(next.data(), '\n', window);
  if (line_feed != nullptr) {
    return {static_cast<std::size_t>(static_cast<const char*>(line_feed) - next.data()) + 1, true};
  }
  return {window, window == room};
}

/// How many whole pieces of its line lie before the character `at`, in a line that starts at
/// `line_start` (offsets in the same text).
constexpr std::uint64_t pieces_before(std::uint64_t line_start, std::uint64_t at,
                                      std::size_t limit) {
  return (at - line_start) / limit;
}

/// Where the piece that holds the character `at` starts, in a line that starts at `line_start`.
constexpr std::uint64_t piece_start(std::uint64_t line_start, std::uint64_t at, std::size_t limit) {
  return line_start + pieces_before(line_start, at, limit) * limit;
}

}  // namespace zerudud::text
