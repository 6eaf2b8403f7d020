// The seam between zerudud and the operating system. Everything above this header compiles
// unchanged for Linux and Windows; CMake builds exactly one of posix.cpp and win32.cpp.
//
// Text crosses the seam as bytes. Paths and arguments are UTF-8 on Windows (the program's
// arguments come from the wide command line, see program.hpp), which win32.cpp converts to and
// from UTF-16 for the system; on Linux they are the file system's own bytes. A tool command is
// the settings file's bytes as they stand (see Start).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zerudud::platform {

// A tool's command line holds at most 511 characters and a terminating zero: the longest that
// the 32-bit Windows program has ever started. A longer one is never started. The characters
// are those the system counts: UTF-16 code units on Windows, bytes on Linux.
inline constexpr std::size_t kCommandLineSize = 512;
// The bytes that a command line of 511 characters can take, and its zero: UTF-8 needs at most
// three bytes for a UTF-16 code unit (four for a pair of them), an ANSI code page at most two.
inline constexpr std::size_t kCommandLineBytes = 3 * (kCommandLineSize - 1) + 1;
// The longest file path, with its zero, that zerudud works with, in the characters the system
// counts. A longer one names no file: on Linux that is the system's own limit (PATH_MAX); on
// Windows it stays well within the 32,767 characters of a path with the "\\?\" prefix.
inline constexpr std::size_t kPathSize = 4096;
// The bytes that a path of kPathSize - 1 characters can take in UTF-8, and its zero.
inline constexpr std::size_t kPathBytes = 3 * (kPathSize - 1) + 1;

// An open file, or none. The handle is the platform's own (a descriptor or a HANDLE) held as
// an integer so that no system header leaks through here.
struct File {
  std::intptr_t handle = -1;
};

/// What open_for_reading returns when no file of that name is there: the name, or a folder on
/// its way, does not exist. Any other failure returns -1: the file may be there and refused.
inline constexpr int kNoSuchFile = -2;

/// Opens `path` for reading only, shared with other readers and writers. A directory, or
/// anything else that cannot be opened, fails, and so does a path of kPathSize characters or
/// more. On Windows a path whose full form reaches MAX_PATH (260) is opened through that full
/// form with the "\\?\" prefix. Returns 0 and fills `file`; kNoSuchFile where nothing of that
/// name exists; else -1.
int open_for_reading(const char* path, File& file);

/// Reads up to `size` bytes into `buffer`. Returns the number read, 0 at the end of the file,
/// or -1 on a read error. Retries reads that a signal interrupted.
long read(File file, char* buffer, std::size_t size);

/// Closes `file` if it is open and leaves it closed.
void close(File& file);

/// Whether the open `file` is a regular file (on Windows a disk file), which can be read to
/// its end without waiting: not a pipe, a FIFO or a character device.
bool is_regular_file(File file);

/// The files that a run reads, handed in as its effects are: kSystemFiles reads the system's, a
/// test hands in files held in memory. Each call is handed `context` unchanged and keeps the
/// contract of its namesake above (open_for_reading, read, close, is_regular_file); a File that
/// `open` fills means something only to the same Files.
struct Files {
  int (*open)(void* context, const char* path, File& file);
  long (*read)(void* context, File file, char* buffer, std::size_t size);
  void (*close)(void* context, File& file);
  bool (*is_regular)(void* context, File file);
  void* context;
};

namespace system_files {
inline int open(void* /*context*/, const char* path, File& file) {
  return open_for_reading(path, file);
}
inline long read(void* /*context*/, File file, char* buffer, std::size_t size) {
  return platform::read(file, buffer, size);
}
inline void close(void* /*context*/, File& file) {
  platform::close(file);
}
inline bool is_regular(void* /*context*/, File file) {
  return is_regular_file(file);
}
}  // namespace system_files

/// The system's files.
inline constexpr Files kSystemFiles = {system_files::open, system_files::read, system_files::close,
                                       system_files::is_regular, nullptr};

/// A file open through `files`; null before it opens.
struct OpenFile {
  const Files* files = nullptr;
  File file;
};

/// Reads an OpenFile in the form that a text reader's source takes (text::Source): `open_file`
/// points to it.
inline long read_open_file(void* open_file, char* buffer, std::size_t size) {
  const OpenFile& file = *static_cast<const OpenFile*>(open_file);
  return file.files->read(file.files->context, file.file, buffer, size);
}

