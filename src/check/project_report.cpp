// The project part of zerudud-check's report. It renders what the launcher's own scan saw of
// each tag (scan_for_family's sink) and works none of it out again; only the look-alikes that
// the scan cannot know of (a tag in other letter case, a blank after "<cpu>", a file saved as
// UTF-16) are its own, and it calls them guesses. It reads no file: the look-alikes are looked
// for in the bytes that the run read, as they were read.
#include <algorithm>
#include <cstring>

#include "check/report.hpp"
#include "explain/families.hpp"
#include "text/slice.hpp"
#include "text/text_reader.hpp"
#include "text/utf16_source.hpp"

namespace zerudud::check {

namespace {

// The tags the scan handed over, in the order of the file.
TagSighting sightings[kMostReportedTags];

// The report names at most this many look-alikes, from the first 16 MiB of the project: a
// person looks for a mistyped tag near the top, and a huge file must not hold the report up.
constexpr std::size_t kMostGuesses = 8;
constexpr std::uint64_t kGuessBytes = 16 << 20;

// The look-alikes found so far, each with the text shown for it.
struct Guess {
  char shown[kProjectPieceLimit];
  std::size_t shown_length;
  std::uint64_t line;
  std::uint64_t column;
  std::string_view why;
};
Guess guesses[kMostGuesses];
// The piece of the project being cut for the look-alike search.
char piece[kProjectPieceLimit];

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

// A look-alike that a person may take for a tag, and why it is none: kept while there is room,
// and counted.
void keep_guess(State& state, std::string_view shown, std::uint64_t line, std::uint64_t column,
                std::string_view why) {
  ProjectGuessing& guessing = state.guessing;
  if (guessing.count < kMostGuesses) {
    Guess& guess = guesses[guessing.count];
    // A look-alike lies within its piece, so it always fits.
    guess.shown_length = std::min(shown.size(), sizeof guess.shown);
    std::memcpy(guess.shown, shown.data(), guess.shown_length);
    guess.line = line;
    guess.column = column;
    guess.why = why;
  }
  ++guessing.count;
}

// Look-alikes within one piece: a tag in other letter case, or with a blank after "<cpu>".
void guesses_in_piece(State& state, std::string_view text, std::uint64_t line,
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
        keep_guess(state, shown, line, first_column + at, "a blank after \"<cpu>\" makes no tag");
      } else if (shown != entry.tag) {
        keep_guess(state, shown, line, first_column + at,
                   "tags match only in their exact letter case");
      }
      break;
    }
  }
}

// Ends the piece being cut: looks for look-alikes in it and moves the place on.
void end_piece(State& state) {
  ProjectGuessing& guessing = state.guessing;
  if (guessing.piece_length == 0) {
    return;
  }
  guesses_in_piece(state, std::string_view(piece, guessing.piece_length), guessing.line,
                   guessing.column);
  if (piece[guessing.piece_length - 1] == '\n') {
    ++guessing.line;
    guessing.column = 1;
  } else {
    guessing.column += guessing.piece_length;
  }
  guessing.piece_length = 0;
}

// Cuts the text into the scan's pieces: a line feed ends one, and so does its 254th character.
void add_to_piece(State& state, char c) {
  piece[state.guessing.piece_length++] = c;
  if (c == '\n' || state.guessing.piece_length == kProjectPieceLimit) {
    end_piece(state);
  }
}

// Ends the look-alike search: at a Ctrl-Z, after kGuessBytes, after one guess too many, or
// at the end of what the run read.
void stop_guessing(State& state) {
  ProjectGuessing& guessing = state.guessing;
  if (guessing.pending_carriage_return) {
    guessing.pending_carriage_return = false;
    add_to_piece(state, '\r');
  }
  end_piece(state);
  guessing.stopped = true;
}

void say_guesses(State& state) {
  if (!state.guessing.stopped) {
    stop_guessing(state);
  }
  const std::size_t kept = std::min<std::size_t>(state.guessing.count, kMostGuesses);
  for (std::size_t i = 0; i < kept; ++i) {
    const Guess& guess = guesses[i];
    say(state, "  guess: ");
    say_quoted(state, std::string_view(guess.shown, guess.shown_length));
    say(state, " at line ");
    say(state, static_cast<long long>(guess.line));
    say(state, ", column ");
    say(state, static_cast<long long>(guess.column));
    say(state, " may be meant as a tag: ");
    say(state, guess.why);
    say(state, "\n");
  }
  if (state.guessing.count > kMostGuesses) {
    say(state, "  and more look-alikes\n");
  }
  // A project saved as UTF-16 has a zero byte in every other place, which hides every tag.
  if (utf16_sign_of(state.guessing.start) != text::Utf16Sign::none) {
    say(state,
        "  guess: the file looks like UTF-16 text, whose zero bytes hide every tag from the "
        "scan; save it as UTF-8\n");
  }
}

}  // namespace

void take_project_bytes(State& state, std::string_view bytes) {
  ProjectGuessing& guessing = state.guessing;
  keep_start(guessing.start, bytes);
  // The text-mode rules as the scan reads: a carriage return before a line feed is dropped, and
  // a Ctrl-Z ends the text.
  for (std::size_t at = 0; at < bytes.size() && !guessing.stopped; ++at) {
    const char c = bytes[at];
    if (c == text::kCtrlZ || guessing.bytes >= kGuessBytes || guessing.count > kMostGuesses) {
      stop_guessing(state);
      break;
    }
    ++guessing.bytes;
    if (guessing.pending_carriage_return) {
      guessing.pending_carriage_return = false;
      if (c != '\n') {
        add_to_piece(state, '\r');
      }
    }
    if (c == '\r') {
      guessing.pending_carriage_return = true;
    } else {
      add_to_piece(state, c);
    }
  }
}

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
    // Read further, a pipe would wait for later bytes, a device never end.
    say(state,
        "  the project is not a regular file: zerudud-check read it only as far as zerudud "
        "does\n");
  }
  if (family == kNoFamily) {
    say_guesses(state);
  }
}

}  // namespace zerudud::check
