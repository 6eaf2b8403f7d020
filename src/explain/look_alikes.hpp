// What a person may take for a tag and the scan does not: a tag in other letter case, a blank
// after "<cpu>", a file saved as UTF-16. The search looks at the bytes that the run read, as they
// were read, cut into the scan's pieces by the text-mode rules; zerudud-check's report and the
// desktop sentence both say what it finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "launcher/launcher.hpp"
#include "text/utf16_source.hpp"

namespace zerudud {

/// The first bytes of a file as the run read them, as many as tell UTF-16 (text::utf16_sign).
struct FileStart {
  char bytes[text::kUtf16SignBytes] = {};
  std::size_t length = 0;
};

/// Adds what one read gave to `start`, as far as it has room.
void keep_start(FileStart& start, std::string_view read);

/// What `start` says of UTF-16.
text::Utf16Sign utf16_sign_of(const FileStart& start);

/// Why a look-alike is no tag.
enum class LookAlikeKind {
  letter_case,      // "<CPU>tolv": tags match only in their exact letter case
  blank_after_cpu,  // "<cpu> PEXO": a blank after "<cpu>" makes no tag
};

/// One look-alike, as written, where it starts, and the tag it seems meant to be.
struct LookAlike {
  char shown[kProjectPieceLimit] = {};  // within its piece, so it always fits
  std::size_t shown_length = 0;
  std::uint64_t line = 0;    // from 1
  std::uint64_t column = 0;  // from 1
  LookAlikeKind kind = LookAlikeKind::letter_case;
  Family family = kNoFamily;
};

/// The search keeps at most this many look-alikes, from the first 16 MiB of the project: a
/// person looks for a mistyped tag near the top, and a huge file must not hold it up.
inline constexpr std::size_t kMostLookAlikes = 8;
inline constexpr std::uint64_t kLookAlikeBytes = 16 << 20;

/// The search's state: the piece being cut, where it starts, and what was found. A value of its
/// own, handed to each call; a fresh one starts a fresh search.
struct LookAlikes {
  FileStart start;          // the project's first bytes
  std::uint64_t bytes = 0;  // the bytes looked at
  char piece[kProjectPieceLimit] = {};
  std::size_t piece_length = 0;  // the piece being cut, so far
  // Where that piece starts: the line feeds and the characters of its line before it. All zero
  // at the start, so that a search in static storage takes no room in the program's file.
  std::uint64_t lines_before = 0;
  std::uint64_t columns_before = 0;
  bool pending_carriage_return = false;  // read last; dropped if a line feed comes next
  bool stopped = false;                  // at a Ctrl-Z, or enough read or found
  std::size_t count = 0;                 // the look-alikes found; those past kMostLookAlikes
                                         // are counted, not kept
  LookAlike found[kMostLookAlikes];
};

/// Looks for look-alikes in the bytes of one read of the project, in the order read.
void look_for_look_alikes(LookAlikes& search, std::string_view bytes);

/// Ends the search at the end of what the run read: the last piece is looked at too. Calling it
/// again does nothing.
void stop_looking(LookAlikes& search);

/// The tag as it should be written, for a look-alike (the family's tag).
std::string_view meant_tag(const LookAlike& look_alike);

}  // namespace zerudud
