// The "Double-click" part of zerudud-check's report: which program a double-click on the project
// starts, the source that decided it, and the one step that makes it this zerudud. The rules are
// double_click.cpp's and double_click_walk.cpp's; this file hands them the system's files and
// environment (platform/association.hpp) and says what they found on Linux; the Windows half,
// which reads the registry, is double_click_windows.cpp.
#include <cstring>

#include "check/double_click.hpp"
#include "check/report.hpp"
#include "platform/association.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

// Hands the walk's environment lookups to the platform; the context is not needed, because the
// value comes from the process's own environment.
const char* system_environment(void* /*context*/, const char* name) {
  return platform::environment_value(name);
}

// Hands the walk's check of a MIME folder against its packages folder to the platform; this hook
// is what fills DoubleClick::stale_database.
bool system_stale(void* /*context*/, const char* mime_folder) {
  return platform::mime_database_stale(mime_folder);
}

// Reads the file into the buffers' file_text; the context is the DoubleClickBuffers.
SourceRead system_read(void* context, const char* path, std::string_view& text) {
  // file_text is the only buffer that every read fills, so each call's text replaces the last one,
  // as DesktopSources promises. explain_entry_program reads through this function too, after the
  // walk.
  char(&file_text)[sizeof DoubleClickBuffers::file_text] =
      static_cast<DoubleClickBuffers*>(context)->file_text;
  // The text is cleared first, so that every return other than ok hands back an empty view.
  text = {};
  platform::File file;
  const int opened = platform::open_for_reading(path, file);
  // An absent file is kept apart from other failures: the walk passes over missing files silently,
  // and notes only too_long and unreadable ones.
  if (opened == platform::kNoSuchFile) {
    return SourceRead::missing;
  }
  if (opened != 0) {
    return SourceRead::unreadable;
  }
  std::size_t length = 0;
  SourceRead result = SourceRead::ok;
  // Short reads are added up until the end of the file. For example, reads of 3000 and then 0
  // bytes give a length of 3000 and ok.
  for (;;) {
    // The buffer is full, so one more byte is probed. A file of exactly the buffer's size is still
    // ok. Any further byte, or a failing probe, makes it too_long.
    if (length == sizeof file_text) {
      char probe;
      result = platform::read(file, &probe, 1) == 0 ? SourceRead::ok : SourceRead::too_long;
      break;
    }
    const long got = platform::read(file, file_text + length, sizeof file_text - length);
    if (got < 0) {
      result = SourceRead::unreadable;
      break;
    }
    if (got == 0) {
      break;
    }
    length += static_cast<std::size_t>(got);
  }
  platform::close(file);
  // Only a complete read hands out text; a file that was cut short or failed gives none, so no
  // partial file is ever parsed.
  text = result == SourceRead::ok ? std::string_view(file_text, length) : std::string_view();
  return result;
}

// This is the walk's note sink; its context is the report State. It prints each desktop file that
// exists but could not be read, as soon as the walk meets it.
void say_unread(void* context, const SourceNote& note) {
  State& state = *static_cast<State*>(context);
  say(state, "  could not be read: ");
  say(state, note.path);
  // The sink hears only too_long or unreadable, so any note that is not too_long is taken as a
  // permission or not-a-file failure.
  say(state,
      note.read == SourceRead::too_long ? " (too long)\n" : " (no permission, or not a file)\n");
}

// directory_length counts the folder part along with its separator, so the slice that follows it
// is the bare file name.
std::string_view file_name_of(std::string_view path) {
  return text::slice(path, platform::directory_length(path));
}

// The file that `path` finally names, links followed, in `out`.
void canonical(const char* path, char* out, std::size_t size) {
  // Where the path cannot be followed as a link (link_target gives nonzero), the full path of the
  // name as given is used instead.
  if (platform::link_target(path, out, size) != 0) {
    platform::full_path(path, out, size);
  }
}

