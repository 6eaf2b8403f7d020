// The text of the desktop notification that zerudud-check --open shows, as each route to the
// notification server wants it. Pure: they only copy and escape text.
#pragma once

#include <cstddef>
#include <string_view>

namespace zerudud::check {

/// The most bytes that notification_body writes for one byte of text: "&amp;".
inline constexpr std::size_t kBodyBytesPerByte = 5;

/// Writes into `out` (`size` bytes) the body of a notification that says `text`: servers read
/// markup in a body, so `&`, `<` and `>` become "&amp;", "&lt;" and "&gt;"; they take only
/// UTF-8, so each byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD. Ends it
/// with a zero byte and returns its length. Where `out` is too small the body ends before the
/// first character or entity that does not fit; kBodyBytesPerByte bytes for each byte of
/// `text`, and one more, always suffice.
std::size_t notification_body(std::string_view text, char* out, std::size_t size);

/// Writes into `out` (`size` bytes) `text` with a backslash before each backslash, as
/// notify-send wants its body: it reads C escapes such as "\b" in it. Ends it with a zero byte
/// and returns its length; where `out` is too small it ends before the first character that
/// does not fit, so an escape is never cut in two. Twice the length of `text`, and one more,
/// always suffice.
std::size_t escape_backslashes(std::string_view text, char* out, std::size_t size);

/// Writes into `out` (`size` bytes) `text` as a string in GVariant's text form, as gdbus reads
/// its parameters: in single quotes, with a backslash before each quote and backslash. Ends it
/// with a zero byte and returns its length; where `out` is too small the string holds as much
/// of `text` as fits and is still closed. Twice the length of `text`, and three more, always
/// suffice.
std::size_t gvariant_string(std::string_view text, char* out, std::size_t size);

}  // namespace zerudud::check
