// The "Double-click" part of zerudud-check's report: which program a double-click on the project
// starts, the source that decided it, and the one step that makes it this zerudud. The rules are
// double_click.cpp's; this file hands them the system's files and environment
// (platform/association.hpp) and says what they found.
#include <cstring>

#include "check/double_click.hpp"
#include "check/report.hpp"
#include "platform/association.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

// The largest file of the desktop's that is read: a mimeinfo.cache or a MIME database of a
// desktop with thousands of types stays well within it.
char file_text[1 << 20];
// The first bytes of the project, which the magic of the MIME database looks at.
char project_start[4096];
DoubleClick found;
char resolved[platform::kPathBytes];
char own_path[platform::kPathBytes];
char compared[platform::kPathBytes];

const char* system_environment(void* /*context*/, const char* name) {
  return platform::environment_value(name);
}

bool system_stale(void* /*context*/, const char* mime_folder) {
  return platform::mime_database_stale(mime_folder);
}

SourceRead system_read(void* /*context*/, const char* path, std::string_view& text) {
  text = {};
  platform::File file;
  const int opened = platform::open_for_reading(path, file);
  if (opened == platform::kNoSuchFile) {
    return SourceRead::missing;
  }
  if (opened != 0) {
    return SourceRead::unreadable;
  }
  std::size_t length = 0;
  SourceRead result = SourceRead::ok;
  for (;;) {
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
  text = result == SourceRead::ok ? std::string_view(file_text, length) : std::string_view();
  return result;
}

void say_unread(void* context, const SourceNote& note) {
  State& state = *static_cast<State*>(context);
  say(state, "  could not be read: ");
  say(state, note.path);
  say(state,
      note.read == SourceRead::too_long ? " (too long)\n" : " (no permission, or not a file)\n");
}

std::string_view file_name_of(std::string_view path) {
  return text::slice(path, platform::directory_length(path));
}

// The file that `path` finally names, links followed, in `out`.
void canonical(const char* path, char* out, std::size_t size) {
  if (platform::link_target(path, out, size) != 0) {
    platform::full_path(path, out, size);
  }
}

// Whether the program file `program` is this zerudud-check or the launcher beside it.
bool is_this_copy(const char* program) {
  if (platform::executable_path(own_path, sizeof own_path) != 0) {
    return false;
  }
  canonical(program, compared, sizeof compared);
  char own[platform::kPathBytes];
  canonical(own_path, own, sizeof own);
  if (std::strcmp(compared, own) == 0) {
    return true;
  }
  const std::size_t folder = platform::directory_length(own);
  constexpr std::string_view kLauncher = "zerudud";
  if (folder + kLauncher.size() >= sizeof own) {
    return false;
  }
  std::memcpy(own + folder, kLauncher.data(), kLauncher.size() + 1);
  char launcher[platform::kPathBytes];
  canonical(own, launcher, sizeof launcher);
  return std::strcmp(compared, launcher) == 0;
}

bool is_zerudud_name(std::string_view name) {
  return name == "zerudud" || name == "zerudud-check";
}

void say_place(State& state, const char* path, std::size_t line) {
  say(state, path);
  say(state, ", line ");
  say(state, static_cast<long long>(line));
}

void say_associate(State& state, std::string_view extension) {
  say(state, "  help: run \"zerudud-associate ");
  say_shown(state, extension);
  say(state, "\": it makes ");
  say_shown(state, extension);
  say(state, " files zerudud projects and zerudud their default application\n");
}

void explain_linux(State& state, const char* project, std::string_view extension) {
  std::size_t data_length = 0;
  platform::File file;
  if (platform::open_for_reading(project, file) == 0) {
    const long got = platform::read(file, project_start, sizeof project_start);
    data_length = got > 0 ? static_cast<std::size_t>(got) : 0;
    platform::close(file);
  }
  const DesktopSources sources = {system_environment, system_read, nullptr, system_stale};
  find_double_click(sources, file_name_of(project), {project_start, data_length}, found, say_unread,
                    &state);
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
      say(state, found.database_found ? ": no file name pattern or magic rule of the MIME database "
                                        "matches, and its first bytes are "
                                      : ": no MIME database in XDG_DATA_HOME or XDG_DATA_DIRS, and "
                                        "its first bytes are ");
      say(state, found.type_source == TypeSource::text_fallback ? "text" : "not text");
      break;
  }
  say(state, "\n");
  if (found.stale_database[0] != '\0') {
    say(state, "  hint: the MIME database in ");
    say(state, found.stale_database);
    say(state, " is older than a file of its packages folder, whose types it leaves out; run \"");
    say(state, "update-mime-database ");
    say(state, found.stale_database);
    say(state, "\"\n");
  }
  if (found.glob.conflict) {
    say(state, "  patterns of the same weight name other types too; the content decided\n");
  }
  if (found.glob.too_long || found.value_too_long) {
    say(state,
        "  could not be read: a type, a pattern or an application list is too long; "
        "what follows leaves it out\n");
  }
  const bool own_type = std::string_view(found.type) == "application/x-zerudud-project";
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
    if (found.removed_by[0] != '\0') {
      say(state, "  help: delete \"zerudud.desktop;\" from that line of ");
      say(state, found.removed_by);
      say(state, "\n");
    } else {
      say_associate(state, extension);
    }
    return;
  }
  say(state, "  default application: ");
  say_shown(state, found.application);
  say(state, found.application_source == AppSource::default_group
                 ? ", by [Default Applications] in "
             : found.application_source == AppSource::added_association
                 ? ", by [Added Associations] in "
                 : ", the first installed entry for the type in ");
  say_place(state, found.decided_by, found.decided_line);
  say(state, "\n  desktop entry: ");
  say(state, found.entry_path);
  say(state, "\n");
  std::string_view text;
  std::string_view exec;
  std::size_t line = 0;
  const bool has_exec = system_read(nullptr, found.entry_path, text) == SourceRead::ok &&
                        key_file_value(text, "Desktop Entry", "Exec", exec, line);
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
  std::memcpy(resolved, lookup.path, sizeof lookup.path);
  say(state, " (");
  say(state, resolved);
  say(state, ")\n");
  if (is_this_copy(resolved)) {
    say(state, "  a double-click opens this project with zerudud (this copy)\n");
    return;
  }
  if (is_zerudud_name(file_name_of(compared))) {
    say(state, "  a double-click opens this project with zerudud, but another copy: ");
    say(state, compared);
    say(state, "\n  help: run this copy's \"zerudud-associate ");
    say_shown(state, extension);
    say(state, "\" to have double-clicks start it\n");
    return;
  }
  say(state, "  a double-click opens this project with ");
  say_shown(state, found.application);
  say(state, " (");
  say(state, resolved);
  say(state, ")\n");
  if (own_type) {
    say(state,
        "  help: run \"gio mime application/x-zerudud-project zerudud.desktop\" to make "
        "zerudud the default\n");
  } else {
    say_associate(state, extension);
  }
}

