// The parts of zerudud-check's report and what they share: the state of one run, which each part
// is handed; the writer of the report, which builds it in a fixed buffer and writes it out as it
// fills; and one function per part, each of which says its part and returns what the outcome
// depends on.
#pragma once

#include <cstdint>
#include <string_view>

#include "check/double_click.hpp"
#include "check/notification.hpp"
#include "explain/look_alikes.hpp"
#include "explain/summary.hpp"
#include "launcher/launcher.hpp"
#include "platform/platform.hpp"
#include "settings/settings.hpp"
#include "text/utf16_source.hpp"

namespace zerudud::check {

/// The room for the sentence that sums an outcome up.
inline constexpr std::size_t kSummaryBytes = 2048;

// ---- the buffers -------------------------------------------------------------------------------

/// The widest line that the report breaks at, in columns, and the deepest indent that a
/// continuation follows (report_width).
inline constexpr std::size_t kWidestLine = 511;
inline constexpr std::size_t kDeepestIndent = 40;

/// The Double-click part's buffers (double_click_report.cpp, double_click_windows.cpp).
struct DoubleClickBuffers {
  // The largest file of the desktop's that is read: a mimeinfo.cache or a MIME database of a
  // desktop with thousands of types stays well within it.
  char file_text[1 << 20] = {};
  char project_start[4096] = {};  // the project's first bytes, which the magic rules look at
  DoubleClickRoom room;
  DoubleClick found;
  char resolved[platform::kPathBytes] = {};  // the program that the entry's Exec starts
  char own_path[platform::kPathBytes] = {};
  char compared[platform::kPathBytes] = {};
  // Windows: the registry key read, the values read under it and the command's program.
  char key[1024] = {};
  char prog_id[1024] = {};
  char verb[256] = {};
  char command[32768] = {};
  char program_path[platform::kPathBytes] = {};
};

/// --open's buffers (open.cpp).
struct OpenBuffers {
  char status_summary[kSummaryBytes] = {};  // the sentence for a run that ended unforeseen
  char launcher_path[platform::kPathBytes] = {};
  platform::ProgramLookup notifier;
  char notify_program[platform::kPathSize] = {};
  // The summary and the pointer as a notification's body, and that body as the argument of
  // the route taken.
  char told[kSummaryBytes + 256] = {};
  char notification_text[kBodyBytesPerByte * sizeof told] = {};
  char notifier_argument[2 * sizeof notification_text + 3] = {};
};

/// The fixed-size buffers of an explanation, each under the part that uses it: too large for a
/// stack, so check::run keeps one value of them in static storage and hands it on in the state.
/// Every byte starts as zero, so that it takes no room in the file and no code at start; each
/// part writes a buffer before it reads it, so one process may explain one project after
/// another with the same.
struct Buffers {
  // The writer (report.cpp): the report, written out whenever it fills and at the end; the line
  // being written (the widest line's characters of up to four bytes, or the continuation of
  // one); a path in its absolute form; the system's words for a file that does not open.
  char report[16 * 1024] = {};
  char line[4 * kWidestLine + kDeepestIndent + 8] = {};
  char shown_path[platform::kPathBytes] = {};
  char reason[256] = {};
  // The settings part (settings_report.cpp): the file that the settings file is a link to.
  char link_path[platform::kPathBytes] = {};
  // The project part (project_report.cpp): the tags the scan handed over, in the order of the
  // file.
  TagSighting sightings[kMostReportedTags];
  // The start part (start_report.cpp): the system's answer on the start.
  platform::StartProbe probe;
  DoubleClickBuffers double_click;
  OpenBuffers open;
  // The run (check.cpp): the launcher's run that is explained; the sentence that sums the
  // outcome up, and the file that the settings file read is a link to, for it; the settings
  // file that the report ends with, and where the lookup starts; the launcher's argument 0.
  RunBuffers run;
  char summary[kSummaryBytes] = {};
  char summary_settings_target[platform::kPathBytes] = {};
  char settings_target[platform::kPathBytes] = {};
  char settings_place[kSettingsPathBytes] = {};
  char launcher_argument0[platform::kPathBytes] = {};
};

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
/// each part (through the effects' and the observers' context): the buffers, the writer's place
/// in the report, and what each part keeps from one callback to the next. Each part reads and
/// changes only its own members, so a process explains one project at a time, as often as it
/// likes.
struct State {
  Buffers& buffers;  // check::run's, in static storage
  Writer out{};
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
  FileStart settings_start{};

  // The project part (project_report.cpp): the tags the scan handed over, and the look-alikes.
  std::size_t sighting_count = 0;
  LookAlikes look_alikes{};

  // The run (check.cpp): the settings file that the report ends with, and the sentence that
  // sums the outcome up.
  SettingsEnding settings_ending{};
  SettingsNotes notes{};
  std::string_view summary{};  // in `buffers`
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

}  // namespace zerudud::check
