// The slips of a settings line and what is said of each: the one rule that zerudud-check's report
// and the desktop sentence both render. The launcher links none of it.
#include <initializer_list>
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

// What the sentence and the report say of a key that zerudud does not know, before the key it
// seems meant to be.
constexpr std::string_view kUnknownKeyFix = " is not one zerudud knows; did you mean ";

SlipPiece words(std::string_view text) {
  return {SlipPiece::Kind::words, text, 0};
}

SlipPiece as_written(std::string_view text) {
  return {SlipPiece::Kind::written, text, 0};
}

SlipPiece number(std::size_t value) {
  return {SlipPiece::Kind::number, {}, static_cast<long long>(value)};
}

// Appends `pieces` to `saying`, as many as it has room for.
void put(SlipSaying& saying, std::initializer_list<SlipPiece> pieces) {
  for (const SlipPiece& piece : pieces) {
    if (saying.count < SlipSaying::kPieces) {
      saying.pieces[saying.count++] = piece;
    }
  }
}

// The sentence's message and fix for a line meant for `family`.
void sentence_words(const LineFix& fix, Family family, std::size_t length, bool whole,
                    SlipWords& said) {
  const SlipPiece key = words(family_entry(family).key);
  const SlipPiece prefix = words(kPathLinePrefix);
  const SlipPiece separator = words(kSeparator);
  switch (fix.slip) {
    case LineSlip::none:
      return;
    case LineSlip::empty_command:
      put(said.message, {words("sets no tool for "), key, words(" projects")});
      put(said.fix,
          {words("write the tool's command after \""), prefix, key, separator, words("\"")});
      return;
    case LineSlip::separator_blanks:
      put(said.message, {words("was passed over")});
      put(said.fix, {words("write a blank on each side of '=', as in "), as_written(fix.meant_key),
                     separator, as_written(fix.meant_command)});
      return;
    case LineSlip::no_separator:
      put(said.message, {words("was passed over")});
      put(said.fix, {words("write a blank, '=' and a blank between "), prefix, key,
                     words(" and the tool's command")});
      return;
    case LineSlip::unknown_key:
      put(said.message, {words("was passed over")});
      put(said.fix, {words("its key "), prefix, as_written(fix.key), words(kUnknownKeyFix), prefix,
                     key, words("?")});
      return;
    case LineSlip::blanks_before_prefix:
      put(said.message, {words("was passed over as a bad line")});
      put(said.fix, {words("remove the blanks before "), prefix});
      return;
    case LineSlip::prefix_case:
      put(said.message, {words("was passed over as a bad line")});
      put(said.fix, {words("write "), prefix, words(" in capitals")});
      return;
    case LineSlip::blank_line:
    case LineSlip::no_key:
    case LineSlip::not_path_line:
      put(said.message, {words("was passed over as a bad line")});
      put(said.fix, {words("write it as \""), prefix, key, separator,
                     words("\" followed by the tool's command")});
      return;
    case LineSlip::too_long:
      put(said.message, {words("was passed over as too long")});
      // A piece cut at the reader's limit may be the start of a longer line.
      put(said.fix,
          {words("it has "), words(!whole && length >= kSettingsPieceLimit ? "at least " : ""),
           number(length), words(" characters, and a line may have "), number(kMaxSettingsLine),
           words(" with its line end; shorten the tool's path, or move the tool to a "
                 "shorter folder")});
      return;
  }
}

// The report's note and hint; a hint for an unknown key only where it seems meant for `family`.
void report_words(const LineFix& fix, Family family, SlipWords& said) {
  const SlipPiece prefix = words(kPathLinePrefix);
  switch (fix.slip) {
    case LineSlip::none:
    case LineSlip::no_separator:
    case LineSlip::too_long:
      return;
    case LineSlip::empty_command:
      put(said.note, {words("an empty command: no tool is configured for this family")});
      return;
    case LineSlip::blank_line:
      put(said.hint, {words("a blank line is a bad line; delete it, or start it with \"#\"")});
      return;
    case LineSlip::blanks_before_prefix:
      put(said.hint, {words("a path line begins in the first column; remove the blanks before \""),
                      prefix, words("\"")});
      return;
    case LineSlip::prefix_case:
      put(said.hint, {words("the prefix is \""), prefix, words("\" in capitals")});
      return;
    case LineSlip::no_key:
      put(said.hint, {words("a key must follow \""), prefix, words("\"")});
      return;
    case LineSlip::not_path_line:
      put(said.hint, {words("a line is a comment (\"#\" first) or \""), prefix, words("<key>"),
                      words(kSeparator), words("<command>\"")});
      return;
    case LineSlip::separator_blanks:
      put(said.hint, {words("the separator is a blank, \"=\" and a blank, exactly: write \""),
                      as_written(fix.meant_key), words(kSeparator), as_written(fix.meant_command),
                      words("\"")});
      return;
    case LineSlip::unknown_key:
      if (family != kNoFamily) {
        put(said.hint, {words("the key "), prefix, as_written(fix.key), words(kUnknownKeyFix),
                        prefix, words(family_entry(family).key), words("?")});
      }
      return;
  }
}

}  // namespace

SlipWords slip_words(const LineFix& fix, Family family, std::size_t length, bool whole) {
  SlipWords said;
  if (family != kNoFamily) {
    sentence_words(fix, family, length, whole, said);
  }
  report_words(fix, family, said);
  return said;
}

}  // namespace zerudud