// ---- Windows ---------------------------------------------------------------------------------

using platform::RegistryRead;
using platform::RegistryRoot;

constexpr const char* kOwnProgId = "ZeruDud.Project";
char key[1024];
char prog_id[1024];
char verb[256];
char command[32768];
char program_path[platform::kPathBytes];

// Joins the parts into `key`; false where they do not fit.
bool make_key(std::string_view a, std::string_view b = {}, std::string_view c = {},
              std::string_view d = {}) {
  std::size_t length = 0;
  for (const std::string_view part : {a, b, c, d}) {
    if (length + part.size() >= sizeof key) {
      key[0] = '\0';
      return false;
    }
    if (!part.empty()) {  // an empty part may have no bytes, which memcpy may not be given
      std::memcpy(key + length, part.data(), part.size());
    }
    length += part.size();
  }
  key[length] = '\0';
  return true;
}

const char* root_name(RegistryRoot root) {
  return root == RegistryRoot::current_user ? "HKCU\\" : "HKLM\\";
}

// Says of a value that could not be read what it was; returns whether it was read.
bool said_read(State& state, RegistryRead read, RegistryRoot root, const char* value_name) {
  if (read == RegistryRead::ok || read == RegistryRead::missing) {
    return read == RegistryRead::ok;
  }
  say(state, "  could not be read: ");
  say(state, value_name == nullptr ? "the default value" : value_name);
  say(state, " of ");
  say(state, root_name(root));
  say(state, key);
  say(state, read == RegistryRead::too_long   ? " (too long)\n"
             : read == RegistryRead::denied   ? " (no permission)\n"
             : read == RegistryRead::not_text ? " (not text)\n"
                                              : " (the registry refused)\n");
  return false;
}

