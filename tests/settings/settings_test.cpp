#include "settings/settings.hpp"
#include "text/utf16.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zerudud {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The three fields after a read, and every byte written to standard error.
struct Want {
  Want(std::string tolv_ = "", std::string muk_ = "", std::string pexo_ = "", std::string err_ = "")
      : tolv(std::move(tolv_)),
        muk(std::move(muk_)),
        pexo(std::move(pexo_)),
        err(std::move(err_)) {}
  std::string tolv;
  std::string muk;
  std::string pexo;
  std::string err;
};

void expect_fields(const Settings& settings, const Want& want) {
  EXPECT_EQ(tool_command(settings, kTolv), want.tolv);
  EXPECT_EQ(tool_command(settings, kMuk), want.muk);
  EXPECT_EQ(tool_command(settings, kPexo), want.pexo);
}

// A sink that keeps the messages the launcher prints for the lines, and every verdict.
struct Kept {
  std::string messages;
  std::vector<LineVerdict> verdicts;
  std::vector<std::string> texts;  // each verdict's text, which outlives the read only here
};

void keep(void* context, const LineVerdict& verdict) {
  Kept& kept = *static_cast<Kept*>(context);
  const std::string format(line_message(verdict.kind));
  if (!format.empty()) {
    const std::size_t at = format.find("%d");
    kept.messages += format.substr(0, at) + std::to_string(verdict.number) + format.substr(at + 2);
  }
  kept.verdicts.push_back(verdict);
  kept.texts.emplace_back(verdict.text);
}

struct SettingsCase {
  const char* name;
  std::string ini;
  Want want;
};

// Reads each case's text from memory into fresh settings and checks the three fields and every
// byte of the messages the launcher prints for the lines.
void run_cases(const SettingsCase* begin, const SettingsCase* end) {
  const auto reader = std::make_unique<text::Reader>();
  for (const SettingsCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    Settings settings;
    Kept kept;
    text::open_memory(*reader, c->ini);
    read_settings(*reader, settings, {keep, &kept});
    EXPECT_EQ(kept.messages, c->want.err);
    expect_fields(settings, c->want);
  }
}

template <std::size_t N>
void run_cases(const SettingsCase (&cases)[N]) {
  run_cases(cases, cases + N);
}

std::string bad(int line) {
  return "bad line (#" + std::to_string(line) + ") in INI File\n";
}

std::string too_long(int line) {
  return "Line too long (#" + std::to_string(line) + ") in INI File\n";
}

