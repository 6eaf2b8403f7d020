// The project part of zerudud-check's report. It renders what the launcher's own scan saw of
// each tag (scan_for_family's sink) and works none of it out again; the look-alikes that the
// scan cannot know of (a tag in other letter case, a blank after "<cpu>", a file saved as
// UTF-16) come from the explanation's search (explain/look_alikes.hpp), and it calls them
// guesses. It reads no file: the look-alikes are looked for in the bytes that the run read.
#include <algorithm>
#include <cstring>

#include "check/report.hpp"
#include "explain/families.hpp"
#include "text/pieces.hpp"
#include "text/slice.hpp"
#include "text/text_reader.hpp"
#include "text/utf16_source.hpp"

namespace zerudud::check {

namespace {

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
  say(state, static_cast<long long>(text::pieces_before(deciding.line_offset, deciding.piece_offset,
                                                        kProjectPieceLimit) +
                                    1));
  say(state, " of that line; ");
  say_piece_rule(state);
  say(state, ")\n");
  int losers = 0;
  for (std::size_t i = 0; i < state.sighting_count; ++i) {
    const TagSighting& sighting = state.buffers.sightings[i];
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
    const TagSighting& sighting = state.buffers.sightings[i];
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

void say_guesses(State& state) {
  LookAlikes& search = state.look_alikes;
  stop_looking(search);
  const std::size_t kept = std::min<std::size_t>(search.count, kMostLookAlikes);
  for (std::size_t i = 0; i < kept; ++i) {
    const LookAlike& guess = search.found[i];
    say(state, "  guess: ");
    say_quoted(state, std::string_view(guess.shown, guess.shown_length));
    say(state, " at line ");
    say(state, static_cast<long long>(guess.line));
    say(state, ", column ");
    say(state, static_cast<long long>(guess.column));
    say(state, " may be meant as a tag: ");
    say(state, guess.kind == LookAlikeKind::blank_after_cpu
                   ? "a blank after \"<cpu>\" makes no tag"
                   : "tags match only in their exact letter case");
    say(state, "\n");
  }
  if (search.count > kMostLookAlikes) {
    say(state, "  and more look-alikes\n");
  }
  // A project saved as UTF-16 has a zero byte in every other place, which hides every tag.
  if (utf16_sign_of(search.start) != text::Utf16Sign::none) {
    say(state,
        "  guess: the file looks like UTF-16 text, whose zero bytes hide every tag from the "
        "scan; save it as UTF-8\n");
  }
}

}  // namespace

void take_project_bytes(State& state, std::string_view bytes) {
  look_for_look_alikes(state.look_alikes, bytes);
}

void take_tag_sighting(State& state, const TagSighting& sighting) {
  if (state.sighting_count < kMostReportedTags) {
    state.buffers.sightings[state.sighting_count++] = sighting;
  }
}

void explain_project(State& state, const char* path, Family family, std::uint64_t unreported,
                     bool streamed) {
  say(state, "\nProject: ");
  say_quoted(state, path);
  say(state, "\n");
  const TagSighting* deciding = nullptr;
  for (std::size_t i = 0; i < state.sighting_count && deciding == nullptr; ++i) {
    deciding = state.buffers.sightings[i].verdict == TagVerdict::decides
                   ? &state.buffers.sightings[i]
                   : nullptr;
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
