// The project part of zerudud-check's report: where the deciding tag is and why it wins, or
// that there is none, with the near misses worth telling.
#include <algorithm>
#include <cstring>

#include "check/report.hpp"
#include "platform/platform.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

// A tag is at most this long; the near-miss search looks at this much around "<cpu>".
constexpr std::size_t kTagRoom = 16;
// The report names at most this many near misses.
constexpr int kMostNearMisses = 8;

platform::File project_file;
text::Reader project_reader;
char piece[kProjectPieceLimit + 1];
char previous_tail[kTagRoom];  // the end of the piece before, for tags split across two
std::size_t previous_tail_length = 0;

// Opens the project at `path` for project_reader. Returns 0, or -1 when it fails to open.
int open_project(const char* path) {
  if (platform::open_for_reading(path, project_file) != 0) {
    return -1;
  }
  text::open_source(project_reader, {platform::read_file, &project_file});
  return 0;
}

// The number of line feeds in the file before `offset`, read as stored.
std::uint64_t line_feeds_before(const char* path, std::uint64_t offset) {
  platform::File file;
  std::uint64_t count = 0;
  if (platform::open_for_reading(path, file) != 0) {
    return 0;
  }
  std::uint64_t at = 0;
  while (at < offset) {
    const std::size_t want = offset - at < sizeof project_reader.buffer
                                 ? static_cast<std::size_t>(offset - at)
                                 : sizeof project_reader.buffer;
    const long got = platform::read(file, project_reader.buffer, want);
    if (got <= 0) {
      break;
    }
    for (long i = 0; i < got; ++i) {
      count += project_reader.buffer[i] == '\n' ? 1 : 0;
    }
    at += static_cast<std::uint64_t>(got);
  }
  platform::close(file);
  return count;
}

// Calls `found(tag family, column)` for each exact tag that starts in `text`.
template <typename Found>
void each_tag(std::string_view text, Found found) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    for (const FamilyEntry& entry : kFamilies) {
      if (text::slice(text, at, entry.tag.size()) == entry.tag) {
        found(entry, at);
        break;
      }
    }
  }
}

void say_place(std::uint64_t line, std::uint64_t column) {
  say("line ");
  say(static_cast<long long>(line));
  say(", column ");
  say(static_cast<long long>(column));
}

void explain_deciding_tag(const char* path, const ScanResult& scan) {
  const std::uint64_t line = line_feeds_before(path, scan.line_offset) + 1;
  const std::uint64_t column = scan.tag_offset - scan.line_offset + 1;
  const std::uint64_t piece_in_line = (scan.piece_offset - scan.line_offset) / kProjectPieceLimit;
  say("  deciding tag: ");
  say(family_entry(scan.family).tag);
  say(" at ");
  say_place(line, column);
  say(" (piece ");
  say(static_cast<long long>(piece_in_line + 1));
  say(" of that line; a piece is a line, or 254 characters of a longer one)\n");

  // The deciding piece once more, for the tags beside the winner.
  if (open_project(path) != 0) {
    return;
  }
  std::uint64_t at_line = 1;
  std::uint64_t at_piece = 0;
  std::size_t length = 0;
  while ((length = text::read_piece(project_reader, piece, kProjectPieceLimit)) != 0) {
    if (at_line == line && at_piece == piece_in_line) {
      break;
    }
    if (piece[length - 1] == '\n') {
      ++at_line;
      at_piece = 0;
    } else {
      ++at_piece;
    }
  }
  platform::close(project_file);
  const std::string_view text(piece, std::strlen(piece));
  int others = 0;
  each_tag(text, [&](const FamilyEntry& entry, std::size_t where) {
    const std::uint64_t tag_column = piece_in_line * kProjectPieceLimit + where + 1;
    if (tag_column == column) {
      return;
    }
    say(others++ == 0 ? "  also in that piece: " : ", ");
    say(entry.tag);
    say(" at column ");
    say(static_cast<long long>(tag_column));
  });
  if (others > 0) {
    say("\n  ");
    say(family_entry(scan.family).key);
    say(" wins: within the first piece that holds a tag, TOLV comes before MUK before PEXO\n");
  } else {
    say("  it is the only tag in the first piece that holds one; later tags are never looked "
        "at\n");
  }
}

// A near miss: text that a person may take for a tag, and why it is none.
struct NearMisses {
  int count = 0;
};

void say_near_miss(NearMisses& misses, std::string_view what, std::uint64_t line,
                   std::uint64_t column, std::string_view why) {
  if (misses.count++ >= kMostNearMisses) {
    return;
  }
  say("  near miss: ");
  say_quoted(what);
  say(" at ");
  say_place(line, column);
  say(": ");
  say(why);
  say("\n");
}