TEST(ReadSettings, LinesAndTheirNumbers) {
  const SettingsCase cases[] = {
      {"empty file", "", {}},
      {"all three families",
       "ZUD_OVOD_TOLV = C:\\t\\tolv.exe\nZUD_OVOD_MUK = m -x\nZUD_OVOD_PEXO = \"C:\\p q\\p.exe\"\n",
       {"C:\\t\\tolv.exe", "m -x", "\"C:\\p q\\p.exe\""}},
      {"comments and blank lines count",
       "# one\n\nZUD_OVOD_MUK = m\n#\nfaulty\n",
       {"", "m", "", bad(2) + bad(5)}},
      {"a '#' after the first column makes no comment", " # no\n", {"", "", "", bad(1)}},
      {"an indented path line is faulty",
       " ZUD_OVOD_TOLV = t\n\tZUD_OVOD_MUK = m\n",
       {"", "", "", bad(1) + bad(2)}},
      {"the prefix in other letter case is faulty",
       "zud_ovod_TOLV = t\nZud_Ovod_MUK = m\nZUD_OVOD_pexo = p\n",
       {"", "", "", bad(1) + bad(2)}},
      {"the key in other letter case matches nothing", "ZUD_OVOD_Tolv = t\n", {}},
      {"blanks and tabs between prefix and key are skipped",
       "ZUD_OVOD_ TOLV = t\nZUD_OVOD_\t \tPEXO = p\n",
       {"t", "", "p"}},
      {"a prefix without a key is faulty",
       "ZUD_OVOD_\nZUD_OVOD_ \t \nZUD_OVOD_",
       {"", "", "", bad(1) + bad(2) + bad(3)}},
      {"faulty lines do not stop the reading",
       "ZUD_OVOD_TOLV = t\nx\nZUD_OVOD_MUK = m\n",
       {"t", "m", "", bad(2)}},
      {"an unknown key is passed over silently", "ZUD_OVOD_FOO = f\nZUD_OVOD_TOLVX = x\n", {}},
      {"a key of 19 characters matches nothing", "ZUD_OVOD_TOLVxxxxxxxxxxxxxxx = k\n", {}},
      {"a key of 20 characters that starts with TOLV matches nothing",
       "ZUD_OVOD_TOLVxxxxxxxxxxxxxxxx = k\n",
       {}},
      {"a key far too long leaves the next line intact",
       "ZUD_OVOD_" + std::string(200, 'K') + " = k\nZUD_OVOD_MUK = m\n",
       {"", "m", ""}},
      {"CR LF lines",
       "# c\r\nZUD_OVOD_TOLV = t\r\n\r\nZUD_OVOD_MUK = m\r\n",
       {"t", "m", "", bad(3)}},
      {"the last line without a line feed is used", "ZUD_OVOD_PEXO = p", {"", "", "p"}},
      {"Ctrl-Z ends the file", "ZUD_OVOD_TOLV = t\x1a\nZUD_OVOD_MUK = m\nx\n", {"t", "", ""}},
      {"Ctrl-Z within a value ends it",
       "ZUD_OVOD_TOLV = a\x1a"
       "b",
       {"a", "", ""}},
      {"a zero byte hides the rest of the line", "ZUD_OVOD_TOLV = a\0b\n"s, {"a", "", ""}},
      {"a zero byte in the prefix makes the line faulty",
       "ZUD_OVOD_\0TOLV = t\n"s,
       {"", "", "", bad(1)}},
      {"a zero byte first makes the line faulty, not a comment", "\0# c\n"s, {"", "", "", bad(1)}},
  };
  run_cases(cases);
}

// A file saved as UTF-8 with a byte-order mark (as Notepad does) reads as the same file without
// it: the mark makes no bad line, and is no part of the first line's length.
TEST(ReadSettings, ByteOrderMark) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string v238(238, 'v');
  const SettingsCase cases[] = {
      {"a path line after the mark",
       mark + "ZUD_OVOD_TOLV = C:\\Éditeur\\t.exe\r\nx\r\n",
       {"C:\\Éditeur\\t.exe", "", "", bad(2)}},
      {"255 characters after the mark are used",
       mark + "ZUD_OVOD_TOLV = " + v238 + "\n",
       {v238, "", ""}},
      {"a mark on a later line is part of it",
       "# c\n" + mark + "ZUD_OVOD_MUK = m\n",
       {"", "", "", bad(2)}},
  };
  run_cases(cases);
}

TEST(ReadSettings, SeparatorAndValue) {
  const SettingsCase cases[] = {
      {"no separator is silent", "ZUD_OVOD_TOLV\nZUD_OVOD_MUK =m\nZUD_OVOD_PEXO= p\n", {}},
      {"'=' without blanks runs into the key and sets nothing", "ZUD_OVOD_TOLV=C:\\t.exe\n", {}},
      {"a tab before '=' is no separator", "ZUD_OVOD_TOLV\t= t\n", {}},
      {"the key ends at a tab", "ZUD_OVOD_TOLV\t = t\n", {"t", "", ""}},
      {"two blanks around '=': the value starts with a blank",
       "ZUD_OVOD_TOLV  =  t\n",
       {" t", "", ""}},
      {"only the first separator counts", "ZUD_OVOD_MUK = a = b\n", {"", "a = b", ""}},
      {"a blank value", "ZUD_OVOD_MUK =  \n", {"", " ", ""}},
      {"an empty value clears an earlier one", "ZUD_OVOD_TOLV = t\nZUD_OVOD_TOLV = \n", {}},
      {"an empty value at the end of the file", "ZUD_OVOD_TOLV = t\nZUD_OVOD_TOLV = ", {}},
      {"a later line replaces an earlier one",
       "ZUD_OVOD_PEXO = p1\nZUD_OVOD_PEXO = p2\n",
       {"", "", "p2"}},
      {"a value ends at a tab", "ZUD_OVOD_TOLV = a b\tc\nZUD_OVOD_MUK = \tm\n", {"a b", "", ""}},
      {"a value ends at a lone CR", "ZUD_OVOD_TOLV = a\rb\n", {"a", "", ""}},
      {"a value ends at any control character",
       "ZUD_OVOD_TOLV = a\x01"
       "b\n",
       {"a", "", ""}},
      {"bytes from 0x7f up are kept",
       "ZUD_OVOD_PEXO = C:\\\x7f\x80\xe9\xff.exe\n",
       {"", "", "C:\\\x7f\x80\xe9\xff.exe"}},
  };
  run_cases(cases);
}

