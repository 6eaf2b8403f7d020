// The project part of zerudud-check's report. It renders what the launcher's own scan saw of
// each tag (scan_for_family's sink) and works none of it out again; only the look-alikes that
// the scan cannot know of (a tag in other letter case, a blank after "<cpu>", a file saved as
// UTF-16) are its own, and it calls them guesses.
#include <cstring>

#include "check/report.hpp"
#include "explain/families.hpp"
#include "platform/platform.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

// The tags the scan handed over, in the order of the file.
TagSighting sightings[kMostReportedTags];

// The report names at most this many look-alikes, from the first 16 MiB of the project: a
// person looks for a mistyped tag near the top, and a huge file must not hold the report up.
constexpr int kMostGuesses = 8;
constexpr std::uint64_t kGuessBytes = 16 << 20;

platform::File project_file;
text::Reader project_reader;
char piece[kProjectPieceLimit + 1];

std::uint64_t column_of(const TagSighting& sighting, std::uint64_t offset) {
  return offset - sighting.line_offset + 1;
}

void say_place(State& state, const TagSighting& sighting) {
  say(state, "line ");
  say(state, static_cast<long long>(sighting.line_number));
  say(state, ", column ");
  say(state, static_cast<long long>(column_of(sighting, sighting.tag_offset)));
}

void say_tag(State& state, const TagSighting& sighting) {
  say(state, family_entry(sighting.family).tag);
  say(state, " at ");
  say_place(state, sighting);
}

void say_piece_rule(State& state) {
  say(state, "a piece is a line, or ");
  say(state, static_cast<long long>(kProjectPieceLimit));
  say(state, " characters of a longer one");
}

void explain_deciding_tag(State& state, const TagSighting& deciding) {
  say(state, "  deciding tag: ");
  say_tag(state, deciding);
  say(state, " (piece ");
  say(state, static_cast<long long>(
                 (deciding.piece_offset - deciding.line_offset) / kProjectPieceLimit + 1));
  say(state, " of that line; ");
  say_piece_rule(state);
  say(state, ")\n");
  int losers = 0;
  for (std::size_t i = 0; i < state.sighting_count; ++i) {
    const TagSighting& sighting = sightings[i];
    if (sighting.verdict == TagVerdict::loses) {
      say(state, losers++ == 0 ? "  also in that piece: " : ", ");
      say(state, family_entry(sighting.family).tag);
      say(state, " at column ");
      say(state, static_cast<long long>(column_of(sighting, sighting.tag_offset)));
    }
  }
  if (losers > 0) {
    say(state, "\n  ");
    say(state, family_entry(deciding.family).key);
    say(state, " wins: within the first piece that holds a tag, ");
    list_families(FamilyName::key, " before ", " before ",
                  [&](std::string_view key) { say(state, key); });
    say(state, "\n");
  } else {
    say(state, "  it is the only tag in the first piece that holds one\n");
  }
}

// The tags that count for nothing: hidden by a zero byte, in a later piece, after a Ctrl-Z.
void explain_other_tags(State& state) {
  int later = 0;
  for (std::size_t i = 0; i < state.sighting_count; ++i) {
    const TagSighting& sighting = sightings[i];
    switch (sighting.verdict) {
      case TagVerdict::hidden:
        say(state, "  hidden: ");
        say_tag(state, sighting);
        say(state, ": the zero byte at column ");
        say(state, static_cast<long long>(column_of(sighting, sighting.cause_offset)));
        say(state, " ends its piece for the tag tests\n");
        break;
      case TagVerdict::later_piece:
        say(state, later++ == 0 ? "  later, never looked at: " : ", ");
        say_tag(state, sighting);
        break;
      case TagVerdict::after_ctrl_z:
        if (later > 0) {
          say(state, "\n");
          later = 0;
        }
        say(state, "  after the Ctrl-Z at offset ");
        say(state, static_cast<long long>(sighting.cause_offset));
        say(state, ", which ends the file: ");
        say_tag(state, sighting);
        say(state, "\n");
        break;
      case TagVerdict::decides:
      case TagVerdict::loses:
        break;
    }
  }
  if (later > 0) {
    say(state, "\n");
  }
}

// A look-alike that a person may take for a tag, and why it is none.
struct Guesses {
  int count = 0;
};

void say_guess(State& state, Guesses& guesses, std::string_view what, std::uint64_t line,
               std::uint64_t column, std::string_view why) {
  if (guesses.count++ >= kMostGuesses) {
    return;
  }
  say(state, "  guess: ");
  say_quoted(state, what);
  say(state, " at line ");
  say(state, static_cast<long long>(line));
  say(state, ", column ");
  say(state, static_cast<long long>(column));
  say(state, " may be meant as a tag: ");
  say(state, why);
  say(state, "\n");
}

