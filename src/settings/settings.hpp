// The settings: the family table, the tool commands that "ZERUDUD.ini" sets for the three
// families, where that file lies, and the reader that fills a Settings value from it and hands
// its verdict on every line to a sink the caller gives.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.hpp"
#include "text/text_reader.hpp"
#include "text/utf16_source.hpp"

namespace zerudud {

/// A project's tool family: kNoFamily until a processor tag has been found.
enum Family : int { kNoFamily = 0, kTolv = 1, kMuk = 2, kPexo = 3 };

struct FamilyEntry {
  Family family;
  std::string_view key;  // after "ZUD_OVOD_" in the settings file
  std::string_view tag;  // in the project file
};

/// The three families, lowest number first: wherever more than one could match, the earlier
/// entry wins. The scan, the settings reader and the plan all follow this table.
inline constexpr FamilyEntry kFamilies[] = {
    {kTolv, "TOLV", "<cpu>TOLV"},
    {kMuk, "MUK", "<cpu>MUK"},
    {kPexo, "PEXO", "<cpu>PEXO"},
};
inline constexpr std::size_t kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

/// The table's entry of `family` (1 to 3).
inline const FamilyEntry& family_entry(Family family) {
  return kFamilies[family - 1];
}

inline constexpr std::string_view kSettingsFileName = "ZERUDUD.ini";
inline constexpr std::string_view kPathLinePrefix = "ZUD_OVOD_";
inline constexpr std::string_view kSeparator = " = ";

// The settings file's path: the launcher's folder with the file name appended, 511 characters
// at most, in the characters the system counts (platform::text_length), and the bytes such a
// path can take in UTF-8.
inline constexpr std::size_t kSettingsPathSize = 512;
inline constexpr std::size_t kSettingsPathBytes = 3 * (kSettingsPathSize - 1) + 1;
// A settings line may be at most 255 characters long, its line feed included.
inline constexpr std::size_t kMaxSettingsLine = 255;
// Each read from the settings file takes at most this many characters.
inline constexpr std::size_t kSettingsPieceLimit = 511;
inline constexpr std::size_t kToolCommandSize = 492;
// A key is compared only when it is shorter than this; a longer one matches no family.
inline constexpr std::size_t kKeyFieldSize = 20;

// A value is part of a line that passed the length check, so it always fits its field.
static_assert(
    kMaxSettingsLine < kToolCommandSize,
    "a tool command is part of a settings line: raise kToolCommandSize with kMaxSettingsLine");

/// The command that starts each family's tool, zero-terminated, indexed by family number - 1.
/// Empty means that no tool is configured for that family.
struct Settings {
  char tool_commands[kFamilyCount][kToolCommandSize] = {};
};

/// The tool command of `family` (1 to 3).
inline std::string_view tool_command(const Settings& settings, Family family) {
  return settings.tool_commands[family - 1];
}

/// What the reader makes of one piece of the settings file.
enum class LineKind {
  comment,       // begins with '#'
  tool_command,  // a path line for TOLV, MUK or PEXO: sets that family's command
  other_key,     // a path line with a separator and another key: passed over without a word
  no_separator,  // a path line without " = ": passed over without a word
  bad_line,      // neither a comment nor a path line: "bad line (#%d) in INI File"
  too_long,      // 256 characters or more: "Line too long (#%d) in INI File"
};

/// The verdict on one piece. The views point into the reader's line buffer and last only until
/// the sink returns.
struct LineVerdict {
  int number = 0;  // the piece's number, counting every piece read from 1
  LineKind kind = LineKind::comment;
  std::string_view text;      // the piece up to its first zero byte, its line feed included
  std::string_view key;       // path lines: the key after the prefix and any white space
  std::string_view value;     // tool_command and other_key: the value, cut at a control character
  Family family = kNoFamily;  // tool_command: the family whose command it sets
  bool value_cut = false;     // the value ended at a control character before the line's end
  int replaces = 0;  // tool_command: the earlier line that set the same family's command, or 0
};

/// The message the launcher prints on standard error for a line of `kind`, with the piece's
/// number for its "%d"; empty for the kinds it passes over silently.
std::string_view line_message(LineKind kind);

/// Why a line that the reader passes over, reports or reads as no tool is not the path line it
/// seems meant to be.
enum class LineSlip {
  none,                  // a comment, or a tool command that sets a command
  empty_command,         // a tool command that sets an empty command: no tool for its family
  blank_line,            // bad line: only white space
  blanks_before_prefix,  // bad line: white space before "ZUD_OVOD_"
  prefix_case,           // bad line: "ZUD_OVOD_" in other letter case
  no_key,                // bad line: nothing but white space after "ZUD_OVOD_"
  not_path_line,         // bad line: anything else
  separator_blanks,      // no separator, but an '=' without exactly one blank on each side
  no_separator,          // no separator and no '='
  unknown_key,           // a separator, and a key that names no family
  too_long,              // too long to be read
};

/// What a faulty line was meant to be: the slip, the key it names after "ZUD_OVOD_" (as
/// written; empty when it names none), and for separator_blanks the line as meant, in two parts
/// around the separator. The views point into the line given.
struct LineFix {
  LineSlip slip = LineSlip::none;
  std::string_view key;
  std::string_view meant_key;      // the line up to the end of its key, "ZUD_OVOD_TOLV"
  std::string_view meant_command;  // the command after '=' and its blanks
};

/// The fix of a line of `kind` whose text (without its line feed, or cut short) is `line`.
/// Pure: zerudud-check's hints and the desktop sentence both follow it.
LineFix line_fix(LineKind kind, std::string_view line);

/// The family a faulty line seems meant for: the first whose key its key begins with, letter
/// case aside, else the first whose key it nearly is (one character left out, put in, changed,
/// or two swapped); kNoFamily when none.
Family meant_family(const LineFix& fix);

/// The key of a path line whose prefix ends at `at`: white space skipped, then the run up to
/// the next white space; empty when none.
std::string_view key_after_prefix(std::string_view line, std::size_t at);

/// One piece of what is said of a slip: zerudud's own words, a part of the line as written
/// (which the report shows byte by byte), or a number.
struct SlipPiece {
  enum class Kind { words, written, number };
  Kind kind = Kind::words;
  std::string_view text;  // words and written
  long long number = 0;   // number
};

/// What is said of a slip, a piece after another; nothing when `count` is 0.
struct SlipSaying {
  static constexpr std::size_t kPieces = 8;
  SlipPiece pieces[kPieces];
  std::size_t count = 0;
};

/// All that is said of a slip, one row per slip in settings/slip_rows.hpp. The sentence says
/// "Line N of FILE", a blank, the message, ": " and the fix; the report says the note under the
/// line's verdict, and the hint, a guess, after "hint: " where the file reads as written. The
/// views point into the line given and into static text.
struct SlipWords {
  SlipSaying message;  // the sentence's: what became of the line ("was passed over")
  SlipSaying fix;      // the sentence's: what to write instead
  SlipSaying note;     // the report's: a fact said of the line, however the file reads
  SlipSaying hint;     // the report's: what to write instead
};

/// The sentence's words for the slip of `fix` (message and fix), on a line that seems meant for
/// `family` and was read as a piece of `length` characters, its line feed included where
/// `whole`. Nothing for a line meant for no family (kNoFamily), since the sentence is said only
/// of a family's line, and nothing for LineSlip::none. Pure: the sentence renders what it
/// returns, and holds no words of its own about a slip.
SlipWords sentence_words(const LineFix& fix, Family family, std::size_t length, bool whole);

/// The report's words for the slip of `fix` (note and hint), on a line that seems meant for
/// `family` (kNoFamily: none, and an unknown key gets no guess). Nothing for LineSlip::none.
/// Pure: the report renders what it returns, and holds no words of its own about a slip.
SlipWords report_words(const LineFix& fix, Family family);

/// Receives each line's verdict, in the order of the file.
struct LineSink {
  void (*take)(void* context, const LineVerdict& verdict);
  void* context;
};

/// Where the settings file was looked for.
enum class SettingsPlace {
  none,               // no folder, or one too long for the file name
  argument0_folder,   // the folder that argument 0 names
  executable_folder,  // the running executable's folder: argument 0 names none, or is too long
  user_folder,        // the user's own settings folder (Linux), looked at before the others
};

/// Puts the settings file's path, by the launcher's rule, into `path`: the folder of
/// `argument0` up to its last separator, else (no separator, or an argument 0 of 512 characters
/// or more) the running executable's folder, with "ZERUDUD.ini" appended. A folder that leaves
/// no room for the name is not replaced by the executable's. Returns where the path points, or
/// none (and `path` empty).
SettingsPlace find_settings_path(const char* argument0, char (&path)[kSettingsPathBytes]);

/// Puts the path of the user's own settings file into `path`: "ZERUDUD.ini" in the folder that
/// platform::user_settings_folder names. Returns `path`, or null where there is no such folder
/// (always on Windows) or the path would not fit a settings path.
const char* find_user_settings_path(char (&path)[kSettingsPathBytes]);

/// Reads settings lines from `reader` into `settings`, handing each verdict to `sink`. Fields
/// that no line sets keep their contents; a later line for a family replaces an earlier one.
void read_settings(text::Reader& reader, Settings& settings, LineSink sink);

/// Where the settings file was looked for and found.
struct SettingsLookup {
  const char* user = nullptr;           // the user's own settings file, looked at first; null: none
  bool user_unreadable = false;         // it is there but did not open, which ends the lookup
  char first[kSettingsPathBytes] = {};  // by find_settings_path's rule; empty when none
  SettingsPlace first_place = SettingsPlace::none;
  char second[kSettingsPathBytes] = {};  // the running executable's folder, when looked at too
  bool looked_second = false;
  SettingsPlace opened = SettingsPlace::none;  // where the file opened; none when nowhere
};

/// The settings file open for reading: the file, the source that reads it as UTF-8 (a file
/// saved as UTF-16 little-endian with its byte-order mark is converted; see
/// text::utf16_source), and the reader for read_settings.
struct SettingsInput {
  platform::OpenFile file;
  text::Utf16Decoder decoder;
  text::Reader reader;
};

/// Opens the settings file `path` of `files` into `file`. Returns 0; platform::kNoSuchFile when
/// there is no such file; else -1.
int open_settings_file(const char* path, const platform::Files& files, SettingsInput& file);

/// Closes the settings file, if it is open.
void close_settings_file(SettingsInput& file);

/// The settings file that open_settings opened, as `lookup` records it.
inline const char* opened_settings_path(const SettingsLookup& lookup) {
  if (lookup.opened == SettingsPlace::user_folder) {
    return lookup.user;
  }
  return lookup.opened == SettingsPlace::executable_folder && lookup.looked_second ? lookup.second
                                                                                   : lookup.first;
}

/// Opens the settings file of `files` into `file`. The user's own file `user_path` (null: none)
/// comes first: where it opens it is read, and where it is there but does not open the lookup
/// ends, since the user meant it and must hear of it. Where it does not exist: at
/// find_settings_path's place; then, where the platform looks beside the running executable
/// second (a link started by its path) and that folder is another, there. Returns 0 with the
/// file open, or -1 when none opens. `lookup` tells where it looked.
int open_settings(const char* argument0, const char* user_path, const platform::Files& files,
                  SettingsInput& file, SettingsLookup& lookup);

}  // namespace zerudud