TEST(ReadSettings, LongLines) {
  const std::string prefix = "ZUD_OVOD_TOLV = ";  // 16 characters
  const std::string v238(238, 'v');
  const std::string v239(239, 'v');
  const SettingsCase cases[] = {
      {"255 characters with the line feed are used", prefix + v238 + "\n", {v238, "", ""}},
      {"256 characters with the line feed are too long",
       prefix + v239 + "\nx\n",
       {"", "", "", too_long(1) + bad(2)}},
      {"255 characters without a line feed are used", prefix + v239, {v239, "", ""}},
      {"256 characters without a line feed are too long",
       prefix + v239 + "v",
       {"", "", "", too_long(1)}},
      {"a CR before the line feed does not count", prefix + v238 + "\r\n", {v238, "", ""}},
      {"a comment of 256 to 511 characters is silent",
       "#" + std::string(300, 'c') + "\n#" + std::string(509, 'c') + "\nx\n",
       {"", "", "", bad(3)}},
      {"the length is measured up to a zero byte",
       "ZUD_OVOD_MUK = m\0"s + std::string(300, 'z') + "\n",
       {"", "m", ""}},
      {"a line over 511 characters arrives as pieces, each counted",
       prefix + std::string(600, 'v') + "\nZUD_OVOD_MUK = m\nx\n",
       {"", "m", "", too_long(1) + bad(2) + bad(4)}},
      {"each piece is judged by its own content",
       std::string(511, 'x') + "ZUD_OVOD_PEXO = p\n" + std::string(511, 'y') + "#c\n",
       {"", "", "p", too_long(1) + too_long(3)}},
      {"a long comment's later pieces are judged too",
       "#" + std::string(510, 'c') + "ZUD_OVOD_MUK = m\n#" + std::string(600, 'c') + "\nx\n",
       {"", "m", "", bad(4) + bad(5)}},
      {"510 characters and CR LF make one piece",
       "#" + std::string(509, 'c') + "\r\n\n",
       {"", "", "", bad(2)}},
  };
  run_cases(cases);
}

