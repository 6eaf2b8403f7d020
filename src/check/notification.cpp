#include "check/notification.hpp"

#include <cstring>

#include "text/slice.hpp"
#include "text/utf8.hpp"

namespace zerudud::check {

namespace {

// Appends `piece` to the `length` bytes in `out` when it fits whole with the zero byte after
// it; returns whether it did.
bool append(std::string_view piece, char* out, std::size_t size, std::size_t& length) {
  if (size == 0 || piece.size() > size - 1 - length) {
    return false;
  }
  std::memcpy(out + length, piece.data(), piece.size());
  length += piece.size();
  return true;
}

// Writes `text` into `out` with a backslash before each byte of `special`, keeping `reserve`
// bytes free for what the caller adds after it; returns the length written.
std::size_t escape(std::string_view text, std::string_view special, char* out, std::size_t size,
                   std::size_t reserve) {
  std::size_t length = 0;
  const std::size_t room = size > reserve ? size - reserve : 0;
  for (const char c : text) {
    const char escaped[] = {'\\', c};
    const bool is_special = special.find(c) != std::string_view::npos;
    const std::string_view piece =
        is_special ? std::string_view(escaped, 2) : std::string_view(escaped + 1, 1);
    if (!append(piece, out, room, length)) {
      break;
    }
  }
  return length;
}

}  // namespace

std::size_t notification_body(std::string_view text, char* out, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::size_t length = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t sequence = text::utf8_sequence_length(text::slice(text, at));
    std::string_view piece = text::slice(text, at, sequence == 0 ? 1 : sequence);
    if (sequence == 0) {
      piece = "\xEF\xBF\xBD";
    } else if (piece == "&") {
      piece = "&amp;";
    } else if (piece == "<") {
      piece = "&lt;";
    } else if (piece == ">") {
      piece = "&gt;";
    }
    if (!append(piece, out, size, length)) {
      break;
    }
    at += sequence == 0 ? 1 : sequence;
  }
  out[length] = '\0';
  return length;
}

std::size_t escape_backslashes(std::string_view text, char* out, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t length = escape(text, "\\", out, size, 0);
  out[length] = '\0';
  return length;
}

std::size_t gvariant_string(std::string_view text, char* out, std::size_t size) {
  // Room for the two quotes and the zero byte, else not even an empty string fits.
  if (size < 3) {
    if (size != 0) {
      out[0] = '\0';
    }
    return 0;
  }
  out[0] = '\'';
  std::size_t length = 1 + escape(text, "'\\", out + 1, size - 1, 1);
  out[length++] = '\'';
  out[length] = '\0';
  return length;
}

}  // namespace zerudud::check