// Whether the program file `program` is this zerudud-check or the launcher beside it; leaves
// the file that `program` names in `buffers.compared`.
bool is_this_copy(DoubleClickBuffers& buffers, const char* program) {
  // Without its own executable's path there is nothing to compare with, so no program counts as
  // this copy.
  if (platform::executable_path(buffers.own_path, sizeof buffers.own_path) != 0) {
    return false;
  }
  // buffers.compared is left holding the resolved program, because say_whose_program prints it and
  // checks its file name afterwards.
  canonical(program, buffers.compared, sizeof buffers.compared);
  char own[platform::kPathBytes];
  canonical(buffers.own_path, own, sizeof own);
  if (std::strcmp(buffers.compared, own) == 0) {
    return true;
  }
  // The launcher is looked for in the same folder as this executable: the file name after the
  // folder is replaced by "zerudud".
  const std::size_t folder = platform::directory_length(own);
  constexpr std::string_view kLauncher = "zerudud";
  // Writing the launcher's name needs its bytes plus a terminator past the folder part; a folder
  // that would overflow own gives false.
  if (folder + kLauncher.size() >= sizeof own) {
    return false;
  }
  // The size + 1 bytes copied include the terminating zero of the string literal that kLauncher
  // views.
  std::memcpy(own + folder, kLauncher.data(), kLauncher.size() + 1);
  char launcher[platform::kPathBytes];
  canonical(own, launcher, sizeof launcher);
  return std::strcmp(buffers.compared, launcher) == 0;
}

bool is_zerudud_name(std::string_view name) {
  return name == "zerudud" || name == "zerudud-check";
}

void say_place(State& state, const char* path, std::size_t line) {
  say(state, path);
  say(state, ", line ");
  say(state, static_cast<long long>(line));
}

// This is the help line used wherever the fix is to register the extension with zerudud as its
// default, rather than to repair an entry.
void say_associate(State& state, std::string_view extension) {
  say(state, "  help: run \"zerudud-associate ");
  say_shown(state, extension);
  say(state, "\": it makes ");
  say_shown(state, extension);
  say(state, " files zerudud projects and zerudud their default application\n");
}

// The content type, where it came from, and what kept the MIME database from telling.
void explain_content_type(State& state, const DoubleClick& found) {
  say(state, "  content type: ");
  say_shown(state, found.type);
  switch (found.type_source) {
    case TypeSource::glob:
      say(state, ", by the file name pattern ");
      say_quoted(state, found.glob.pattern);
      break;
    case TypeSource::magic:
      say(state, ", by its content (a magic rule of priority ");
      say(state, static_cast<long long>(found.magic.priority));
      say(state, ")");
      break;
    case TypeSource::text_fallback:
    case TypeSource::binary_fallback:
      // database_found tells apart a database that matched nothing from one that was never found;
      // either way, the first bytes of the file decided between text and binary.
      say(state, found.database_found ? ": no file name pattern or magic rule of the MIME database "
                                        "matches, and its first bytes are "
                                      : ": no MIME database in XDG_DATA_HOME or XDG_DATA_DIRS, and "
                                        "its first bytes are ");
      say(state, found.type_source == TypeSource::text_fallback ? "text" : "not text");
      break;
  }
  say(state, "\n");
  // Only the first stale MIME folder in precedence order is reported, since the walk keeps just
  // that one.
  if (found.stale_database[0] != '\0') {
    say(state, "  hint: the MIME database in ");
    say(state, found.stale_database);
    say(state, " is older than a file of its packages folder, whose types it leaves out; run \"");
    say(state, "update-mime-database ");
    say(state, found.stale_database);
    say(state, "\"\n");
  }
  // The conflict line is printed whatever source finally won, so it sits beside either a magic
  // type or the conflicting glob's type.
  if (found.glob.conflict) {
    say(state, "  patterns of the same weight name other types too; the content decided\n");
  }
  if (found.glob.too_long || found.value_too_long) {
    say(state,
        "  could not be read: a type, a pattern or an application list is too long; "
        "what follows leaves it out\n");
  }
}