// The verdicts that an explanation is made of: the kind, key, value and whether the value was
// cut, for each kind of line.
// `text` (UTF-8) as Notepad and PowerShell 5.1 save "Unicode" text: UTF-16 little-endian after
// its byte-order mark.
std::string as_utf16_little_endian(const std::string& text) {
  std::u16string units(text::utf16_length(text) + 1, u'\0');
  text::utf8_to_utf16(text, units.data(), units.size());
  units.pop_back();
  std::string out = "\xFF\xFE";
  for (const char16_t unit : units) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

long read_memory_source(void* context, char* buffer, std::size_t size) {
  auto& rest = *static_cast<std::string_view*>(context);
  const std::size_t count = std::min(size, rest.size());
  std::memcpy(buffer, rest.data(), count);
  rest.remove_prefix(count);
  return static_cast<long>(count);
}

// A settings file saved as UTF-16 little-endian with its mark reads exactly as the same text
// saved as UTF-8: the same fields and the same messages, the line limit counting the bytes of
// the line in UTF-8.
TEST(ReadSettings, Utf16LittleEndianReadsAsUtf8) {
  const std::string e_acute = "\xC3\xA9";
  const std::string emoji = "\xF0\x9F\x98\x80";  // a surrogate pair in UTF-16
  std::string e_acutes;
  for (int i = 0; i < 119; ++i) {
    e_acutes += e_acute;
  }
  std::string emojis;
  for (int i = 0; i < 59; ++i) {
    emojis += emoji;
  }
  // 16 + 238 bytes and the line feed: 255 in UTF-8, 136 characters in UTF-16.
  const std::string longest = "ZUD_OVOD_TOLV = " + e_acutes + "\n";
  // 15 + 236 + 3 bytes and the line feed: 255; one more is too long.
  const std::string longest_pairs = "ZUD_OVOD_MUK = " + emojis + "abc\n";
  const SettingsCase cases[] = {
      {"as PowerShell 5.1 and Notepad write it, CR LF",
       "# tools\r\nZUD_OVOD_TOLV = C:\\T\xC3\xB6\\t.exe --open\r\n\r\nZUD_OVOD_PEXO = "
       "\"C:\\" +
           emoji + "\\p.exe\"\r\n",
       {"C:\\T\xC3\xB6\\t.exe --open", "", "\"C:\\" + emoji + "\\p.exe\"", bad(3)}},
      {"the longest line", longest, {e_acutes, "", ""}},
      {"one byte too long",
       "ZUD_OVOD_TOLV = a" + e_acutes + "\nx\n",
       {"", "", "", too_long(1) + bad(2)}},
      {"the longest line with surrogate pairs", longest_pairs, {"", emojis + "abc", ""}},
      {"surrogate pairs, one byte too long",
       "ZUD_OVOD_MUK = " + emojis + "abcd\r\n",
       {"", "", "", too_long(1)}},
      {"a line of more than 511 bytes counts as several",
       std::string(600, 'x') + "\r\nZUD_OVOD_PEXO = p\r\n",
       {"", "", "p", too_long(1) + bad(2)}},
      {"a Ctrl-Z ends the file", "ZUD_OVOD_TOLV = t\r\n\x1AZUD_OVOD_MUK = m\r\n", {"t", "", ""}},
      {"U+011A is no Ctrl-Z",
       "ZUD_OVOD_TOLV = \xC4\x9A\r\nZUD_OVOD_MUK = m\r\n",
       {"\xC4\x9A", "m", ""}},
  };
  run_cases(cases);  // the UTF-8 files themselves
  const auto input = std::make_unique<SettingsInput>();
  for (const SettingsCase& c : cases) {
    const std::string utf16 = as_utf16_little_endian(c.ini);
    for (const std::size_t block_size : {std::size_t{1}, std::size_t{7}, text::kBlockSize}) {
      SCOPED_TRACE(std::string(c.name) + " in UTF-16, blocks of " + std::to_string(block_size));
      std::string_view rest = utf16;
      text::open_source(input->reader,
                        text::utf16_source(input->decoder, {read_memory_source, &rest}),
                        block_size);
      Settings settings;
      Kept kept;
      read_settings(input->reader, settings, {keep, &kept});
      EXPECT_EQ(kept.messages, c.want.err);
      expect_fields(settings, c.want);
    }
  }
}

TEST(ReadSettings, Verdicts) {
  struct Case {
    const char* name;
    std::string line;
    LineKind kind;
    const char* key;
    const char* value;
    Family family;
    bool value_cut;
  };
  const Case cases[] = {
      {"a comment", "# c\n", LineKind::comment, "", "", kNoFamily, false},
      {"a tool command", "ZUD_OVOD_MUK = m -x\n", LineKind::tool_command, "MUK", "m -x", kMuk,
       false},
      {"the last line without a line feed", "ZUD_OVOD_PEXO = p", LineKind::tool_command, "PEXO",
       "p", kPexo, false},
      {"a value cut at a tab", "ZUD_OVOD_TOLV = a\tb\n", LineKind::tool_command, "TOLV", "a", kTolv,
       true},
      {"a value cut at a lone CR", "ZUD_OVOD_TOLV = a\rb\n", LineKind::tool_command, "TOLV", "a",
       kTolv, true},
      {"another key", "ZUD_OVOD_FOO = f\n", LineKind::other_key, "FOO", "f", kNoFamily, false},
      {"no separator", "ZUD_OVOD_TOLV=tool\n", LineKind::no_separator, "TOLV=tool", "", kNoFamily,
       false},
      {"a blank line", "\n", LineKind::bad_line, "", "", kNoFamily, false},
      {"too long", "ZUD_OVOD_TOLV = " + std::string(300, 'v') + "\n", LineKind::too_long, "", "",
       kNoFamily, false},
  };
  const auto reader = std::make_unique<text::Reader>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    Kept kept;
    text::open_memory(*reader, c.line);
    read_settings(*reader, settings, {keep, &kept});
    ASSERT_EQ(kept.verdicts.size(), 1u);
    const LineVerdict& got = kept.verdicts[0];
    EXPECT_EQ(got.number, 1);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(kept.texts[0], c.line);
    EXPECT_EQ(got.family, c.family);
    EXPECT_EQ(got.value_cut, c.value_cut);
    if (c.kind == LineKind::tool_command || c.kind == LineKind::other_key ||
        c.kind == LineKind::no_separator) {
      // The views point into the line buffer, which the next read reuses: check them in the
      // text kept, at the same place.
      EXPECT_EQ(std::string(c.key),
                kept.texts[0].substr(got.key.data() - got.text.data(), got.key.size()));
    }
    if (c.kind == LineKind::tool_command) {
      EXPECT_EQ(tool_command(settings, c.family), c.value);
    }
  }
}

