#include "explain/look_alikes.hpp"

#include <algorithm>
#include <cstring>

#include "text/ascii_case.hpp"
#include "text/pieces.hpp"
#include "text/slice.hpp"
#include "text/text_reader.hpp"

namespace zerudud {

namespace {

// Keeps a look-alike while there is room, and counts it.
void keep(LookAlikes& search, std::string_view shown, std::uint64_t column, LookAlikeKind kind,
          Family family) {
  if (search.count < kMostLookAlikes) {
    LookAlike& found = search.found[search.count];
    found.shown_length = std::min(shown.size(), sizeof found.shown);
    std::memcpy(found.shown, shown.data(), found.shown_length);
    found.line = search.lines_before + 1;
    found.column = column;
    found.kind = kind;
    found.family = family;
  }
  ++search.count;
}

// Look-alikes within one piece: a tag in other letter case, or with a blank after "<cpu>".
void look_in_piece(LookAlikes& search, std::string_view text) {
  constexpr std::string_view kCpu = "<cpu>";
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::string_view from = text::slice(text, at);
    if (!text::same_ignoring_case(text::slice(from, 0, kCpu.size()), kCpu)) {
      continue;
    }
    std::size_t key_at = kCpu.size();
    while (key_at < from.size() && (from[key_at] == ' ' || from[key_at] == '\t')) {
      ++key_at;
    }
    for (const FamilyEntry& entry : kFamilies) {
      if (!text::same_ignoring_case(text::slice(from, key_at, entry.key.size()), entry.key)) {
        continue;
      }
      const std::string_view shown = text::slice(from, 0, key_at + entry.key.size());
      if (key_at > kCpu.size()) {
        keep(search, shown, search.columns_before + at + 1, LookAlikeKind::blank_after_cpu,
             entry.family);
      } else if (shown != entry.tag) {
        keep(search, shown, search.columns_before + at + 1, LookAlikeKind::letter_case,
             entry.family);
      }
      break;
    }
  }
}

// Ends the piece being cut: looks for look-alikes in it and moves the place on.
void end_piece(LookAlikes& search) {
  if (search.piece_length == 0) {
    return;
  }
  look_in_piece(search, std::string_view(search.piece, search.piece_length));
  if (search.piece[search.piece_length - 1] == '\n') {
    ++search.lines_before;
    search.columns_before = 0;
  } else {
    search.columns_before += search.piece_length;
  }
  search.piece_length = 0;
}

// Cuts the text into the scan's pieces, a character at a time, as the reader cuts them.
void add_to_piece(LookAlikes& search, char c) {
  const text::PieceCut cut =
      text::cut_piece(std::string_view(&c, 1), search.piece_length, kProjectPieceLimit);
  search.piece[search.piece_length++] = c;
  if (cut.ends) {
    end_piece(search);
  }
}

}  // namespace

void keep_start(FileStart& start, std::string_view read) {
  const std::size_t kept = std::min(read.size(), sizeof start.bytes - start.length);
  std::memcpy(start.bytes + start.length, read.data(), kept);
  start.length += kept;
}

text::Utf16Sign utf16_sign_of(const FileStart& start) {
  return text::utf16_sign(std::string_view(start.bytes, start.length));
}

void look_for_look_alikes(LookAlikes& search, std::string_view bytes) {
  keep_start(search.start, bytes);
  // The text-mode rules as the scan reads: a carriage return before a line feed is dropped, and
  // a Ctrl-Z ends the text.
  for (std::size_t at = 0; at < bytes.size() && !search.stopped; ++at) {
    const char c = bytes[at];
    if (c == text::kCtrlZ || search.bytes >= kLookAlikeBytes || search.count > kMostLookAlikes) {
      stop_looking(search);
      break;
    }
    ++search.bytes;
    if (search.pending_carriage_return) {
      search.pending_carriage_return = false;
      if (c != '\n') {
        add_to_piece(search, '\r');
      }
    }
    if (c == '\r') {
      search.pending_carriage_return = true;
    } else {
      add_to_piece(search, c);
    }
  }
}

void stop_looking(LookAlikes& search) {
  if (search.stopped) {
    return;
  }
  if (search.pending_carriage_return) {
    search.pending_carriage_return = false;
    add_to_piece(search, '\r');
  }
  end_piece(search);
  search.stopped = true;
}

std::string_view meant_tag(const LookAlike& look_alike) {
  return family_entry(look_alike.family).tag;
}

}  // namespace zerudud