// Reads the value of `key` under the current user's classes, then the machine's: the merged view
// of HKEY_CLASSES_ROOT. Returns where it was found, through `root`.
bool read_classes(State& state, const char* value_name, char* out, std::size_t size,
                  RegistryRoot& root) {
  for (const RegistryRoot each : {RegistryRoot::current_user, RegistryRoot::local_machine}) {
    root = each;
    if (said_read(state, platform::read_registry_text(each, key, value_name, out, size), each,
                  value_name) &&
        out[0] != '\0') {
      return true;
    }
  }
  return false;
}

void say_associate_cmd(State& state, std::string_view extension) {
  say(state, "  help: run \"zerudud-associate.cmd ");
  say_shown(state, extension);
  say(state, "\" beside zerudud.exe: it makes zerudud open ");
  say_shown(state, extension);
  say(state, " files for you\n");
}

}  // namespace

void explain_windows_double_click(State& state, const char* /*project*/,
                                  std::string_view extension) {
  char ext[256];
  if (extension.size() >= sizeof ext) {
    say(state, "  could not be read: the extension is too long\n");
    return;
  }
  std::memcpy(ext, extension.data(), extension.size());
  ext[extension.size()] = '\0';
  // The user's choice, which Explorer follows first and which no program may write.
  bool chosen = false;
  RegistryRoot root = RegistryRoot::current_user;
  if (make_key("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\", ext,
               "\\UserChoice") &&
      said_read(state, platform::read_registry_text(root, key, "ProgId", prog_id, sizeof prog_id),
                root, "ProgId") &&
      prog_id[0] != '\0') {
    chosen = true;
    say(state, "  your choice (Settings, or Open with > Always): ");
    say_quoted(state, prog_id);
    say(state, ", in HKCU\\");
    say(state, key);
    say(state, "\n");
  } else {
    say(state, "  your choice (Settings, or Open with > Always): none\n");
    if (!make_key("Software\\Classes\\", ext) ||
        !read_classes(state, nullptr, prog_id, sizeof prog_id, root)) {
      prog_id[0] = '\0';
    }
    say(state, "  the extension's program type: ");
    if (prog_id[0] == '\0') {
      say(state, "none\n");
    } else {
      say_quoted(state, prog_id);
      say(state, ", in ");
      say(state, root_name(root));
      say(state, key);
      say(state, "\n");
    }
  }
  bool listed = false;
  if (make_key("Software\\Classes\\", ext, "\\OpenWithProgids")) {
    for (const RegistryRoot each : {RegistryRoot::current_user, RegistryRoot::local_machine}) {
      listed = listed || said_read(state, platform::registry_value_exists(each, key, kOwnProgId),
                                   each, "ZeruDud.Project");
    }
  }
  say(state, listed ? "  ZeruDud.Project is listed under the extension's OpenWithProgids\n"
                    : "  ZeruDud.Project is not listed under the extension's OpenWithProgids\n");
  if (prog_id[0] == '\0') {
    say(state, "  a double-click opens this project with nothing: the extension has no program\n");
    say_associate_cmd(state, extension);
    return;
  }
  // The type's default verb, else open.
  std::string_view used_verb = "open";
  if (make_key("Software\\Classes\\", prog_id, "\\shell") &&
      read_classes(state, nullptr, verb, sizeof verb, root)) {
    used_verb = verb;
  }
  command[0] = '\0';
  if (make_key("Software\\Classes\\", prog_id, "\\shell\\") &&
      make_key(std::string_view(key), used_verb, "\\command")) {
    read_classes(state, nullptr, command, sizeof command, root);
  }
  if (command[0] == '\0') {
    say(state, "  a double-click opens this project with nothing: ");
    say_quoted(state, prog_id);
    say(state, " has no ");
    say(state, used_verb);
    say(state, " command\n");
    if (chosen) {
      say(state,
          "  help: right-click the project, Open with > Choose another app > zerudud, "
          "Always (zerudud may not change your choice)\n");
    } else {
      say_associate_cmd(state, extension);
    }
    return;
  }
  say(state, "  its ");
  say(state, used_verb);
  say(state, " command: ");
  say_shown(state, command);
  say(state, ", in ");
  say(state, root_name(root));
  say(state, key);
  say(state, "\n");
  const std::string_view program = command_program(command);
  if (program.size() >= sizeof program_path) {
    say(state, "  could not be read: the command's program is too long\n");
    return;
  }
  std::memcpy(program_path, program.data(), program.size());
  program_path[program.size()] = '\0';
  platform::ProgramLookup lookup;
  platform::find_program(program_path, command, lookup);
  const std::string_view name = file_name_of(program_path);
  const bool ours =
      same_ignoring_case(name, "zerududw.exe") || same_ignoring_case(name, "zerududw");
  if (!lookup.found) {
    say(state, "  a double-click opens this project with nothing: ");
    say_quoted(state, program_path);
    say(state, " is not there\n");
    if (ours || chosen) {
      say(state, "  help: reinstall zerudud, then run \"zerudud-associate.cmd ");
      say_shown(state, extension);
      say(state, "\"\n");
    } else {
      say_associate_cmd(state, extension);
    }
    return;
  }
  if (ours) {
    char own[platform::kPathBytes];
    char beside[platform::kPathBytes];
    bool same = false;
    if (platform::executable_path(own, sizeof own) == 0) {
      const std::size_t folder = platform::directory_length(own);
      constexpr std::string_view kDesktop = "zerududw.exe";
      if (folder + kDesktop.size() < sizeof own) {
        std::memcpy(own + folder, kDesktop.data(), kDesktop.size() + 1);
        platform::full_path(own, beside, sizeof beside);
        platform::full_path(lookup.path, compared, sizeof compared);
        same = same_ignoring_case(beside, compared);
      }
    }
    if (same) {
      say(state, "  a double-click opens this project with zerudud (this copy)\n");
      return;
    }
    say(state, "  a double-click opens this project with zerudud, but another copy: ");
    say(state, lookup.path);
    say(state, "\n");
  } else {
    say(state, "  a double-click opens this project with ");
    say_shown(state, prog_id);
    say(state, " (");
    say(state, lookup.path);
    say(state, chosen ? "), chosen in Settings\n" : ")\n");
  }
  if (chosen) {
    say(state,
        "  help: right-click the project, Open with > Choose another app > zerudud, "
        "Always (zerudud may not change your choice)\n");
  } else {
    say(state, "  help: run \"zerudud-associate.cmd ");
    say_shown(state, extension);
    say(state, "\" beside this copy's zerudud.exe\n");
  }
}

namespace {}  // namespace

void explain_double_click(State& state, const char* project, bool streamed) {
  if (state.muted) {
    return;
  }
  say(state, "\nDouble-click\n");
  const std::string_view extension = file_extension(project, platform::windows_conventions());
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