// What the rule of the slips says, each part of the line as written in [brackets], as the report
// shows it apart from zerudud's own words.
std::string said(const SlipSaying& saying) {
  std::string text;
  for (std::size_t i = 0; i < saying.count; ++i) {
    const SlipPiece& piece = saying.pieces[i];
    switch (piece.kind) {
      case SlipPiece::Kind::words:
        text += piece.text;
        break;
      case SlipPiece::Kind::written:
        text += "[" + std::string(piece.text) + "]";
        break;
      case SlipPiece::Kind::number:
        text += std::to_string(piece.number);
        break;
    }
  }
  return text;
}

// All that is said of a slip: the sentence's words and the report's.
SlipWords all_words(const LineFix& fix, Family family, std::size_t length, bool whole) {
  SlipWords said = sentence_words(fix, family, length, whole);
  const SlipWords report = report_words(fix, family);
  said.note = report.note;
  said.hint = report.hint;
  return said;
}

// Whether `slip` is one of LineSlip's slips, every value but none in the enum's order: a slip added
// to the enum fails to compile here (-Wswitch) until it is listed, and then wants a row in
// SlipWords.EverySlipItsMessageAndFix.
bool is_slip(LineSlip slip) {
  switch (slip) {
    case LineSlip::none:
      return false;
    case LineSlip::empty_command:
    case LineSlip::blank_line:
    case LineSlip::blanks_before_prefix:
    case LineSlip::prefix_case:
    case LineSlip::no_key:
    case LineSlip::not_path_line:
    case LineSlip::separator_blanks:
    case LineSlip::no_separator:
    case LineSlip::unknown_key:
    case LineSlip::too_long:
      return true;
  }
  return false;
}

