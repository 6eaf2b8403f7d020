// The words of each settings slip, one row per slip: the one place that says what the sentence
// and zerudud-check's report say of it. Private to src/settings/: the sentence's words
// (line_fix.cpp) and the report's (line_hints.cpp) are picked from the rows as the program is
// compiled, in files of their own, so that the desktop launcher, which says the sentence alone,
// carries none of the report's texts.
#pragma once

#include <cstddef>
#include <string_view>

#include "settings/settings.hpp"

namespace zerudud {

/// Writes `text`, a text of a row, said of a line with `fix` meant for `family` and read as a
/// piece of `length` characters (`whole`: with its line feed), into `saying`, as many pieces as
/// it has room for. A text that names the family of a line meant for none is not said.
void write_slip_text(std::string_view text, const LineFix& fix, Family family, std::size_t length,
                     bool whole, SlipSaying& saying);

namespace slip_rows {

// What is said of a slip, each a text in which a letter in braces stands for a piece that is
// not zerudud's own words: {P} the prefix "ZUD_OVOD_", {S} the separator " = ", {F} the key of
// the family the line seems meant for ("TOLV"), {K} the key as written after the prefix, {M} the
// line as meant up to the end of its key and {C} the command after '=' and its blanks, as
// written, {L} the piece's length as read, {N} the most characters a line may have, and {A}
// "at least " where the piece was cut at the reader's limit. Texts, not code: the desktop
// launcher, which links the sentence's, has little room.
struct SlipRow {
  const char* message = "";  // the sentence's: what became of the line
  const char* fix = "";      // the sentence's: what to write instead
  const char* note = "";     // the report's: a fact said of the line, however the file reads
  const char* hint = "";     // the report's: what to write instead
};

inline constexpr const char* kPassedOver = "was passed over";
inline constexpr const char* kBadLine = "was passed over as a bad line";
inline constexpr const char* kWholeLine =
    "write it as \"{P}{F}{S}\" followed by the tool's command";

// The words of each slip. A slip added to LineSlip is named here by the compiler (-Wswitch)
// until it has its row.
constexpr SlipRow slip_row(LineSlip slip) {
  switch (slip) {
    case LineSlip::none:
      break;
    case LineSlip::empty_command:
      return {"sets no tool for {F} projects", "write the tool's command after \"{P}{F}{S}\"",
              "an empty command: no tool is configured for this family"};
    case LineSlip::blank_line:
      return {kBadLine, kWholeLine, "",
              "a blank line is a bad line; delete it, or start it with \"#\""};
    case LineSlip::blanks_before_prefix:
      return {kBadLine, "remove the blanks before {P}", "",
              "a path line begins in the first column; remove the blanks before \"{P}\""};
    case LineSlip::prefix_case:
      return {kBadLine, "write {P} in capitals", "", "the prefix is \"{P}\" in capitals"};
    case LineSlip::no_key:
      return {kBadLine, kWholeLine, "", "a key must follow \"{P}\""};
    case LineSlip::not_path_line:
      return {kBadLine, kWholeLine, "",
              "a line is a comment (\"#\" first) or \"{P}<key>{S}<command>\""};
    case LineSlip::separator_blanks:
      return {kPassedOver, "write a blank on each side of '=', as in {M}{S}{C}", "",
              "the separator is a blank, \"=\" and a blank, exactly: write "
              "\"{M}{S}{C}\""};
    case LineSlip::no_separator:
      return {kPassedOver, "write a blank, '=' and a blank between {P}{F} and the tool's command"};
    case LineSlip::unknown_key:
      return {kPassedOver, "its key {P}{K} is not one zerudud knows; did you mean {P}{F}?", "",
              "the key {P}{K} is not one zerudud knows; did you mean {P}{F}?"};
    case LineSlip::too_long:
      return {"was passed over as too long",
              "it has {A}{L} characters, and a line may have {N} with its line end; "
              "shorten the tool's path, or move the tool to a shorter folder"};
  }
  return {};
}

/// Which text of a row.
enum class Part { message, fix, note, hint };

/// How many values LineSlip has, none included: they count up from 0.
inline constexpr std::size_t kSlipCount = static_cast<std::size_t>(LineSlip::too_long) + 1;
static_assert(slip_row(static_cast<LineSlip>(kSlipCount)).message[0] == '\0',
              "a slip past kSlipCount: count it");

/// One text of every row, by the slip's value.
struct Texts {
  const char* of[kSlipCount];
};

/// The `part` texts of the rows, picked as the program is compiled: only the texts picked are
/// stored.
template <Part part>
constexpr Texts texts() {
  Texts picked{};
  for (std::size_t slip = 0; slip < kSlipCount; ++slip) {
    const SlipRow row = slip_row(static_cast<LineSlip>(slip));
    picked.of[slip] = part == Part::message ? row.message
                      : part == Part::fix   ? row.fix
                      : part == Part::note  ? row.note
                                            : row.hint;
  }
  return picked;
}

/// The `part` text of `slip`'s row.
template <Part part>
std::string_view text_of(LineSlip slip) {
  static constexpr Texts kTexts = texts<part>();
  const auto at = static_cast<std::size_t>(slip);
  return at < kSlipCount ? kTexts.of[at] : "";
}

}  // namespace slip_rows

}  // namespace zerudud