// Look-alikes within one piece: a tag in other letter case, or with a blank after "<cpu>".
void guesses_in_piece(State& state, Guesses& guesses, std::string_view text, std::uint64_t line,
                      std::uint64_t first_column) {
  constexpr std::string_view kCpu = "<cpu>";
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::string_view from = text::slice(text, at);
    if (!same_ignoring_case(text::slice(from, 0, kCpu.size()), kCpu)) {
      continue;
    }
    std::size_t key_at = kCpu.size();
    while (key_at < from.size() && (from[key_at] == ' ' || from[key_at] == '\t')) {
      ++key_at;
    }
    for (const FamilyEntry& entry : kFamilies) {
      if (!same_ignoring_case(text::slice(from, key_at, entry.key.size()), entry.key)) {
        continue;
      }
      const std::string_view shown = text::slice(from, 0, key_at + entry.key.size());
      if (key_at > kCpu.size()) {
        say_guess(state, guesses, shown, line, first_column + at,
                  "a blank after \"<cpu>\" makes no tag");
      } else if (shown != entry.tag) {
        say_guess(state, guesses, shown, line, first_column + at,
                  "tags match only in their exact letter case");
      }
      break;
    }
  }
}

// A project saved as UTF-16 has a zero byte in every other place, which hides every tag. Its
// first piece tells: a byte-order mark, or ASCII text with zero bytes between its letters.
bool looks_like_utf16(std::string_view first_piece) {
  const std::string_view mark = text::slice(first_piece, 0, 2);
  if (mark == "\xFF\xFE" || mark == "\xFE\xFF") {
    return true;
  }
  return first_piece.size() >= 4 && first_piece[0] != '\0' && first_piece[1] == '\0' &&
         first_piece[2] != '\0' && first_piece[3] == '\0';
}

void explain_guesses(State& state, const char* path) {
  if (platform::open_for_reading(path, project_file) != 0) {
    return;
  }
  text::open_source(project_reader, {platform::read_file, &project_file});
  Guesses guesses;
  bool utf16 = false;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  std::size_t length = 0;
  std::uint64_t read = 0;
  while (guesses.count <= kMostGuesses && read < kGuessBytes &&
         (length = text::read_piece(project_reader, piece, kProjectPieceLimit)) != 0) {
    const std::string_view text(piece, length);
    utf16 = utf16 || (read == 0 && looks_like_utf16(text));
    read += length;
    guesses_in_piece(state, guesses, text, line, column);
    if (piece[length - 1] == '\n') {
      ++line;
      column = 1;
    } else {
      column += length;
    }
  }
  platform::close(project_file);
  if (guesses.count > kMostGuesses) {
    say(state, "  and more look-alikes\n");
  }
  if (utf16) {
    say(state,
        "  guess: the file looks like UTF-16 text, whose zero bytes hide every tag from the "
        "scan; save it as UTF-8\n");
  }
}

}  // namespace

void take_tag_sighting(State& state, const TagSighting& sighting) {
  if (state.sighting_count < kMostReportedTags) {
    sightings[state.sighting_count++] = sighting;
  }
}

void explain_project(State& state, const char* path, Family family, std::uint64_t unreported,
                     bool streamed) {
  say(state, "\nProject: ");
  say_quoted(state, path);
  say(state, "\n");
  const TagSighting* deciding = nullptr;
  for (std::size_t i = 0; i < state.sighting_count && deciding == nullptr; ++i) {
    deciding = sightings[i].verdict == TagVerdict::decides ? &sightings[i] : nullptr;
  }
  if (family != kNoFamily && deciding != nullptr) {
    explain_deciding_tag(state, *deciding);
  } else {
    say(state, "  no family tag: looked for ");
    list_families(FamilyName::tag, ", ", " and ", [&](std::string_view tag) { say(state, tag); });
    say(state, ", matched exactly\n");
  }
  explain_other_tags(state);
  if (unreported > 0) {
    say(state, "  and ");
    say(state, static_cast<long long>(unreported));
    say(state, " tags more\n");
  }
  if (streamed) {
    // Opened again, a pipe would give later bytes or wait for them, a device other ones.
    say(state,
        "  the project is not a regular file: zerudud-check read it only as far as zerudud "
        "does\n");
  } else if (family == kNoFamily) {
    explain_guesses(state, path);
  }
}

}  // namespace zerudud::check