// Each slip, a line that has it, and every word that the sentence ("Line N of FILE", a blank, the
// message, ": ", the fix) and the report (the note, and the hint after "hint: ") say of it.
TEST(SlipWords, EverySlipItsMessageAndFix) {
  struct Case {
    LineSlip slip;
    LineKind kind;
    std::string line;  // without its line feed
    Family family;     // the family the line seems meant for
    std::size_t length;
    bool whole;
    const char* message;
    const char* fix;
    const char* note;
    const char* hint;
  };
  const char* const kBadLine = "was passed over as a bad line";
  const Case cases[] = {
      {LineSlip::empty_command, LineKind::tool_command, "ZUD_OVOD_MUK = ", kMuk, 16, true,
       "sets no tool for MUK projects", "write the tool's command after \"ZUD_OVOD_MUK = \"",
       "an empty command: no tool is configured for this family", ""},
      {LineSlip::empty_command, LineKind::tool_command, "ZUD_OVOD_TOLV = \x01t", kTolv, 19, true,
       "sets no tool for TOLV projects", "write the tool's command after \"ZUD_OVOD_TOLV = \"",
       "an empty command: no tool is configured for this family", ""},
      {LineSlip::blank_line, LineKind::bad_line, " \t\r", kTolv, 4, true, kBadLine,
       "write it as \"ZUD_OVOD_TOLV = \" followed by the tool's command", "",
       "a blank line is a bad line; delete it, or start it with \"#\""},
      {LineSlip::blanks_before_prefix, LineKind::bad_line, "  ZUD_OVOD_PEXO = p", kPexo, 20, true,
       kBadLine, "remove the blanks before ZUD_OVOD_", "",
       "a path line begins in the first column; remove the blanks before \"ZUD_OVOD_\""},
      {LineSlip::prefix_case, LineKind::bad_line, "Zud_Ovod_TOLV = t", kTolv, 18, true, kBadLine,
       "write ZUD_OVOD_ in capitals", "", "the prefix is \"ZUD_OVOD_\" in capitals"},
      {LineSlip::no_key, LineKind::bad_line, "ZUD_OVOD_ \t", kMuk, 12, true, kBadLine,
       "write it as \"ZUD_OVOD_MUK = \" followed by the tool's command", "",
       "a key must follow \"ZUD_OVOD_\""},
      {LineSlip::not_path_line, LineKind::bad_line, "TOLV = t", kTolv, 9, true, kBadLine,
       "write it as \"ZUD_OVOD_TOLV = \" followed by the tool's command", "",
       "a line is a comment (\"#\" first) or \"ZUD_OVOD_<key> = <command>\""},
      {LineSlip::separator_blanks, LineKind::no_separator, "ZUD_OVOD_TOLV \t=\tC:\\t.exe -x", kTolv,
       29, true, "was passed over",
       "write a blank on each side of '=', as in [ZUD_OVOD_TOLV] = [C:\\t.exe -x]", "",
       "the separator is a blank, \"=\" and a blank, exactly: write \"[ZUD_OVOD_TOLV] = "
       "[C:\\t.exe -x]\""},
      {LineSlip::no_separator, LineKind::no_separator, "ZUD_OVOD_PEXO p", kPexo, 16, true,
       "was passed over",
       "write a blank, '=' and a blank between ZUD_OVOD_PEXO and the tool's command", "", ""},
      {LineSlip::unknown_key, LineKind::other_key, "ZUD_OVOD_PEXXO = p", kPexo, 19, true,
       "was passed over",
       "its key ZUD_OVOD_[PEXXO] is not one zerudud knows; did you mean ZUD_OVOD_PEXO?", "",
       "the key ZUD_OVOD_[PEXXO] is not one zerudud knows; did you mean ZUD_OVOD_PEXO?"},
      {LineSlip::too_long, LineKind::too_long, "ZUD_OVOD_TOLV = " + std::string(284, 't'), kTolv,
       301, true, "was passed over as too long",
       "it has 301 characters, and a line may have 255 with its line end; shorten the tool's "
       "path, or move the tool to a shorter folder",
       "", ""},
      // A piece cut at the reader's limit may be the start of a longer line.
      {LineSlip::too_long, LineKind::too_long, "ZUD_OVOD_TOLV = " + std::string(495, 't'), kTolv,
       511, false, "was passed over as too long",
       "it has at least 511 characters, and a line may have 255 with its line end; shorten the "
       "tool's path, or move the tool to a shorter folder",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const LineFix fix = line_fix(c.kind, c.line);
    EXPECT_EQ(fix.slip, c.slip);
    const SlipWords words = all_words(fix, c.family, c.length, c.whole);
    EXPECT_EQ(said(words.message), c.message);
    EXPECT_EQ(said(words.fix), c.fix);
    EXPECT_EQ(said(words.note), c.note);
    EXPECT_EQ(said(words.hint), c.hint);
  }
  // Every slip has a row, and the sentence a message and a fix for it.
  for (int value = 1; is_slip(static_cast<LineSlip>(value)); ++value) {
    const auto slip = static_cast<LineSlip>(value);
    SCOPED_TRACE(value);
    const auto row = std::find_if(std::begin(cases), std::end(cases),
                                  [&](const Case& c) { return c.slip == slip; });
    ASSERT_NE(row, std::end(cases)) << "no row for this slip";
    EXPECT_STRNE(row->message, "");
    EXPECT_STRNE(row->fix, "");
  }
}

// A line with no slip gets no words; a line meant for no family gets no sentence, which is said
// only of a family's line, and an unknown key that is no family's near miss gets no guess.
TEST(SlipWords, NoSlipAndNoFamily) {
  struct Case {
    LineKind kind;
    const char* line;
    Family family;
    const char* hint;
  };
  const Case cases[] = {
      {LineKind::comment, "# ZUD_OVOD_TOLV = ", kTolv, ""},
      {LineKind::tool_command, "ZUD_OVOD_TOLV = t", kTolv, ""},
      {LineKind::other_key, "ZUD_OVOD_FOO = f", kNoFamily, ""},
      {LineKind::bad_line, "x", kNoFamily,
       "a line is a comment (\"#\" first) or \"ZUD_OVOD_<key> = <command>\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const SlipWords words = all_words(line_fix(c.kind, c.line), c.family, 1, true);
    EXPECT_EQ(said(words.message), "");
    EXPECT_EQ(said(words.fix), "");
    EXPECT_EQ(said(words.note), "");
    EXPECT_EQ(said(words.hint), c.hint);
  }
}

// The settings file and where it is looked for, on real files in a fresh temporary folder.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zerudud-test-" + std::to_string(std::random_device()()));
    created_ = fs::create_directory(root_);
    ASSERT_TRUE(created_) << root_ << " exists already";
  }

  void TearDown() override {
    if (created_) {
      fs::remove_all(root_);
    }
  }

  // Makes a folder under the root whose path, with its final '/', is `length` characters long.
  std::string make_folder_of_length(std::size_t length, char fill) {
    std::string path = root_.string() + "/";
    while (path.size() < length) {
      std::size_t part = std::min<std::size_t>(200, length - path.size() - 1);
      if (length - path.size() - part - 1 == 1) {
        --part;  // leave room for a last part of at least one character and its '/'
      }
      path += std::string(part, fill) + "/";
    }
    fs::create_directories(path);
    return path;
  }

  static void write_settings(const std::string& folder, const std::string& text) {
    std::ofstream(folder + std::string(kSettingsFileName), std::ios::binary) << text;
  }

  fs::path root_;
  bool created_ = false;
};