// The default application and the file and line that decided it, with the defaults passed over
// or taken away on the way; returns false, with the step that mends it, where there is none.
bool explain_default_application(State& state, const DoubleClick& found,
                                 std::string_view extension) {
  // Passed-over and removed defaults are printed before the outcome, because either one can
  // explain why another application, or none, was chosen.
  if (found.passed_over[0] != '\0') {
    say(state, "  passed over: ");
    say_shown(state, found.passed_over);
    say(state, ", the default in ");
    say_place(state, found.passed_over_by, found.passed_over_line);
    say(state, ", is not installed\n");
  }
  if (found.removed_by[0] != '\0') {
    say(state, "  zerudud.desktop is taken away from ");
    say_shown(state, found.type);
    say(state, " by [Removed Associations] in ");
    say_place(state, found.removed_by, found.removed_line);
    say(state, "\n");
  }
  if (found.application_source == AppSource::none) {
    say(state,
        "  default application: none; no mimeapps.list, defaults.list or installed "
        "desktop entry names one for ");
    say_shown(state, found.type);
    say(state, "\n  a double-click opens this project with nothing\n");
    // Where zerudud.desktop was taken away by [Removed Associations], the useful step is to delete
    // it from that line; otherwise the extension needs associating.
    if (found.removed_by[0] != '\0') {
      say(state, "  help: delete \"zerudud.desktop;\" from that line of ");
      say(state, found.removed_by);
      say(state, "\n");
    } else {
      say_associate(state, extension);
    }
    return false;
  }
  say(state, "  default application: ");
  say_shown(state, found.application);
  // The source picks the wording; desktop_entries means decided_by is a mimeinfo.cache file, and
  // its line is the type's line in that file.
  say(state, found.application_source == AppSource::default_group
                 ? ", by [Default Applications] in "
             : found.application_source == AppSource::added_association
                 ? ", by [Added Associations] in "
                 : ", the first installed entry for the type in ");
  say_place(state, found.decided_by, found.decided_line);
  say(state, "\n  desktop entry: ");
  say(state, found.entry_path);
  say(state, "\n");
  return true;
}

// Whose program the entry starts, resolved in `buffers.resolved`: this copy, another copy of
// zerudud, or another program, with the step that makes it this one.
void say_whose_program(State& state, DoubleClickBuffers& buffers, std::string_view extension) {
  const DoubleClick& found = buffers.found;
  // buffers.resolved holds the full path that find_program found for the Exec's program.
  if (is_this_copy(buffers, buffers.resolved)) {
    say(state, "  a double-click opens this project with zerudud (this copy)\n");
    return;
  }
  // A program whose resolved file is named zerudud or zerudud-check, but is not this copy or its
  // launcher, is taken to be another zerudud install.
  if (is_zerudud_name(file_name_of(buffers.compared))) {
    say(state, "  a double-click opens this project with zerudud, but another copy: ");
    say(state, buffers.compared);
    say(state, "\n  help: run this copy's \"zerudud-associate ");
    say_shown(state, extension);
    say(state, "\" to have double-clicks start it\n");
    return;
  }
  say(state, "  a double-click opens this project with ");
  say_shown(state, found.application);
  say(state, " (");
  say(state, buffers.resolved);
  say(state, ")\n");
  // When the type is already zerudud's project type, only the default application is missing; for
  // any other type, the extension must be associated first.
  if (std::string_view(found.type) == "application/x-zerudud-project") {
    say(state,
        "  help: run \"gio mime application/x-zerudud-project zerudud.desktop\" to make "
        "zerudud the default\n");
  } else {
    say_associate(state, extension);
  }
}

