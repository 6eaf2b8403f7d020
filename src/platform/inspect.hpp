// The explainer's questions to the operating system, which zerudud-check and zerududw.exe ask and
// the launcher never does: whether a start would succeed and which file it would run, where a
// program is found, why a file does not open, full paths and links, the system log and the
// console. CMake builds them into zerudud_inspect, from inspect_posix.cpp and probe_posix.cpp with
// judge_posix.cpp, or inspect_win32.cpp and console_win32.cpp; the launcher does not link it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.hpp"

namespace zerudud::platform {

/// What the system says of starting a tool, asked in a way that lets none of the tool's own code
/// act: on Windows the process is created suspended on exactly the launcher's command line and
/// then ended; on Linux a traced child stops at its exec and is killed there, or, where it
/// cannot be traced, a seccomp filter kills the child at its first system call after the exec.
struct StartProbe {
  bool starts = false;            // start_process would return 0
  bool judged = false;            // the system would not be asked: judged from the files (Linux)
  int error = 0;                  // the system's error code when it would not start
  bool not_found = false;         // that error says no such file (or folder) was there
  bool denied = false;            // that error says the user may not run it
  bool format_error = false;      // that error says the file is no program the system runs
  bool no_process = false;        // no process can be made now: a limit of processes or memory
  char reason[256] = {};          // the system's own words for that error
  char program[kPathBytes] = {};  // the file the system resolved and would run, or tried last
};

/// Asks the system whether start_process(start) would start the tool, and which file it would
/// run, without letting any of the tool's code act. Returns 0 when the system answered (see
/// `out.starts`); a process that cannot be made at all is such an answer, since start_process
/// makes one too. Windows always answers. Linux asks through a child that the probe traces; the
/// child stops itself before its exec and goes on only once the probe has seen that stop as a
/// trace's, so a sandbox that refuses ptrace, or one that makes it pretend, never lets the tool
/// run. Where the trace cannot be had (refused, as under a tracer such as strace, or pretended),
/// Linux asks through a child whose seccomp filter allows execve and kills it at any other system
/// call: the new image gets as far as its first system call, the loader's or the program's, and
/// can change nothing outside its own memory. Where the filter is refused too (or the child ends
/// before its exec, as under valgrind), returns -1 with `out` judged from the files: the
/// launcher's own search, with each file judged as execve judges it (missing, not permitted or
/// held open for writing; an ELF program of this system whose program headers are in the file
/// and whose loader is there and is such a program too; a "#!" line whose interpreter is judged
/// the same way; or the format error).
int probe_start(const Start& start, StartProbe& out);

/// What the system would run for a program name, as far as can be known before the start.
struct ProgramLookup {
  char path[kPathBytes] = {};  // the file found, zero-terminated; empty when none
  bool found = false;          // a file of that name exists where the system looks
  bool regular = false;        // it is a regular file
  bool executable = false;     // the system may execute it
  bool certain = false;        // the search order was followed exactly (Linux), not guessed
};

/// Looks `name`, a program to run, up: a name with a separator as a path, a bare one on the
/// search path (on Windows also with ".exe", in the order CreateProcess searches). On Windows the
/// name is read as start_process reads the whole tool command: as UTF-8 when `tool_command` is
/// well-formed UTF-8, else in the ANSI code page. A file is judged by its kind and, on Linux, its
/// execute permission, never by its format: this finds helpers such as a notifier, while whether
/// a tool starts is probe_start's to say.
void find_program(std::string_view name, std::string_view tool_command, ProgramLookup& out);

/// Starts `program` with the argument vector `args` (null-terminated), with the standard
/// streams, directory and environment of this process, and waits for it to end. Returns its
/// exit code as a signed byte (255 is -1, as the launcher's statuses go), or kNotRun when it
/// could not be started or did not end normally.
inline constexpr int kNotRun = 1000;
int run_and_wait(const char* program, const char* const* args);

/// Why a file cannot be opened for reading.
enum class OpenFailure {
  none,
  missing,
  folder,
  no_permission,
  in_use,  // another program has it open and shares it with no reader (Windows)
  too_long,
  other,
};

/// Finds out why `path` does not open, and puts the system's own words for it into `reason`
/// (`size` bytes, zero-terminated).
OpenFailure why_not_opened(const char* path, char* reason, std::size_t size);

/// Writes the absolute, normalised form of `path` into `out` (`size` bytes). Returns 0, or -1
/// when it cannot be had (then `out` holds `path` as given, cut to fit; on Windows between two
/// characters).
int full_path(const char* path, char* out, std::size_t size);

/// When `path` is a symbolic link, writes the full path of the file it finally leads to into
/// `out` (`size` bytes) and returns 0; returns -1 for anything else, or a target that does not
/// fit. Windows follows no link here and always returns -1.
int link_target(const char* path, char* out, std::size_t size);

/// Writes `line` to the system log as a notice of "zerudud-check" (Linux: syslog(3), which the
/// journal takes), so that a desktop outcome can be looked up where no notification showed.
/// Windows has its message box instead, and writes nothing.
void log_to_system(std::string_view line);

/// Whether this user may change the file `path` (through a link, the file it leads to): on Linux
/// whether the system grants writing; on Windows whether the file is not read-only.
bool may_change(const char* path);

/// Whether the program's report would vanish with it: the process is alone on its console
/// (Windows made that console for it, as for a program double-clicked or with a file dropped
/// on it, and closes it when the process ends) and standard output writes to it. Always false
/// on Linux.
bool owns_console();

/// When the program owns its console (owns_console), makes the console's screen buffer at
/// least 80 columns wide and `rows` lines high, and its window as large as that, or as the
/// screen allows, so that a report of that many lines can be read from its start. Else, and
/// where the console refuses, changes nothing.
void grow_console(std::size_t rows);

/// Whether the system's command-line conventions are Windows': "/?" asks a program for its
/// usage, and the desktop opens projects through zerududw.exe, not zerudud-check --open.
bool windows_conventions();

}  // namespace zerudud::platform