// Near misses within one piece: a tag in other letter case, a blank after "<cpu>", a tag after
// a zero byte, and a tag split between this piece and the one before.
void near_misses_in_piece(NearMisses& misses, std::string_view text, std::uint64_t line,
                          std::uint64_t first_column) {
  constexpr std::string_view kCpu = "<cpu>";
  const std::size_t zero = text.find('\0');
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::string_view from = text::slice(text, at);
    if (!same_ignoring_case(text::slice(from, 0, kCpu.size()), kCpu)) {
      continue;
    }
    const std::uint64_t column = first_column + at;
    std::size_t key_at = kCpu.size();
    while (key_at < from.size() && (from[key_at] == ' ' || from[key_at] == '\t')) {
      ++key_at;
    }
    for (const FamilyEntry& entry : kFamilies) {
      const std::string_view key = text::slice(from, key_at, entry.key.size());
      if (!same_ignoring_case(key, entry.key)) {
        continue;
      }
      const std::string_view shown = text::slice(from, 0, key_at + entry.key.size());
      if (key_at > kCpu.size()) {
        say_near_miss(misses, shown, line, column, "a blank after \"<cpu>\" makes no tag");
      } else if (shown != entry.tag) {
        say_near_miss(misses, shown, line, column, "tags match only in their exact letter case");
      } else if (zero != std::string_view::npos && zero < at) {
        say_near_miss(misses, shown, line, column,
                      "hidden by a zero byte earlier in its piece, which ends the piece for the "
                      "tag tests");
      }
      break;
    }
  }
  // A tag that starts in the piece before and ends in this one belongs to neither.
  if (previous_tail_length > 0) {
    char joined[2 * kTagRoom];
    const std::size_t head = std::min(text.size(), kTagRoom);
    std::memcpy(joined, previous_tail, previous_tail_length);
    std::memcpy(joined + previous_tail_length, text.data(), head);
    const std::string_view both(joined, previous_tail_length + head);
    each_tag(both, [&](const FamilyEntry& entry, std::size_t where) {
      if (where < previous_tail_length && where + entry.tag.size() > previous_tail_length) {
        say_near_miss(misses, entry.tag, line, first_column - (previous_tail_length - where),
                      "split between two pieces of a long line (a piece is 254 characters), so "
                      "neither holds it");
      }
    });
  }
}

// Tags after the first Ctrl-Z, which ends the file for the scan.
void near_misses_after_ctrl_z(NearMisses& misses, const char* path) {
  platform::File file;
  if (platform::open_for_reading(path, file) != 0) {
    return;
  }
  std::uint64_t base = 0;
  std::uint64_t ctrl_z = 0;
  bool seen = false;
  std::size_t kept = 0;  // bytes carried over from the block before, for tags across blocks
  char* const buffer = project_reader.buffer;
  for (;;) {
    const long got = platform::read(file, buffer + kept, text::kBlockSize);
    if (got <= 0) {
      break;
    }
    const std::string_view block(buffer, kept + static_cast<std::size_t>(got));
    if (!seen) {
      const std::size_t z = block.find(text::kCtrlZ, kept);
      if (z != std::string_view::npos) {
        seen = true;
        ctrl_z = base + z;
      }
    }
    if (seen) {
      const std::size_t from = ctrl_z > base ? static_cast<std::size_t>(ctrl_z - base) : 0;
      each_tag(text::slice(block, from), [&](const FamilyEntry& entry, std::size_t) {
        if (misses.count++ < kMostNearMisses) {
          say("  near miss: ");
          say(entry.tag);
          say(" after the Ctrl-Z byte at offset ");
          say(static_cast<long long>(ctrl_z));
          say(", which ends the file: nothing after it is read\n");
        }
      });
    }
    // Keep the last few bytes, so that a tag across two blocks is seen once.
    kept = std::min(block.size(), kTagRoom - 1);
    std::memmove(buffer, block.data() + block.size() - kept, kept);
    base += block.size() - kept;
    if (misses.count >= kMostNearMisses) {
      break;
    }
  }
  platform::close(file);
}

void explain_no_tag(const char* path) {
  say("  no family tag: looked for <cpu>TOLV, <cpu>MUK and <cpu>PEXO, matched exactly\n");
  if (open_project(path) != 0) {
    return;
  }
  NearMisses misses;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  previous_tail_length = 0;
  std::size_t length = 0;
  while (misses.count < kMostNearMisses &&
         (length = text::read_piece(project_reader, piece, kProjectPieceLimit)) != 0) {
    const std::string_view text(piece, length);
    near_misses_in_piece(misses, text, line, column);
    if (piece[length - 1] == '\n') {
      ++line;
      column = 1;
      previous_tail_length = 0;
    } else {
      column += length;
      previous_tail_length = std::min(length, kTagRoom - 1);
      std::memcpy(previous_tail, piece + length - previous_tail_length, previous_tail_length);
    }
  }
  platform::close(project_file);
  near_misses_after_ctrl_z(misses, path);
  if (misses.count > kMostNearMisses) {
    say("  and more near misses\n");
  }
}

}  // namespace

bool explain_project(const char* path, Family& family) {
  say("\nProject: ");
  say_quoted(path);
  say("\n");
  family = kNoFamily;
  if (open_project(path) != 0) {
    say("  cannot be opened: ");
    say_open_failure(path);
    say("\n");
    return false;
  }
  const ScanResult scan = scan_for_family(project_reader);
  platform::close(project_file);
  family = scan.family;
  if (scan.family != kNoFamily) {
    explain_deciding_tag(path, scan);
  } else {
    explain_no_tag(path);
  }
  return true;
}

}  // namespace zerudud::check
