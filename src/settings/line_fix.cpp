// The slip of a settings line (line_fix), the family it seems meant for, and the sentence's words
// for it, written from the rows of settings/slip_rows.hpp; the report's words are read from the
// same rows in line_hints.cpp. The launcher links none of it.
#include <utility>

#include "settings/settings.hpp"
#include "settings/slip_rows.hpp"
#include "text/slice.hpp"

namespace zerudud {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (upper(text[i]) != upper(prefix[i])) {
      return false;
    }
  }
  return true;
}

bool starts_with_prefix(std::string_view line) {
  return text::slice(line, 0, kPathLinePrefix.size()) == kPathLinePrefix;
}

// Whether the tool command of a path line with a separator is empty, by the reader's rule: its
// value runs from the first separator to the first control character.
bool sets_empty_command(std::string_view line) {
  const std::size_t value = line.find(kSeparator);
  return value != std::string_view::npos &&
         (value + kSeparator.size() == line.size() ||
          static_cast<unsigned char>(line[value + kSeparator.size()]) < 0x20);
}

// A path line without " = " that holds an '=': the slip of the blanks around it, and the line as
// meant, the first '=' with exactly one blank on each side; else the slip of no separator.
void judge_separator(std::string_view line, LineFix& fix) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    fix.slip = LineSlip::no_separator;
    return;
  }
  std::size_t key_end = equals;
  while (key_end > kPathLinePrefix.size() && is_blank(line[key_end - 1])) {
    --key_end;
  }
  std::size_t value = equals + 1;
  while (value < line.size() && is_blank(line[value])) {
    ++value;
  }
  fix.slip = LineSlip::separator_blanks;
  fix.meant_key = text::slice(line, 0, key_end);
  fix.meant_command = text::slice(line, value);
}

// The slip of a bad line: `start` is where its first character other than a blank is, and
// `has_prefix` whether the prefix, in any letter case, begins there.
LineSlip bad_line_slip(std::string_view line, std::size_t start, bool has_prefix) {
  if (line.find_first_not_of(" \t\r\v\f") == std::string_view::npos) {
    return LineSlip::blank_line;
  }
  if (start != 0 && has_prefix) {
    return LineSlip::blanks_before_prefix;
  }
  if (has_prefix && !starts_with_prefix(line)) {
    return LineSlip::prefix_case;
  }
  return has_prefix ? LineSlip::no_key : LineSlip::not_path_line;
}

}  // namespace

LineFix line_fix(LineKind kind, std::string_view line) {
  LineFix fix;
  const std::size_t first = line.find_first_not_of(" \t");
  const std::size_t start = first == std::string_view::npos ? line.size() : first;
  const bool has_prefix = starts_ignoring_case(text::slice(line, start), kPathLinePrefix);
  if (has_prefix) {
    fix.key = key_after_prefix(line, start + kPathLinePrefix.size());
  }
  switch (kind) {
    case LineKind::comment:
      break;
    case LineKind::tool_command:
      fix.slip = sets_empty_command(line) ? LineSlip::empty_command : LineSlip::none;
      break;
    case LineKind::too_long:
      fix.slip = LineSlip::too_long;
      break;
    case LineKind::other_key:
      fix.slip = LineSlip::unknown_key;
      break;
    case LineKind::no_separator:
      judge_separator(line, fix);
      break;
    case LineKind::bad_line:
      fix.slip = bad_line_slip(line, start, has_prefix);
      break;
  }
  return fix;
}