// The program that the default application's entry starts, and whether it is this zerudud.
void explain_entry_program(State& state, DoubleClickBuffers& buffers, std::string_view extension) {
  DoubleClick& found = buffers.found;
  std::string_view text;
  std::string_view exec;
  std::size_t line = 0;
  // The entry file is read again here after the walk, into the same file_text buffer; Exec is
  // looked up in its [Desktop Entry] group.
  const bool has_exec = system_read(&buffers, found.entry_path, text) == SourceRead::ok &&
                        key_file_value(text, "Desktop Entry", "Exec", exec, line);
  // exec_program writes the first word of Exec into found.program and gives -1 when that word is
  // missing or does not fit.
  const long program = has_exec ? exec_program(exec, found.program, sizeof found.program) : -1;
  if (program < 0) {
    say(state, has_exec
                   ? "  its Exec could not be read: the program's name is too long or missing\n"
                   : "  it has no Exec line\n");
    say(state, "  a double-click opens this project with nothing\n");
    say_associate(state, extension);
    return;
  }
  say(state, "  its Exec starts: ");
  say_quoted(state, found.program);
  platform::ProgramLookup lookup;
  platform::find_program(found.program, found.program, lookup);
  if (!lookup.found) {
    say(state,
        ", which is not there\n  a double-click opens this project with nothing: the "
        "desktop passes the entry over\n");
    // A missing program that is itself called zerudud points to a moved or removed zerudud, so the
    // step offered is to associate again.
    if (is_zerudud_name(file_name_of(found.program))) {
      say_associate(state, extension);
    } else {
      say(state, "  help: reinstall the program of ");
      say_shown(state, found.application);
      say(state, ", or run \"zerudud-associate ");
      say_shown(state, extension);
      say(state, "\" to open these files with zerudud\n");
    }
    return;
  }
  // The found path is copied whole, so buffers.resolved must be at least as large as lookup.path.
  std::memcpy(buffers.resolved, lookup.path, sizeof lookup.path);
  say(state, " (");
  say(state, buffers.resolved);
  say(state, ")\n");
  say_whose_program(state, buffers, extension);
}

void explain_linux(State& state, const char* project, std::string_view extension) {
  DoubleClickBuffers& buffers = state.buffers.double_click;
  std::size_t data_length = 0;
  platform::File file;
  // Only the first sizeof project_start bytes are read, for magic and the text check. A project
  // that cannot be opened gives empty data, so only globs and the fallbacks can type it.
  if (platform::open_for_reading(project, file) == 0) {
    const long got = platform::read(file, buffers.project_start, sizeof buffers.project_start);
    data_length = got > 0 ? static_cast<std::size_t>(got) : 0;
    platform::close(file);
  }
  // The context is the buffers, which is where system_read gets its file_text; the stale hook is
  // given, so stale MIME folders get reported.
  const DesktopSources sources = {system_environment, system_read, &buffers, system_stale};
  find_double_click(sources, file_name_of(project), {buffers.project_start, data_length},
                    buffers.room, buffers.found, say_unread, &state);
  explain_content_type(state, buffers.found);
  if (explain_default_application(state, buffers.found, extension)) {
    explain_entry_program(state, buffers, extension);
  }
}

}  // namespace

void explain_double_click(State& state, const char* project, bool streamed) {
  // A muted report prints nothing at all, not even the heading.
  if (state.muted) {
    return;
  }
  say(state, "\nDouble-click\n");
  // The extension is taken with '\\' also counted as a separator only under Windows conventions;
  // for "/p/a.prj" it is ".prj".
  const std::string_view extension = file_extension(project, platform::windows_conventions());
  // A streamed project has no file for a desktop to open, and a name without an extension cannot
  // be associated, so both stop here.
  if (streamed || extension.empty()) {
    say(state, streamed ? "  does not apply: the project is no file on a disk\n"
                        : "  does not apply: the project's name has no extension\n");
    return;
  }
  if (platform::windows_conventions()) {
    explain_windows_double_click(state, project, extension);
    return;
  }
  explain_linux(state, project, extension);
}

}  // namespace zerudud::check
