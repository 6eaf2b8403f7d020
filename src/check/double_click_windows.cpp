// The Windows half of the "Double-click" part of zerudud-check's report: the program that
// Explorer starts for the project's extension, read from the registry as Explorer reads it (the
// user's choice, the merged classes, the type's verb and its command), and the step that makes
// it this zerudud.
#include <cstring>

#include "check/double_click.hpp"
#include "check/report.hpp"
#include "platform/association.hpp"
#include "platform/platform.hpp"
#include "text/ascii_case.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

using platform::RegistryRead;
using platform::RegistryRoot;

constexpr const char* kOwnProgId = "ZeruDud.Project";

// Joins the parts into `key`; false where they do not fit.
bool make_key(char (&key)[sizeof DoubleClickBuffers::key], std::string_view a,
              std::string_view b = {}, std::string_view c = {}, std::string_view d = {}) {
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

// Says of a value of the buffers' key that could not be read what it was; returns whether it was
// read.
bool said_read(State& state, RegistryRead read, RegistryRoot root, const char* value_name) {
  if (read == RegistryRead::ok || read == RegistryRead::missing) {
    return read == RegistryRead::ok;
  }
  say(state, "  could not be read: ");
  say(state, value_name == nullptr ? "the default value" : value_name);
  say(state, " of ");
  say(state, root_name(root));
  say(state, state.buffers.double_click.key);
  say(state, read == RegistryRead::too_long   ? " (too long)\n"
             : read == RegistryRead::denied   ? " (no permission)\n"
             : read == RegistryRead::not_text ? " (not text)\n"
                                              : " (the registry refused)\n");
  return false;
}

// Reads the value of the buffers' key under the current user's classes, then the machine's: the
// merged view of HKEY_CLASSES_ROOT. Returns where it was found, through `root`.
bool read_classes(State& state, const char* value_name, char* out, std::size_t size,
                  RegistryRoot& root) {
  for (const RegistryRoot each : {RegistryRoot::current_user, RegistryRoot::local_machine}) {
    root = each;
    if (said_read(state,
                  platform::read_registry_text(each, state.buffers.double_click.key, value_name,
                                               out, size),
                  each, value_name) &&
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

void say_choose_zerudud(State& state) {
  say(state,
      "  help: right-click the project, Open with > Choose another app > zerudud, "
      "Always (zerudud may not change your choice)\n");
}

// The program type of the extension `ext` into the buffers' prog_id (empty where there is
// none): the user's choice, which Explorer follows first and which no program may write, else
// the extension's own. Returns whether it is the user's choice; `root` is where it was read.
bool find_prog_id(State& state, const char* ext, RegistryRoot& root) {
  DoubleClickBuffers& b = state.buffers.double_click;
  root = RegistryRoot::current_user;
  if (make_key(b.key, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\", ext,
               "\\UserChoice") &&
      said_read(state,
                platform::read_registry_text(root, b.key, "ProgId", b.prog_id, sizeof b.prog_id),
                root, "ProgId") &&
      b.prog_id[0] != '\0') {
    say(state, "  your choice (Settings, or Open with > Always): ");
    say_quoted(state, b.prog_id);
    say(state, ", in HKCU\\");
    say(state, b.key);
    say(state, "\n");
    return true;
  }
  say(state, "  your choice (Settings, or Open with > Always): none\n");
  if (!make_key(b.key, "Software\\Classes\\", ext) ||
      !read_classes(state, nullptr, b.prog_id, sizeof b.prog_id, root)) {
    b.prog_id[0] = '\0';
  }
  say(state, "  the extension's program type: ");
  if (b.prog_id[0] == '\0') {
    say(state, "none\n");
  } else {
    say_quoted(state, b.prog_id);
    say(state, ", in ");
    say(state, root_name(root));
    say(state, b.key);
    say(state, "\n");
  }
  return false;
}

void say_open_with_progids(State& state, const char* ext) {
  DoubleClickBuffers& b = state.buffers.double_click;
  bool listed = false;
  if (make_key(b.key, "Software\\Classes\\", ext, "\\OpenWithProgids")) {
    for (const RegistryRoot each : {RegistryRoot::current_user, RegistryRoot::local_machine}) {
      listed = listed || said_read(state, platform::registry_value_exists(each, b.key, kOwnProgId),
                                   each, "ZeruDud.Project");
    }
  }
  say(state, listed ? "  ZeruDud.Project is listed under the extension's OpenWithProgids\n"
                    : "  ZeruDud.Project is not listed under the extension's OpenWithProgids\n");
}

// The command of the program type's default verb, else of open, into the buffers' command
// (empty where there is none); returns the verb, and through `root` where the command was read.
std::string_view find_command(State& state, RegistryRoot& root) {
  DoubleClickBuffers& b = state.buffers.double_click;
  std::string_view used_verb = "open";
  if (make_key(b.key, "Software\\Classes\\", b.prog_id, "\\shell") &&
      read_classes(state, nullptr, b.verb, sizeof b.verb, root)) {
    used_verb = b.verb;
  }
  b.command[0] = '\0';
  if (make_key(b.key, "Software\\Classes\\", b.prog_id, "\\shell\\") &&
      make_key(b.key, std::string_view(b.key), used_verb, "\\command")) {
    read_classes(state, nullptr, b.command, sizeof b.command, root);
  }
  return used_verb;
}

// Whether the program found at `path`, named as the desktop launcher, is the one beside this
// zerudud-check.
bool is_this_copy(DoubleClickBuffers& b, const char* path) {
  char own[platform::kPathBytes];
  char beside[platform::kPathBytes];
  if (platform::executable_path(own, sizeof own) != 0) {
    return false;
  }
  const std::size_t folder = platform::directory_length(own);
  constexpr std::string_view kDesktop = "zerududw.exe";
  if (folder + kDesktop.size() >= sizeof own) {
    return false;
  }
  std::memcpy(own + folder, kDesktop.data(), kDesktop.size() + 1);
  platform::full_path(own, beside, sizeof beside);
  platform::full_path(path, b.compared, sizeof b.compared);
  return text::same_ignoring_case(beside, b.compared);
}

// The program that the command starts, found as CreateProcess finds it, and whose it is, with
// the step that makes it this zerudud.
void say_command_program(State& state, std::string_view extension, bool chosen) {
  DoubleClickBuffers& b = state.buffers.double_click;
  const std::string_view program = command_program(b.command);
  if (program.size() >= sizeof b.program_path) {
    say(state, "  could not be read: the command's program is too long\n");
    return;
  }
  std::memcpy(b.program_path, program.data(), program.size());
  b.program_path[program.size()] = '\0';
  platform::ProgramLookup lookup;
  platform::find_program(b.program_path, b.command, lookup);
  const std::string_view name =
      text::slice(std::string_view(b.program_path),
                  platform::directory_length(std::string_view(b.program_path)));
  const bool ours =
      text::same_ignoring_case(name, "zerududw.exe") || text::same_ignoring_case(name, "zerududw");
  if (!lookup.found) {
    say(state, "  a double-click opens this project with nothing: ");
    say_quoted(state, b.program_path);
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
  if (ours && is_this_copy(b, lookup.path)) {
    say(state, "  a double-click opens this project with zerudud (this copy)\n");
    return;
  }
  if (ours) {
    say(state, "  a double-click opens this project with zerudud, but another copy: ");
    say(state, lookup.path);
    say(state, "\n");
  } else {
    say(state, "  a double-click opens this project with ");
    say_shown(state, b.prog_id);
    say(state, " (");
    say(state, lookup.path);
    say(state, chosen ? "), chosen in Settings\n" : ")\n");
  }
  if (chosen) {
    say_choose_zerudud(state);
  } else {
    say(state, "  help: run \"zerudud-associate.cmd ");
    say_shown(state, extension);
    say(state, "\" beside this copy's zerudud.exe\n");
  }
}

}  // namespace

void explain_windows_double_click(State& state, const char* /*project*/,
                                  std::string_view extension) {
  DoubleClickBuffers& b = state.buffers.double_click;
  char ext[256];
  if (extension.size() >= sizeof ext) {
    say(state, "  could not be read: the extension is too long\n");
    return;
  }
  std::memcpy(ext, extension.data(), extension.size());
  ext[extension.size()] = '\0';
  RegistryRoot root = RegistryRoot::current_user;
  const bool chosen = find_prog_id(state, ext, root);
  say_open_with_progids(state, ext);
  if (b.prog_id[0] == '\0') {
    say(state, "  a double-click opens this project with nothing: the extension has no program\n");
    say_associate_cmd(state, extension);
    return;
  }
  const std::string_view used_verb = find_command(state, root);
  if (b.command[0] == '\0') {
    say(state, "  a double-click opens this project with nothing: ");
    say_quoted(state, b.prog_id);
    say(state, " has no ");
    say(state, used_verb);
    say(state, " command\n");
    if (chosen) {
      say_choose_zerudud(state);
    } else {
      say_associate_cmd(state, extension);
    }
    return;
  }
  say(state, "  its ");
  say(state, used_verb);
  say(state, " command: ");
  say_shown(state, b.command);
  say(state, ", in ");
  say(state, root_name(root));
  say(state, b.key);
  say(state, "\n");
  say_command_program(state, extension, chosen);
}

}  // namespace zerudud::check
