// The rules by which a Linux desktop picks the program that a double-click on a file starts, as
// the freedesktop.org specifications give them and GLib applies them: the shared-mime-info
// database (globs2 and magic) for the file's content type, the mime-apps order of mimeapps.list
// and defaults.list files for its default application, and the desktop entry's Exec for the
// program. Pure: the files and the environment are handed in (DesktopSources), so the tests
// hand in memory; zerudud-check hands in the system's (platform/association.hpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace zerudud::check {

// ---- the pieces --------------------------------------------------------------------------------

/// Copies `text` into `out` (`size` bytes), zero-terminated; returns false, `out` left empty,
/// where it does not fit: a value is kept whole or not at all.
bool keep_value(std::string_view text, char* out, std::size_t size);

template <std::size_t N>
bool keep_value(std::string_view text, char (&out)[N]) {
  return keep_value(text, out, N);
}

/// The extension of the file name that ends `path` (after its last '/' or, with
/// `windows_separators`, '\\'), its dot included: ".prj". Empty where the name has none, or only
/// a leading dot (".profile").
std::string_view file_extension(std::string_view path, bool windows_separators);

/// Whether the shared-mime-info glob `pattern` ('*', '?' and '[...]') matches the whole of
/// `name`; ASCII letters match in either case unless `case_sensitive`.
bool glob_matches(std::string_view pattern, std::string_view name, bool case_sensitive);

/// Finds `key` in the group `[group]` of a key file (a mimeapps.list, defaults.list,
/// mimeinfo.cache or desktop entry): the value of its first line there, and that line's number.
/// Returns false where the group or the key is not there.
bool key_file_value(std::string_view text, std::string_view group, std::string_view key,
                    std::string_view& value, std::size_t& line);

/// Takes the next item of a list separated by ';' off the front of `list`, passing over empty
/// items. Returns false when none is left.
bool next_list_item(std::string_view& list, std::string_view& item);

/// Whether the list separated by ';' holds `item`.
bool list_holds(std::string_view list, std::string_view item);

/// The program that a desktop entry's Exec value names: its first word, with the entry's
/// escapes (\s, \\, ...) and, in double quotes, the quoting rules of the desktop entry
/// specification undone. Writes it, zero-terminated, into `out` (`size` bytes); returns its
/// length, or -1 where it does not fit or no word is there (then `out` is empty).
long exec_program(std::string_view exec, char* out, std::size_t size);

/// The program that a Windows open command (a registry's shell\open\command) names, as
/// CreateProcess takes it: after a leading double quote up to the next, else up to the first
/// blank or tab.
std::string_view command_program(std::string_view command);

/// Whether the first bytes of a file are text as the desktop takes it when no rule of the MIME
/// database matches (text/plain, else application/octet-stream): no zero byte and no control
/// character but blanks.
bool looks_like_text(std::string_view data);

/// The best match so far of the globs2 files for a file name: the highest weight, then the
/// longest pattern; several types with the same best match conflict.
struct GlobChoice {
  char type[256] = {};
  char pattern[256] = {};
  std::size_t pattern_length = 0;
  bool matched = false;  // zero-initialised, so that a static one takes no room in the file
  int weight = 0;
  bool conflict = false;
  bool too_long = false;  // a matching line held a type or pattern longer than 255 bytes
};

/// Takes one globs2 file (lines "weight:type:pattern[:flags]") into `best` for the file `name`.
/// Types listed in `hidden` (';'-separated: those a file of higher precedence marked
/// __NOGLOBS__) are passed over; the types this file marks are added to `hidden_out`
/// (`hidden_size` bytes, ';'-separated), as far as they fit.
void take_globs2(std::string_view text, std::string_view name, std::string_view hidden,
                 GlobChoice& best, char* hidden_out, std::size_t hidden_size);

/// The best magic match so far: the highest priority; a tie keeps the first.
struct MagicChoice {
  char type[256] = {};
  bool matched = false;
  int priority = 0;
  bool malformed = false;  // the file is not a magic file as shared-mime-info writes it
};

/// Takes one compiled magic file (shared-mime-info's "MIME-Magic\0\n" format) and checks its rules
/// against `data`, the first bytes of the file, into `best`.
void take_magic(std::string_view text, std::string_view data, MagicChoice& best);

// ---- the whole question ------------------------------------------------------------------------

/// How a file of the desktop's was read.
enum class SourceRead { ok, missing, too_long, unreadable };

