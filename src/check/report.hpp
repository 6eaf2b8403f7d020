// The parts of zerudud-check's report and what they share: the writer of the report, which
// builds it in a fixed buffer and writes it out as it fills, and one function per part, each of
// which says its part and returns what the outcome depends on.
#pragma once

#include <cstdint>
#include <string_view>

#include "explain/summary.hpp"
#include "launcher/launcher.hpp"
#include "settings/settings.hpp"

namespace zerudud::check {

// ---- the writer --------------------------------------------------------------------------------

/// Appends to the report; nothing while the report is muted.
void say(std::string_view text);
void say(long long number);

/// Appends a text from a file so that every byte can be seen: a tab as \t, a line feed as \n,
/// other control characters as \xNN.
void say_shown(std::string_view text);

/// say_shown in double quotes.
void say_quoted(std::string_view text);

/// The message as the launcher prints it, quoted, its line feed shown as \n.
void say_message(const Message& message);

/// The absolute form of `path`.
void say_full_path(const char* path);

/// The absolute form of `path`'s folder, then its file name as it is: a file that is a link
/// shows under its own name, not its target's.
void say_full_folder(const char* path);

/// Why `path` does not open, in words and in the system's own.
void say_open_failure(const char* path);

/// While muted the report is worked out but not written: --open wants its summary alone.
void set_muted(bool muted);

/// Writes out the report so far.
void flush_report();

// ---- the parts ---------------------------------------------------------------------------------

/// Says where the settings file was looked for and whether it opened; `argument0` is the
/// launcher's, as the lookup took it.
void explain_settings_found(const Facts& facts, const char* argument0);

/// Says what the launcher makes of one settings line.
void explain_settings_line(const LineVerdict& verdict);

/// Ends the settings part: the three tool commands.
void explain_settings_read(const Settings& settings);

/// Keeps one tag that the scan saw, for explain_project.
void take_tag_sighting(const TagSighting& sighting);

/// Says what the scan saw of the project `path`, whose family it found to be `family`: the
/// deciding tag and why it wins, the tags that lose, are hidden or come too late, and, when no
/// tag decides, the look-alikes worth telling, as guesses. `unreported` counts the tags the scan
/// saw beyond those it handed over. A `streamed` project (no regular file) was read only as far
/// as the launcher reads it: the report says so, and reads it no further for guesses.
void explain_project(const char* path, Family family, std::uint64_t unreported, bool streamed);

/// Says what the plan would start: the command line, on Linux the argument vector, and the
/// program the system would find.
StartSeen explain_start(const Plan& plan);

// ---- text --------------------------------------------------------------------------------------

bool starts_with(std::string_view text, std::string_view prefix);
bool same_ignoring_case(std::string_view a, std::string_view b);

}  // namespace zerudud::check
