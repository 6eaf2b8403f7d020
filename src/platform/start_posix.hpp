// The steps of a start on Linux that zerudud-check's probe takes too (probe_posix.cpp,
// judge_posix.cpp): how the child that becomes the tool is set up, and the search by which it
// finds its program. posix.cpp defines them; nothing outside the platform's Linux files includes
// this.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zerudud::platform::posix {

/// Where a starting child reports to the process that made it: the writing end of a pipe, kept
/// open until an exec succeeds (-1 for none), and whether the child tells each file it tries,
/// before it tries it, as a probe's child does (see exec_search).
struct ChildReport {
  int pipe = -1;
  bool tells_files = false;
};

/// Sets up the child that becomes the tool: SIGPIPE at its default action, like any program
/// started from a shell, whatever the launcher did with it for its own messages; and the
/// standard streams and `report`'s pipe but no other descriptor, since one that the caller left
/// open (a pipe it reads to its end, say) would stay open as long as the tool runs.
void prepare_tool_process(const ChildReport& report);

/// Replaces this process with the program `file`, as execve does: returns only when that fails,
/// with errno set. A stand-in that judges instead returns 0 where execve would have started it.
using ExecFunction = int (*)(const char* file, char* const argv[], char* const envp[]);

/// Runs `args[0]` with `args` through `exec`, replacing this process; returns only when that
/// fails, with the error, or with 0 when a stand-in for execve judged that it would start. A name
/// with a '/' is the file itself; a bare name is looked up in each folder of PATH in turn
/// ("/bin:/usr/bin" when PATH is not set; an empty folder is the current one), going on past a
/// folder where it is missing or not permitted, as posix_spawnp does. A file that the system
/// cannot execute (no program, no "#!" line) is never handed to a shell. The launcher and
/// zerudud-check's probe both start through this one search, and the probe judges through it
/// where the system will not be asked. Where `report` says so, each file is told through its
/// pipe before it is tried: its path's length as an int, then its bytes.
int exec_search(const char* const* args, ExecFunction exec, const ChildReport& report);

/// Reads exactly `size` bytes; false at the end of the pipe or on an error.
bool read_all(int fd, void* into, std::size_t size);

/// Waits for `child` to end, or to stop as `options` (0 or WUNTRACED) have it, retrying a wait
/// that a signal interrupted. Returns false when it cannot be waited for; `status` then says
/// nothing.
bool wait_for(pid_t child, int& status, int options);

}  // namespace zerudud::platform::posix