/// What the desktop reads, handed in: the environment and the files. The text `read` gives stays
/// valid until its next call. `stale`, where given, says whether the MIME database in the folder
/// `mime_folder` leaves out a package file of its packages folder (one changed after its
/// mime.cache, or any where no mime.cache is there).
struct DesktopSources {
  const char* (*environment)(void* context, const char* name);
  SourceRead (*read)(void* context, const char* path, std::string_view& text);
  void* context;
  bool (*stale)(void* context, const char* mime_folder) = nullptr;
};

/// The longest path of a desktop file that the answer keeps; a longer one is said to be too long.
inline constexpr std::size_t kDesktopPathBytes = 4096;

/// Where the content type came from.
enum class TypeSource { binary_fallback, text_fallback, glob, magic };

/// Where the default application came from.
enum class AppSource { none, default_group, added_association, desktop_entries };

/// One file that could not be read, or a note worth saying, handed to the caller's sink as it is
/// met.
struct SourceNote {
  const char* path;
  SourceRead read;  // too_long or unreadable
};

/// What a Linux double-click on a file does, as the desktop decides it.
struct DoubleClick {
  // The content type.
  char type[256] = {};
  TypeSource type_source = TypeSource::binary_fallback;
  GlobChoice glob;
  MagicChoice magic;                            // filled where the content was sniffed
  bool database_found = false;                  // a globs2 or magic file was read
  char stale_database[kDesktopPathBytes] = {};  // the first mime folder older than its packages
  // The default application, and the file and line that decided it.
  char application[256] = {};
  AppSource application_source = AppSource::none;
  char decided_by[kDesktopPathBytes] = {};
  std::size_t decided_line = 0;
  // A default that the desktop passed over: named by a file, but not installed.
  char passed_over[256] = {};
  char passed_over_by[kDesktopPathBytes] = {};
  std::size_t passed_over_line = 0;
  // zerudud's entry taken away for the type by [Removed Associations].
  char removed_by[kDesktopPathBytes] = {};
  std::size_t removed_line = 0;
  // The desktop entry of the application, and the program its Exec names.
  char entry_path[kDesktopPathBytes] = {};
  char program[kDesktopPathBytes] = {};
  bool program_too_long = false;
  bool value_too_long = false;  // a type, an id or a path in a file was too long to keep
};

/// The folders of the XDG base directory rules, in precedence order: the user's, then the list's.
struct DesktopFolders {
  static constexpr std::size_t kMost = 16;
  char text[4 * kDesktopPathBytes] = {};
  std::string_view each[kMost];
  std::size_t count = 0;
};

/// One walk through the desktop's files: what it reads through, where it writes its answer, the
/// data folders, and what the files read so far took away or offered.
struct DesktopWalk {
  const DesktopSources* sources = nullptr;
  void (*note)(void*, const SourceNote&) = nullptr;
  void* note_context = nullptr;
  DoubleClick* out = nullptr;
  DesktopFolders data;
  char removed[4096] = {};  // the ids of [Removed Associations] met so far, ';'-separated
  std::size_t removed_length = 0;
  char fallback[256] = {};  // the first installed id of [Added Associations]
  char fallback_by[kDesktopPathBytes] = {};
  std::size_t fallback_line = 0;
};

/// Where find_double_click works: too large for a stack, so the caller keeps it in static
/// storage.
struct DoubleClickRoom {
  DesktopWalk walk;
  DesktopFolders config;  // the configuration folders
};

/// The desktop ids that the report names as zerudud's own.
inline constexpr std::string_view kOwnEntry = "zerudud.desktop";

/// Works out what a double-click on the file `name` (its file name) whose first bytes are `data`
/// does, from `sources`, in the order of the specifications: the content type; the default
/// application from the [Default Applications] of each mimeapps.list (the user's, then
/// XDG_CONFIG_DIRS', then the applications folders of XDG_DATA_HOME and XDG_DATA_DIRS, each
/// desktop of XDG_CURRENT_DESKTOP first, defaults.list after each folder's mimeapps.list); where
/// none names an installed entry that is not removed, the first of [Added Associations] and then
/// of the installed entries that list the type (mimeinfo.cache). `note` hears of each file that
/// is there but could not be read. Works in `room`.
void find_double_click(const DesktopSources& sources, std::string_view name, std::string_view data,
                       DoubleClickRoom& room, DoubleClick& out,
                       void (*note)(void* context, const SourceNote& note), void* note_context);

}  // namespace zerudud::check