TEST_F(SettingsFile, ReadsTheFileBesideArgument0) {
  const std::string folder = root_.string() + "/";
  write_settings(folder, "ZUD_OVOD_TOLV = t\r\nx\r\nZUD_OVOD_PEXO = p");
  const auto input = std::make_unique<SettingsInput>();
  SettingsLookup lookup;
  ASSERT_EQ(
      open_settings((folder + "zerudud").c_str(), nullptr, platform::kSystemFiles, *input, lookup),
      0);
  EXPECT_EQ(lookup.opened, SettingsPlace::argument0_folder);
  EXPECT_EQ(std::string(lookup.first), folder + "ZERUDUD.ini");
  Settings settings;
  Kept kept;
  read_settings(input->reader, settings, {keep, &kept});
  close_settings_file(*input);
  EXPECT_EQ(kept.messages, bad(2));
  expect_fields(settings, {"t", "", "p", ""});
}

TEST_F(SettingsFile, FailsToOpen) {
  struct Case {
    const char* name;
    std::string folder;
  };
  fs::create_directories(root_ / "dir" / "ZERUDUD.ini");
  const Case cases[] = {
      {"no settings file", root_.string() + "/"},
      {"no such folder", root_.string() + "/missing/"},
      {"the settings file is a folder", root_.string() + "/dir/"},
  };
  const auto input = std::make_unique<SettingsInput>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsLookup lookup;
    EXPECT_EQ(open_settings((c.folder + "zerudud").c_str(), nullptr, platform::kSystemFiles, *input,
                            lookup),
              -1);
    EXPECT_EQ(lookup.opened, SettingsPlace::none);
    EXPECT_EQ(std::string(lookup.first), c.folder + "ZERUDUD.ini");
  }
}

