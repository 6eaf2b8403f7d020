// A plain model of the project scan, for checking the real one. It shares no code with the
// launcher and does everything the slow, obvious way: it translates the whole text by the
// text-mode rules, cuts it into pieces, and searches each piece for each tag in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher.hpp"

namespace scan_model {

// The families' tags, written out here as a second opinion on kFamilies: family 1 first, in
// the order of their numbers; the lowest family in a piece wins.
inline constexpr std::string_view kTags[] = {"<cpu>TOLV", "<cpu>MUK", "<cpu>PEXO"};
inline constexpr int kFamilyCount = static_cast<int>(sizeof kTags / sizeof kTags[0]);
static_assert(kFamilyCount == static_cast<int>(zerudud::kFamilyCount),
              "the model's list of tags and kFamilies differ in size: write the new family's tag "
              "into kTags, in the place of its number");
// The piece's length is the format's, not the scan's: the model takes it from the launcher.
inline constexpr std::size_t kPieceLimit = zerudud::kProjectPieceLimit;

/// `raw` as a text-mode read returns it: nothing from the first Ctrl-Z on, and each carriage
/// return that stands right before a line feed dropped; a lone carriage return stays.
inline std::string text_mode(std::string_view raw) {
  raw = raw.substr(0, raw.find('\x1a'));
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      continue;
    }
    text += raw[i];
  }
  return text;
}

/// The family of the project `raw`: the first piece in which a tag starts decides, and within
/// it the lowest family whose tag starts there; 0 when no piece holds the start of a tag. A
/// piece ends after a line feed or after kPieceLimit characters, whichever comes first. Only the
/// part of a piece before its first zero byte counts, but a tag that starts there may run on into
/// the next piece.
// One piece of the text: [start, end), and where its first zero byte is (or end).
struct Piece {
  std::size_t start, end, visible_end;
};

/// The pieces of `text`, in order: each ends after a line feed or after kPieceLimit characters.
inline std::vector<Piece> pieces_of(const std::string& text) {
  std::vector<Piece> pieces;
  for (std::size_t piece = 0; piece < text.size();) {
    std::size_t end = piece;
    while (end < text.size() && end - piece < kPieceLimit) {
      ++end;
      if (text[end - 1] == '\n') {
        break;
      }
    }
    std::size_t visible_end = piece;
    while (visible_end < end && text[visible_end] != '\0') {
      ++visible_end;
    }
    pieces.push_back({piece, end, visible_end});
    piece = end;
  }
  return pieces;
}

inline int family_of(std::string_view raw) {
  const std::string text = text_mode(raw);
  for (const Piece& piece : pieces_of(text)) {
    for (int family = 1; family <= kFamilyCount; ++family) {
      const std::string_view tag = kTags[family - 1];
      for (std::size_t at = piece.start; at < piece.visible_end; ++at) {
        if (text.compare(at, tag.size(), tag) == 0) {
          return family;
        }
      }
    }
  }
  return 0;
}

// What the model makes of each tag it sees, in the scan's words.
enum class Verdict { decides, loses, hidden, later_piece, after_ctrl_z };

struct Sighting {
  Verdict verdict;
  int family;
  std::uint64_t tag, line_start, line, piece, cause;  // offsets in `raw`; line from 1
};

/// Every tag in `raw`, in the order of the file, with its verdict: in the deciding piece the
/// first tag of the lowest family decides (the family_of rule) and the other tags before the
/// piece's first zero byte lose to it (cause: the deciding tag); a tag after a zero byte in its
/// piece is hidden (cause: the first zero byte of the piece), unless it lies in a piece after
/// the deciding one, which is never read; a tag after the first Ctrl-Z is after it (cause: the
/// Ctrl-Z). Past a Ctrl-Z lines and pieces go on by the rules on the bytes as stored. Offsets
/// are in `raw`; within the text, each character is mapped back to its byte in `raw`.
inline std::vector<Sighting> sightings(std::string_view raw) {
  const std::size_t ctrl_z = raw.find('\x1a');
  const std::string_view before = raw.substr(0, ctrl_z);
  // The text, and the offset in `raw` of each of its characters.
  std::string text;
  std::vector<std::uint64_t> where;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\r' && i + 1 < before.size() && before[i + 1] == '\n') {
      continue;
    }
    text += before[i];
    where.push_back(i);
  }
  where.push_back(before.size());
  // For each offset in `raw`: where its line starts, and its line's number.
  std::vector<std::uint64_t> line_start_of(raw.size() + 1);
  std::vector<std::uint64_t> line_of(raw.size() + 1);
  for (std::size_t i = 0, start = 0, line = 1; i <= raw.size(); ++i) {
    line_start_of[i] = start;
    line_of[i] = line;
    if (i < raw.size() && raw[i] == '\n') {
      start = i + 1;
      ++line;
    }
  }
  // The family whose tag starts at `at` in `in`, or 0. Every tag starts with '<'.
  const auto family_at = [](std::string_view in, std::size_t at) {
    if (in[at] != '<') {
      return 0;
    }
    for (int family = 1; family <= kFamilyCount; ++family) {
      if (in.compare(at, kTags[family - 1].size(), kTags[family - 1]) == 0) {
        return family;
      }
    }
    return 0;
  };

  const std::vector<Piece> pieces = pieces_of(text);

  // The deciding piece, and its deciding tag.
  std::size_t deciding = pieces.size();
  std::size_t decider = 0;
  for (std::size_t p = 0; p < pieces.size() && deciding == pieces.size(); ++p) {
    for (int family = 1; family <= kFamilyCount && deciding == pieces.size(); ++family) {
      for (std::size_t at = pieces[p].start; at < pieces[p].visible_end; ++at) {
        if (family_at(text, at) == family) {
          deciding = p;
          decider = at;
          break;
        }
      }
    }
  }

  std::vector<Sighting> out;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const Piece& piece = pieces[p];
    for (std::size_t at = piece.start; at < piece.end; ++at) {
      const int family = family_at(text, at);
      if (family == 0) {
        continue;
      }
      Sighting s{
          Verdict::decides,   family, where[at], line_start_of[where[at]], line_of[where[at]],
          where[piece.start], 0};
      if (p > deciding) {
        s.verdict = Verdict::later_piece;
      } else if (at >= piece.visible_end) {
        s.verdict = Verdict::hidden;
        s.cause = where[piece.visible_end];
      } else if (at != decider) {
        s.verdict = Verdict::loses;
        s.cause = where[decider];
      }
      out.push_back(s);
    }
  }
  if (ctrl_z != std::string_view::npos) {
    for (std::size_t at = ctrl_z; at < raw.size(); ++at) {
      if (const int family = family_at(raw, at)) {
        const std::uint64_t line_start = line_start_of[at];
        const std::uint64_t piece = line_start + (at - line_start) / kPieceLimit * kPieceLimit;
        out.push_back({Verdict::after_ctrl_z, family, at, line_start, line_of[at], piece, ctrl_z});
      }
    }
  }
  return out;
}

}  // namespace scan_model