/// The length of the directory part of `path`, up to and including its last separator; 0
/// when `path` holds no separator. Windows separates with the backslash and the slash, Linux
/// with '/'.
std::size_t directory_length(std::string_view path);

/// Whether the settings file is looked for beside the running executable when argument 0's
/// folder has none: on Linux, where a symbolic link in a bin folder often starts the launcher,
/// and on Windows, where a caller may pass an argument 0 that is not the launcher's own path.
bool looks_beside_executable_second();

/// Writes the full path of the running executable, zero-terminated, into `buffer`. Returns 0,
/// or -1 when the path is unknown or does not fit in `size` bytes (nothing usable is left).
int executable_path(char* buffer, std::size_t size);

/// Writes the folder of the user's own settings, with its final separator and zero-terminated,
/// into `buffer`: on Linux "$XDG_CONFIG_HOME/zerudud/", or "$HOME/.config/zerudud/" where
/// XDG_CONFIG_HOME is unset, empty or not an absolute path (the XDG base directory rule).
/// Returns 0, or -1 where there is none: no HOME either, a folder that does not fit in `size`
/// bytes, and always on Windows, whose per-user install keeps its settings beside the program.
int user_settings_folder(char* buffer, std::size_t size);

/// The length of `text` in the characters that the system's limits count: on Windows the
/// UTF-16 code units of `text` read as UTF-8, on Linux its bytes.
std::size_t text_length(std::string_view text);

/// What the system is handed to start a tool, prepared once by prepare_start and then started,
/// probed and shown as it stands: nothing reads a command line back into its parts. Its texts
/// live in the platform's static storage, so a later prepare_start replaces them.
struct Start {
  /// Its length in the characters that the 511-character limit counts: on Windows the UTF-16
  /// code units of the command line, on Linux the bytes of the line that a Windows launcher
  /// would hand over (the tool command, a blank and the project path in double quotes). From
  /// kCommandLineSize on, nothing is started and nothing below is filled.
  std::size_t length = 0;
  /// The program's name as the system looks it up: the tool command's first word, by
  /// CreateProcess's rule, in the bytes of the tool command. Empty when the command names none.
  std::string_view program;
  /// The tool command's words split by the Windows rules, then the project path as its own last
  /// word, unchanged, then null: on Linux the argument vector that the system is handed; on
  /// Windows the words that the tool's C runtime reads from its command line (when the tool
  /// command closes its double quotes). Null when the command names no program.
  const char* const* words = nullptr;
  int word_count = 0;  // the project path included
  /// Windows: the command line that CreateProcessW is handed, zero-terminated: the tool command
  /// read as UTF-8 when it is well-formed UTF-8 and in the ANSI code page otherwise (so that a
  /// settings file written in the code page keeps its meaning), a blank, and the project path,
  /// always UTF-8, in double quotes. Null on Linux, which is handed `words`.
  const wchar_t* command_line = nullptr;
};

/// Prepares the start of `tool_command` (the settings file's bytes as they stand) with
/// `project_path`. This is the one place where a tool command is split into its words.
void prepare_start(std::string_view tool_command, const char* project_path, Start& out);

/// Starts a prepared tool and does not wait for it: Windows hands `start.command_line` to the
/// new process as it stands, Linux starts `start.words`. The tool inherits the current
/// directory, the environment and the standard streams. Returns 0 when the process was started,
/// -1 when not (also when the start is too long or names no program).
int start_process(const Start& start);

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

/// Waits for one key press on the console or controlling terminal itself (never standard
/// input), without echo, and discards it. Returns at once when there is none to read from.
void wait_for_key();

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

enum class Stream { out, err };

/// Writes the parts, in order, as one message. Each line feed goes out as the platform's line
/// end. Messages reach their stream before the call returns. Linux writes the bytes as they
/// stand. Windows reads them as UTF-8, a run of bytes that is no UTF-8 in the ANSI code page,
/// and writes the text to a console as it is (WriteConsoleW); to a file or a pipe it writes it
/// in the ANSI code page, each character that the code page lacks as '?', never as a look-alike.
void write(Stream stream, std::string_view a, std::string_view b = {}, std::string_view c = {});

}  // namespace zerudud::platform
