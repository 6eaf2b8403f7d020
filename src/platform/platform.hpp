// The seam between the launcher and the operating system: what the launcher, and the code it
// shares with the explainer (the settings lookup, the run, the plan), asks of the system.
// Everything above this header compiles unchanged for Linux and Windows; CMake builds exactly one
// of posix.cpp and win32.cpp. The explainer's own questions are inspect.hpp's.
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

/// Waits for one key press on the console or controlling terminal itself (never standard
/// input), without echo, and discards it. Returns at once when there is none to read from.
void wait_for_key();

enum class Stream { out, err };

/// Writes the parts, in order, as one message. Each line feed goes out as the platform's line
/// end. Messages reach their stream before the call returns. Linux writes the bytes as they
/// stand. Windows reads them as UTF-8, a run of bytes that is no UTF-8 in the ANSI code page,
/// and writes the text to a console as it is (WriteConsoleW); to a file or a pipe it writes it
/// in the ANSI code page, each character that the code page lacks as '?', never as a look-alike.
void write(Stream stream, std::string_view a, std::string_view b = {}, std::string_view c = {});

}  // namespace zerudud::platform
