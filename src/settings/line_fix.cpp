// The slips of a settings line and what is said of each: the one rule that zerudud-check's report
// and the desktop sentence both render. The launcher links none of it.
#include <utility>

#include "settings/settings.hpp"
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

// What is said of a slip, each a text in which a name in braces stands for a piece that is not
// zerudud's own words: {prefix} "ZUD_OVOD_", {separator} " = ", {family} the key of the family
// the line seems meant for ("TOLV"), {key} the key as written after the prefix, {meant key} the
// line up to the end of its key and {meant command} the command after '=' and its blanks, as
// written, {length} the piece's length as read, {limit} the most characters a line may have,
// and {at least} "at least " where the piece was cut at the reader's limit. Texts, not code:
// the desktop launcher, which links the rule, has little room.
struct SlipRow {
  const char* message = "";  // the sentence's: what became of the line
  const char* fix = "";      // the sentence's: what to write instead
  const char* note = "";     // the report's: a fact said of the line, however the file reads
  const char* hint = "";     // the report's: what to write instead
};

constexpr const char* kPassedOver = "was passed over";
constexpr const char* kBadLine = "was passed over as a bad line";
constexpr const char* kWholeLine =
    "write it as \"{prefix}{family}{separator}\" followed by the tool's command";

// The words of each slip. A slip added to LineSlip is named here by the compiler (-Wswitch)
// until it has its row.
SlipRow row_of(LineSlip slip) {
  switch (slip) {
    case LineSlip::none:
      break;
    case LineSlip::empty_command:
      return {"sets no tool for {family} projects",
              "write the tool's command after \"{prefix}{family}{separator}\"",
              "an empty command: no tool is configured for this family"};
    case LineSlip::blank_line:
      return {kBadLine, kWholeLine, "",
              "a blank line is a bad line; delete it, or start it with \"#\""};
    case LineSlip::blanks_before_prefix:
      return {kBadLine, "remove the blanks before {prefix}", "",
              "a path line begins in the first column; remove the blanks before \"{prefix}\""};
    case LineSlip::prefix_case:
      return {kBadLine, "write {prefix} in capitals", "", "the prefix is \"{prefix}\" in capitals"};
    case LineSlip::no_key:
      return {kBadLine, kWholeLine, "", "a key must follow \"{prefix}\""};
    case LineSlip::not_path_line:
      return {kBadLine, kWholeLine, "",
              "a line is a comment (\"#\" first) or \"{prefix}<key>{separator}<command>\""};
    case LineSlip::separator_blanks:
      return {kPassedOver,
              "write a blank on each side of '=', as in {meant key}{separator}{meant command}", "",
              "the separator is a blank, \"=\" and a blank, exactly: write \"{meant "
              "key}{separator}{meant command}\""};
    case LineSlip::no_separator:
      return {kPassedOver,
              "write a blank, '=' and a blank between {prefix}{family} and the tool's command"};
    case LineSlip::unknown_key:
      return {kPassedOver,
              "its key {prefix}{key} is not one zerudud knows; did you mean {prefix}{family}?", "",
              "the key {prefix}{key} is not one zerudud knows; did you mean {prefix}{family}?"};
    case LineSlip::too_long:
      return {
          "was passed over as too long",
          "it has {at least}{length} characters, and a line may have {limit} with its line end; "
          "shorten the tool's path, or move the tool to a shorter folder"};
  }
  return {};
}

// A line as its slip's words name it.
struct LineSeen {
  const LineFix& fix;
  Family family;
  std::size_t length;
  bool whole;
};

// The names in braces in a row's text, in the order of the pieces they stand for.
constexpr std::string_view kNames[] = {"prefix", "separator", "family",
                                       "key",    "meant key", "meant command",
                                       "length", "limit",     "at least"};

// The piece that the name `name` (in braces in a row's text) stands for in `line`. A piece of
// words without text says nothing.
SlipPiece named_piece(std::string_view name, const LineSeen& line) {
  std::size_t named = 0;
  while (named + 1 < std::size(kNames) && kNames[named] != name) {
    ++named;
  }
  SlipPiece piece;
  switch (named) {
    case 0:
      piece.text = kPathLinePrefix;
      break;
    case 1:
      piece.text = kSeparator;
      break;
    case 2:
      piece.text = family_entry(line.family).key;
      break;
    case 3:
    case 4:
    case 5:
      piece.kind = SlipPiece::Kind::written;
      piece.text = named == 3   ? line.fix.key
                   : named == 4 ? line.fix.meant_key
                                : line.fix.meant_command;
      break;
    case 6:
    case 7:
      piece.kind = SlipPiece::Kind::number;
      piece.number = static_cast<long long>(named == 6 ? line.length : kMaxSettingsLine);
      break;
    default:
      // A piece cut at the reader's limit may be the start of a longer line.
      piece.text = !line.whole && line.length >= kSettingsPieceLimit ? "at least " : "";
      break;
  }
  return piece;
}

// Writes the text `text` of `line` into `saying`, as many pieces as it has room for. A text
// that names the family of a line meant for none is not said.
void write_saying(std::string_view text, const LineSeen& line, SlipSaying& saying) {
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
    const std::size_t close = text.find('}', open);
    const std::string_view name = text::slice(text, open + 1, close - open - 1);
    if (name == kNames[2] && line.family == kNoFamily) {
      saying.count = 0;
      return;
    }
    add(named_piece(name, line));
    text = text::slice(text, close + 1);
  }
}

}  // namespace

SlipWords slip_words(const LineFix& fix, Family family, std::size_t length, bool whole) {
  SlipWords said;
  const SlipRow row = row_of(fix.slip);
  const LineSeen line{fix, family, length, whole};
  // The sentence is said only of a family's line.
  if (family != kNoFamily) {
    write_saying(row.message, line, said.message);
    write_saying(row.fix, line, said.fix);
  }
  write_saying(row.note, line, said.note);
  write_saying(row.hint, line, said.hint);
  return said;
}

}  // namespace zerudud
