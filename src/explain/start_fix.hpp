// Why a tool command does not start its tool, or starts it otherwise than meant, and what to
// write instead: one rule that zerudud-check's report and the desktop sentence both render, so
// that the two say the same fix in the same words.
#pragma once

#include <cstddef>
#include <string_view>

#include "launcher/launcher.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"

namespace zerudud {

/// What is known of a tool's start, asked of the system without running the tool: whether it
/// would start, the program its command names, and the system's own words for why it would not,
/// or else whether the system finds the program and may run it.
struct StartSeen {
  int status = kToolNotStarted;  // kStarted, or kToolNotStarted when the start would fail
  bool certain = true;           // false where the system refused the probe: judged from the files
  std::string_view program;      // the program that the command names; empty when none
  bool found = false;            // a file of that name exists where the system looks
  bool executable = false;       // the system may run it
  std::string_view reason;       // the system's own words; empty when not known
  std::string_view resolved;     // the file the system tried last; empty when not known
  bool missing = false;          // the system found no such file (or folder)
  bool denied = false;           // the system refused it leave to run
  bool format_error = false;     // the file is no program the system runs, nor a script it knows
  bool folder = false;           // the program named is a folder
  // The length of the tool command's beginning that is a program path with blanks, not in double
  // quotes, where the system found a file of that name or took a longer name itself; 0 when none.
  std::size_t blank_path_length = 0;
  // Where the program is a shortcut (.lnk): the local path of the program it leads to; empty
  // when it names none or could not be read.
  std::string_view shortcut_target;
};

/// Asks the system, through `probe`, what it makes of the start of `plan` (a plan that starts its
/// tool), in the way that runs nothing of the tool's; a failed start's file is looked at too (a
/// folder), and so are the longer names that a command with blanks may mean.
StartSeen see_start(const Plan& plan, platform::StartProbe& probe);

/// The slips of a tool command that keep its tool from starting, in the order they are looked for.
enum class StartSlip {
  none,
  unbalanced_quote,     // a double quote that is never closed
  unquoted_blank,       // a program path with a blank, not in double quotes
  shell_expansion,      // ~, $NAME or %NAME%, which no shell expands
  not_found,            // a bare name in no folder of the search path
  relative_path,        // a path found from the folder zerudud was started in
  folder,               // the program named is a folder
  shortcut,             // a Windows shortcut (.lnk), which is no program
  no_interpreter_line,  // a file that is neither a program nor a script with a "#!" line
  not_runnable,         // a file that the user may not run
};

/// A slip and what it concerns.
struct StartFix {
  StartSlip slip = StartSlip::none;
  std::string_view program;        // the program as the command or the system names it
  std::size_t quoted_length = 0;   // unquoted_blank: the part of the command to put in quotes
  bool names_project_too = false;  // the command holds "%1", which the tool gets as it stands
  bool windows = false;            // the platform's words: no "#!", no execute bit
  std::string_view target;         // shortcut: the program it leads to; empty when not known
};

/// The slip of `tool_command` whose start `seen` describes, as far as the command and the
/// system's answer tell it. `windows` is the platform's (a shortcut, %NAME%, backslashes). A
/// command that starts its tool has a slip only where it starts it otherwise than meant: an
/// unquoted blank path, whose later words the tool gets as arguments of its own.
StartFix start_fix(std::string_view tool_command, const StartSeen& seen, bool windows);

/// Hands `put` the fix of `fix` for the family `family`'s command `tool_command`, as a clause
/// in sentence case that says what is wrong and what to write instead, the same words for the
/// report's hint and the desktop sentence. Puts nothing for StartSlip::none.
void say_start_fix(const StartFix& fix, Family family, std::string_view tool_command,
                   void (*put)(void* context, std::string_view text), void* context);

/// The clause for a command that holds "%1": zerudud fills nothing in, so the tool gets "%1" as
/// it stands and the project path besides.
inline constexpr std::string_view kPercentOneFix =
    "the command holds \"%1\", which zerudud does not fill in: the tool gets it as it stands, and "
    "the project path besides, which zerudud adds itself; remove \"%1\"";

}  // namespace zerudud