// The user's own file is passed over only where the system says there is no such file; one that
// is there and does not open ends the lookup.
TEST_F(SettingsFile, TheUsersOwnFileFirst) {
  struct Case {
    const char* name;
    std::string user;
    SettingsPlace opened;
  };
  const std::string beside = root_.string() + "/app/";
  fs::create_directories(beside);
  write_settings(beside, "ZUD_OVOD_TOLV = t\n");
  fs::create_directories(root_ / "own");
  write_settings(root_.string() + "/own/", "ZUD_OVOD_TOLV = mine\n");
  fs::create_directories(root_ / "dir" / "ZERUDUD.ini");
  std::ofstream(root_ / "plain") << "a file, not a folder\n";
  const Case cases[] = {
      {"the user's file is there", root_.string() + "/own/ZERUDUD.ini", SettingsPlace::user_folder},
      {"no such file", root_.string() + "/ZERUDUD.ini", SettingsPlace::argument0_folder},
      {"no such folder", root_.string() + "/missing/ZERUDUD.ini", SettingsPlace::argument0_folder},
      {"a file where a folder should be", root_.string() + "/plain/ZERUDUD.ini",
       SettingsPlace::argument0_folder},
      {"the user's file is a folder", root_.string() + "/dir/ZERUDUD.ini", SettingsPlace::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = std::make_unique<SettingsInput>();
    SettingsLookup lookup;
    const int opened = open_settings((beside + "zerudud").c_str(), c.user.c_str(),
                                     platform::kSystemFiles, *input, lookup);
    EXPECT_EQ(opened, c.opened == SettingsPlace::none ? -1 : 0);
    EXPECT_EQ(lookup.opened, c.opened);
    EXPECT_EQ(lookup.user_unreadable, c.opened == SettingsPlace::none);
    close_settings_file(*input);
  }
}

// The path holds 511 characters: a folder of 500 leaves just room for the name; one of 501 is
// not replaced by the executable's folder, it fails like a file that is not there.
TEST_F(SettingsFile, FolderTooLongForTheName) {
  const std::string fits = make_folder_of_length(500, 'a');
  const std::string too_long = make_folder_of_length(501, 'b');
  ASSERT_EQ(fits.size(), 500u);
  ASSERT_EQ(too_long.size(), 501u);
  char path[kSettingsPathBytes];
  EXPECT_EQ(find_settings_path((fits + "z").c_str(), path), SettingsPlace::argument0_folder);
  EXPECT_EQ(std::string(path), fits + "ZERUDUD.ini");
  EXPECT_EQ(find_settings_path((too_long + "z").c_str(), path), SettingsPlace::none);
  EXPECT_EQ(std::string(path), "");
}

// Without a folder in argument 0, or with one too long for the buffer, the running executable's
// folder is used, never the current directory.
TEST(FindSettingsPath, FallsBackToTheExecutablesFolder) {
  const std::string executable_folder = fs::read_symlink("/proc/self/exe").parent_path().string();
  const std::string want = executable_folder + "/ZERUDUD.ini";
  for (const std::string& argument0 :
       {std::string("zerudud"), std::string(""), std::string(600, '/') + "x/zerudud"}) {
    SCOPED_TRACE(argument0.substr(0, 40));
    char path[kSettingsPathBytes];
    EXPECT_EQ(find_settings_path(argument0.c_str(), path), SettingsPlace::executable_folder);
    EXPECT_EQ(std::string(path), want);
  }
}

}  // namespace
}  // namespace zerudud
