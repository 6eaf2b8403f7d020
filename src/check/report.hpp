// The parts of zerudud-check's report and what they share: the state of one run, which each part
// is handed; the writer of the report, which builds it in a fixed buffer and writes it out as it
// fills; and one function per part, each of which says its part and returns what the outcome
// depends on.
#pragma once

#include <cstdint>
#include <string_view>

#include "explain/look_alikes.hpp"
#include "explain/summary.hpp"
#include "launcher/launcher.hpp"
#include "settings/settings.hpp"
#include "text/utf16_source.hpp"

namespace zerudud::check {

/// The room for the sentence that sums an outcome up.
inline constexpr std::size_t kSummaryBytes = 2048;

// ---- the state -------------------------------------------------------------------------------

/// Where the report goes, a piece at a time: standard output when `write` is null (and a console
/// of its own grows to show it).
struct Writer {
  void (*write)(void* context, std::string_view text) = nullptr;
  void* context = nullptr;
  /// The columns of the console or terminal that `write` shows the report on; 0 for a pipe, a
  /// file or memory, where each line goes whole. Standard output's are asked of the system.
  std::size_t columns = 0;
};

/// The settings file that the report ends with: the one to edit, or where to put one.
struct SettingsEnding {
  bool looked = false;
  bool read = false;
  const char* path = nullptr;  // the file read, or given; null when the lookup found none
  const SettingsLookup* lookup = nullptr;
};

/// zerudud-check's state for one explanation, the one value that its run owns and hands to
/// each part (through the effects' and the observers' context): the writer's place in the
/// report, and what each part keeps from one callback to the next. Each part reads and changes
/// only its own members; the buffers behind them stay in static storage in the part's file, so a
/// process explains one project at a time, as often as it likes.
struct State {
  Writer out;
  bool muted = false;  // the report is worked out but not written: --open wants its summary alone

  // The writer (report.cpp): the report held and the line being written.
  std::size_t width = 0;  // the most columns of a line (report_width); 0: lines go whole
  std::size_t report_length = 0;
  std::size_t report_lines = 0;  // the lines written so far, to grow a console of its own
  std::size_t line_length = 0;
  std::size_t line_columns = 0;
  std::size_t indent = 0;  // the blanks that begin the line as the report says it
  bool leading = true;     // the line holds only its leading blanks so far
  bool continued = false;  // the line is a continuation

  // The settings part (settings_report.cpp).
  int settings_lines = 0;
  bool settings_lines_due = false;  // the file opened: its lines' heading comes before the first
  FileStart settings_start;

  // The project part (project_report.cpp): the tags the scan handed over, and the look-alikes.
  std::size_t sighting_count = 0;
  LookAlikes look_alikes;

  // The run (check.cpp): the settings file that the report ends with, and the sentence that
  // sums the outcome up.
  SettingsEnding settings_ending;
  SettingsNotes notes;
  std::string_view summary;  // in a buffer of the file that wrote it
};

// ---- the writer --------------------------------------------------------------------------------

/// Appends to the report; nothing while the report is muted.
void say(State& state, std::string_view text);
void say(State& state, long long number);

/// Appends a text from a file so that every byte can be seen: a tab as \t, a line feed as \n,
/// other control characters as \xNN.
void say_shown(State& state, std::string_view text);

/// say_shown in double quotes.
void say_quoted(State& state, std::string_view text);

/// The message as the launcher prints it, quoted, its line feed shown as \n.
void say_message(State& state, const Message& message);

/// The absolute form of `path`.
void say_full_path(State& state, const char* path);

/// The absolute form of `path`'s folder, then its file name as it is: a file that is a link
/// shows under its own name, not its target's.
void say_full_folder(State& state, const char* path);

/// Why `path` does not open, in words and in the system's own.
void say_open_failure(State& state, const char* path);

/// The most columns of a line of a report shown on a console or terminal of `columns` columns:
/// one less, within limits; 0 (lines go whole) for 0.
std::size_t report_width(std::size_t columns);

/// Writes out the report so far.
void flush_report(State& state);

// ---- the parts ---------------------------------------------------------------------------------

/// Says where the settings file was looked for and whether it opened; `argument0` is the
/// launcher's, as the lookup took it.
void explain_settings_found(State& state, const Facts& facts, const char* argument0);

/// The user's own settings file to make as a copy of the settings file read, where this user may
/// not change that one: Linux's user place, unless the file read is already the user's own. Null
/// otherwise.
const char* own_settings_to_make(const Facts& facts);

/// Says what the launcher makes of one settings line.
void explain_settings_line(State& state, const LineVerdict& verdict);

/// Ends the settings part: the three tool commands.
void explain_settings_read(State& state, const Settings& settings);

/// Takes the bytes of one read of the settings file, as the run read them.
void take_settings_bytes(State& state, std::string_view bytes);

/// Takes the bytes of one read of the project, as the run read them, and looks for look-alikes
/// in them.
void take_project_bytes(State& state, std::string_view bytes);

/// Keeps one tag that the scan saw, for explain_project.
void take_tag_sighting(State& state, const TagSighting& sighting);

/// Says what the scan saw of the project `path`, whose family it found to be `family`: the
/// deciding tag and why it wins, the tags that lose, are hidden or come too late, and, when no
/// tag decides, the look-alikes worth telling in the bytes it took, as guesses. `unreported`
/// counts the tags the scan saw beyond those it handed over. A `streamed` project (no regular
/// file) was read only as far as the launcher reads it, and the report says so.
void explain_project(State& state, const char* path, Family family, std::uint64_t unreported,
                     bool streamed);

/// Says what the plan would start: the command line, on Linux the argument vector, and the
/// program the system would find.
StartSeen explain_start(State& state, const Plan& plan);

/// Says which program a double-click on the project `path` starts, the source that decided it,
/// and the step that makes it this zerudud; that it does not apply to a `streamed` project or a
/// name without an extension. Reads the desktop's files, or on Windows the registry.
void explain_double_click(State& state, const char* path, bool streamed);

/// explain_double_click's Windows half, for the project's `extension`.
void explain_windows_double_click(State& state, const char* path, std::string_view extension);

// ---- text --------------------------------------------------------------------------------------

bool starts_with(std::string_view text, std::string_view prefix);
bool same_ignoring_case(std::string_view a, std::string_view b);

}  // namespace zerudud::check