namespace {

// Whether `a` becomes `b`, letter case aside, by at most one edit: a character left out, put in,
// changed, or two neighbours swapped (PEXXO, PEXO; TOVL, TOLV).
bool within_one_edit(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) {
    std::swap(a, b);
  }
  if (b.size() - a.size() > 1) {
    return false;
  }
  std::size_t at = 0;
  while (at < a.size() && upper(a[at]) == upper(b[at])) {
    ++at;
  }
  const auto same_from = [](std::string_view x, std::size_t from_x, std::string_view y,
                            std::size_t from_y) {
    if (x.size() - from_x != y.size() - from_y) {
      return false;
    }
    for (; from_x < x.size(); ++from_x, ++from_y) {
      if (upper(x[from_x]) != upper(y[from_y])) {
        return false;
      }
    }
    return true;
  };
  if (at == a.size()) {
    return true;
  }
  if (a.size() < b.size()) {
    return same_from(a, at, b, at + 1);
  }
  const bool swapped = at + 1 < a.size() && upper(a[at]) == upper(b[at + 1]) &&
                       upper(a[at + 1]) == upper(b[at]) && same_from(a, at + 2, b, at + 2);
  return swapped || same_from(a, at + 1, b, at + 1);
}

}  // namespace

Family meant_family(const LineFix& fix) {
  for (const FamilyEntry& entry : kFamilies) {
    if (starts_ignoring_case(fix.key, entry.key)) {
      return entry.family;
    }
  }
  // A key mistyped by one character names the family whose key it nearly is; a key of one
  // character is too short to tell.
  for (const FamilyEntry& entry : kFamilies) {
    if (fix.key.size() > 1 && within_one_edit(fix.key, entry.key)) {
      return entry.family;
    }
  }
  return kNoFamily;
}

namespace {

// A line as its slip's words name it.
struct LineSeen {
  const LineFix& fix;
  Family family;
  std::size_t length;
  bool whole;
};

// The piece that the letter `letter` (in braces in a row's text) stands for in `line`. A piece of
// words without text (another letter's) says nothing.
SlipPiece named_piece(char letter, const LineSeen& line) {
  SlipPiece piece;
  switch (letter) {
    case 'P':
      piece.text = kPathLinePrefix;
      break;
    case 'S':
      piece.text = kSeparator;
      break;
    case 'F':
      piece.text = family_entry(line.family).key;
      break;
    case 'K':
    case 'M':
    case 'C':
      piece.kind = SlipPiece::Kind::written;
      piece.text = letter == 'K'   ? line.fix.key
                   : letter == 'M' ? line.fix.meant_key
                                   : line.fix.meant_command;
      break;
    case 'L':
    case 'N':
      piece.kind = SlipPiece::Kind::number;
      piece.number = static_cast<long long>(letter == 'L' ? line.length : kMaxSettingsLine);
      break;
    case 'A':
      // A piece cut at the reader's limit may be the start of a longer line.
      piece.text = !line.whole && line.length >= kSettingsPieceLimit ? "at least " : "";
      break;
  }
  return piece;
}

}  // namespace

void write_slip_text(std::string_view text, const LineFix& fix, Family family, std::size_t length,
                     bool whole, SlipSaying& saying) {
  const LineSeen line{fix, family, length, whole};
  const auto add = [&](const SlipPiece& piece) {
    if ((piece.kind == SlipPiece::Kind::number || !piece.text.empty()) &&
        saying.count < SlipSaying::kPieces) {
      saying.pieces[saying.count++] = piece;
    }
  };
  while (!text.empty()) {
    const std::size_t open = text.find('{');
    add({SlipPiece::Kind::words, text::slice(text, 0, open), 0});
    if (open == std::string_view::npos) {
      return;
    }
    const char letter = open + 1 < text.size() ? text[open + 1] : '\0';
    if (letter == 'F' && line.family == kNoFamily) {
      saying.count = 0;
      return;
    }
    add(named_piece(letter, line));
    text = text::slice(text, open + 3);
  }
}

SlipWords sentence_words(const LineFix& fix, Family family, std::size_t length, bool whole) {
  SlipWords said;
  // The sentence is said only of a family's line.
  if (family != kNoFamily) {
    using slip_rows::Part;
    using slip_rows::text_of;
    write_slip_text(text_of<Part::message>(fix.slip), fix, family, length, whole, said.message);
    write_slip_text(text_of<Part::fix>(fix.slip), fix, family, length, whole, said.fix);
  }
  return said;
}

}  // namespace zerudud
