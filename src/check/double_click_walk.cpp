// The walk of a Linux double-click through the desktop's files, in the order of the
// specifications: the XDG folders, the MIME database for the content type, then the
// mimeapps.list, defaults.list and mimeinfo.cache files for the default application; see
// double_click.hpp. The rules for each file's format are in double_click.cpp.
#include <cstring>

#include "check/double_click.hpp"
#include "text/ascii_case.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

// Trailing slashes are trimmed, except that a lone "/" is kept: "/usr/share/" becomes
// "/usr/share". All folders share text and are views into it, not terminated strings.
void add_folder(DesktopFolders& folders, std::size_t& used, std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') {
    folder.remove_suffix(1);
  }
  // Relative paths are not used, as the XDG base directory rules say.
  if (folder.empty() || folder.front() != '/' || folders.count == DesktopFolders::kMost ||
      used + folder.size() > sizeof folders.text) {
    return;
  }
  std::memcpy(folders.text + used, folder.data(), folder.size());
  folders.each[folders.count++] = {folders.text + used, folder.size()};
  used += folder.size();
}

// used restarts at 0, so the folders passed in must be fresh; find_double_click resets both sets
// before each call.
void find_folders(const DesktopSources& sources, const char* home_name, const char* home_default,
                  const char* list_name, const char* list_default, DesktopFolders& folders) {
  std::size_t used = 0;
  const char* const own = sources.environment(sources.context, home_name);
  // The user's own folder comes first; a relative or unset value falls back to HOME plus the
  // default tail, for example "/home/u" + "/.local/share".
  if (own != nullptr && own[0] == '/') {
    add_folder(folders, used, own);
  } else {
    const char* const home = sources.environment(sources.context, "HOME");
    if (home != nullptr && home[0] == '/') {
      const std::string_view h(home);
      const std::string_view tail(home_default);
      char joined[kDesktopPathBytes];
      if (h.size() + tail.size() < sizeof joined) {
        std::memcpy(joined, h.data(), h.size());
        std::memcpy(joined + h.size(), tail.data(), tail.size());
        add_folder(folders, used, {joined, h.size() + tail.size()});
      }
    }
  }
  const char* list = sources.environment(sources.context, list_name);
  // An unset or empty list variable takes the default list.
  if (list == nullptr || list[0] == '\0') {
    list = list_default;
  }
  std::string_view rest(list);
  // The list is split on ':'; empty pieces, as in "a::b", are dropped by add_folder. The default
  // "/usr/local/share/:/usr/share/" yields "/usr/local/share" and "/usr/share".
  while (!rest.empty()) {
    const std::size_t end = rest.find(':');
    add_folder(folders, used, text::slice(rest, 0, end));
    rest = end == std::string_view::npos ? std::string_view() : text::slice(rest, end + 1);
  }
}

// Joins a folder and the parts of a file's path into `out`; false where it does not fit.
bool join(char (&out)[kDesktopPathBytes], std::string_view folder, std::string_view a,
          std::string_view b = {}, std::string_view c = {}) {
  std::size_t length = 0;
  // The result is folder + "/" + a + b + c, for example "/usr/share" + "/" + "applications/" +
  // "x.desktop". Using >= keeps a byte free for the terminator.
  for (const std::string_view part : {folder, std::string_view("/"), a, b, c}) {
    if (length + part.size() >= sizeof out) {
      out[0] = '\0';
      return false;
    }
    // An empty part may have no bytes at all, which memcpy may not be given.
    if (!part.empty()) {
      std::memcpy(out + length, part.data(), part.size());
    }
    length += part.size();
  }
  out[length] = '\0';
  return true;
}

// Missing files stay silent, while too_long and unreadable ones reach walk.note, which is called
// without a check, so it must be set.
SourceRead read_file(DesktopWalk& walk, const char* path, std::string_view& text) {
  const SourceRead read = walk.sources->read(walk.sources->context, path, text);
  if (read == SourceRead::too_long || read == SourceRead::unreadable) {
    walk.note(walk.note_context, {path, read});
  }
  return read;
}

// Where the installed desktop entry `id` is: the first applications folder that holds it, unless
// that one is Hidden (deleted). Fills `path`; returns false where none is installed.
bool find_entry(DesktopWalk& walk, std::string_view id, char (&path)[kDesktopPathBytes]) {
  // The folders are searched in precedence order. The first one whose file reads decides alone, so
  // a Hidden=true entry there hides copies in every later folder.
  for (std::size_t i = 0; i < walk.data.count; ++i) {
    if (!join(path, walk.data.each[i], "applications/", id)) {
      walk.out->value_too_long = true;
      continue;
    }
    std::string_view text;
    if (read_file(walk, path, text) != SourceRead::ok) {
      continue;
    }
    std::string_view hidden;
    std::size_t line = 0;
    return !(key_file_value(text, "Desktop Entry", "Hidden", hidden, line) && hidden == "true");
  }
  path[0] = '\0';
  return false;
}

// Only the first file and line that remove zerudud.desktop are kept. Each id is appended followed
// by ';'. The + 2 makes room for the ';' and the terminator, and an id that would not fit is left
// out.
void add_removed(DesktopWalk& walk, std::string_view list, const char* path, std::size_t line) {
  std::string_view id;
  while (next_list_item(list, id)) {
    if (id == kOwnEntry && walk.out->removed_by[0] == '\0') {
      keep_value(path, walk.out->removed_by);
      walk.out->removed_line = line;
    }
    if (walk.removed_length + id.size() + 2 <= sizeof walk.removed) {
      std::memcpy(walk.removed + walk.removed_length, id.data(), id.size());
      walk.removed_length += id.size();
      walk.removed[walk.removed_length++] = ';';
      walk.removed[walk.removed_length] = '\0';
    }
  }
}

// One mimeapps.list or defaults.list: returns true once it decides the default.
bool take_apps_file(DesktopWalk& walk, const char* path, std::string_view type,
                    bool desktop_specific) {
  std::string_view text;
  if (read_file(walk, path, text) != SourceRead::ok) {
    return false;
  }
  // The three lists are copied out of the file's text because find_entry reads other files through
  // the same buffer.
  DoubleClick& out = *walk.out;
  // The lists are copied out of the text, which the next read replaces.
  char defaults[4096];
  char added[4096];
  char removed[4096];
  std::string_view value;
  std::size_t default_line = 0;
  std::size_t added_line = 0;
  std::size_t removed_line = 0;
  defaults[0] = added[0] = removed[0] = '\0';
  const auto copy = [&](std::string_view group, char(&into)[4096], std::size_t& line) {
    if (key_file_value(text, group, type, value, line) && !keep_value(value, into)) {
      out.value_too_long = true;
    }
  };
  copy("Default Applications", defaults, default_line);
  // Desktop-specific files and defaults.list are read only for [Default Applications]; added and
  // removed associations come from mimeapps.list alone.
  if (!desktop_specific) {
    copy("Added Associations", added, added_line);
    copy("Removed Associations", removed, removed_line);
  }
  std::string_view list(defaults);
  std::string_view id;
  char entry[kDesktopPathBytes];
  while (next_list_item(list, id)) {
    // The removed list holds only files of higher precedence. This file's own [Removed
    // Associations] is added at the end, so it does not hide this file's own defaults.
    if (list_holds({walk.removed, walk.removed_length}, id)) {
      continue;
    }
    if (find_entry(walk, id, entry)) {
      if (!keep_value(id, out.application)) {
        out.value_too_long = true;
        continue;
      }
      out.application_source = AppSource::default_group;
      keep_value(path, out.decided_by);
      out.decided_line = default_line;
      keep_value(entry, out.entry_path);
      return true;
    }
    // The first default that names no installed entry is remembered, to say that the desktop
    // passed it over.
    if (out.passed_over[0] == '\0' && keep_value(id, out.passed_over)) {
      keep_value(path, out.passed_over_by);
      out.passed_over_line = default_line;
    }
  }
  list = added;
  // Across all the files, only the first installed and unremoved id in [Added Associations] is
  // kept; it is used only if no [Default Applications] entry decides.
  while (walk.fallback[0] == '\0' && next_list_item(list, id)) {
    if (!list_holds({walk.removed, walk.removed_length}, id) && find_entry(walk, id, entry) &&
        keep_value(id, walk.fallback)) {
      keep_value(path, walk.fallback_by);
      walk.fallback_line = added_line;
    }
  }
  add_removed(walk, removed, path, removed_line);
  return false;
}

void find_type(DesktopWalk& walk, std::string_view name, std::string_view data) {
  DoubleClick& out = *walk.out;
  char path[kDesktopPathBytes];
  // hidden[0] holds the __NOGLOBS__ types of the higher-precedence folders. hidden[1] starts as a
  // copy of it, this folder adds its own, and the merged list carries on to the next folder.
  char hidden[2][4096] = {};  // the __NOGLOBS__ types of the folders read, and of this one
  for (std::size_t i = 0; i < walk.data.count; ++i) {
    if (walk.sources->stale != nullptr && out.stale_database[0] == '\0' &&
        join(path, walk.data.each[i], "mime") && walk.sources->stale(walk.sources->context, path)) {
      keep_value(path, out.stale_database);
    }
    std::string_view text;
    if (join(path, walk.data.each[i], "mime/globs2") &&
        read_file(walk, path, text) == SourceRead::ok) {
      out.database_found = true;
      std::memcpy(hidden[1], hidden[0], sizeof hidden[0]);
      take_globs2(text, name, hidden[0], out.glob, hidden[1], sizeof hidden[1]);
      std::memcpy(hidden[0], hidden[1], sizeof hidden[0]);
    }
  }
  // A single best glob match decides without reading magic; content is sniffed only when no glob
  // matched or several conflicted.
  if (out.glob.matched && !out.glob.conflict) {
    keep_value(out.glob.type, out.type);
    out.type_source = TypeSource::glob;
    return;
  }
  for (std::size_t i = 0; i < walk.data.count; ++i) {
    std::string_view text;
    if (join(path, walk.data.each[i], "mime/magic") &&
        read_file(walk, path, text) == SourceRead::ok) {
      out.database_found = true;
      take_magic(text, data, out.magic);
    }
  }
  // Magic wins over conflicting globs, which keep their best type only when no magic rule matched;
  // with neither, the first bytes decide between text/plain and application/octet-stream.
  if (out.magic.matched) {
    keep_value(out.magic.type, out.type);
    out.type_source = TypeSource::magic;
  } else if (out.glob.matched) {
    keep_value(out.glob.type, out.type);
    out.type_source = TypeSource::glob;
  } else if (looks_like_text(data)) {
    keep_value("text/plain", out.type);
    out.type_source = TypeSource::text_fallback;
  } else {
    keep_value("application/octet-stream", out.type);
    out.type_source = TypeSource::binary_fallback;
  }
}

// The names of the current desktop, lower case, each followed by ';', to put before
// "-mimeapps.list".
void current_desktops(DesktopWalk& walk, char (&desktops)[256]) {
  const char* const current =
      walk.sources->environment(walk.sources->context, "XDG_CURRENT_DESKTOP");
  if (current != nullptr && !keep_value(current, desktops)) {
    walk.out->value_too_long = true;
  }
  // "GNOME:Unity" becomes "gnome;unity", ready for take_folder_files. An unset variable leaves the
  // list empty, so only plain mimeapps.list files are read.
  for (char& c : desktops) {
    c = c == ':' ? ';' : text::ascii_lower(c);
  }
}

// The mimeapps.list files of `folder` (below it in `below`), each current desktop's first, then
// its defaults.list where `below` is given; returns true once one decides the default.
bool take_folder_files(DesktopWalk& walk, std::string_view folder, std::string_view below,
                       std::string_view desktops, std::string_view type) {
  char path[kDesktopPathBytes];
  std::string_view list = desktops;
  std::string_view desktop;
  // For a config folder "/home/u/.config" and the list "gnome;", this tries
  // "/home/u/.config/gnome-mimeapps.list" and then "/home/u/.config/mimeapps.list".
  while (next_list_item(list, desktop)) {
    if (join(path, folder, below, desktop, "-mimeapps.list") &&
        take_apps_file(walk, path, type, true)) {
      return true;
    }
  }
  if (join(path, folder, below, "mimeapps.list") && take_apps_file(walk, path, type, false)) {
    return true;
  }
  // defaults.list is tried only below a data folder, where below is "applications/"; config
  // folders have none.
  return !below.empty() && join(path, folder, below, "defaults.list") &&
         take_apps_file(walk, path, type, true);
}

// The first installed entry, not removed, that lists the type, as each applications folder's
// cache holds them.
void find_cached_entry(DesktopWalk& walk, std::string_view type) {
  DoubleClick& out = *walk.out;
  char path[kDesktopPathBytes];
  for (std::size_t i = 0; i < walk.data.count; ++i) {
    std::string_view text;
    std::string_view value;
    std::size_t line = 0;
    if (!join(path, walk.data.each[i], "applications/mimeinfo.cache") ||
        read_file(walk, path, text) != SourceRead::ok ||
        !key_file_value(text, "MIME Cache", type, value, line)) {
      continue;
    }
    // The ids are copied out because find_entry reads entry files, which replace the cache's text.
    char ids[4096];
    if (!keep_value(value, ids)) {
      out.value_too_long = true;
      continue;
    }
    // find_entry overwrites path with the entry's path, so the cache's path is saved first, to be
    // reported as decided_by.
    char cache[kDesktopPathBytes];
    keep_value(path, cache);
    std::string_view list(ids);
    std::string_view id;
    while (next_list_item(list, id)) {
      if (!list_holds({walk.removed, walk.removed_length}, id) && find_entry(walk, id, path) &&
          keep_value(id, out.application)) {
        out.application_source = AppSource::desktop_entries;
        keep_value(cache, out.decided_by);
        out.decided_line = line;
        keep_value(path, out.entry_path);
        return;
      }
    }
  }
}

}  // namespace

void find_double_click(const DesktopSources& sources, std::string_view name, std::string_view data,
                       DoubleClickRoom& room, DoubleClick& out,
                       void (*note)(void* context, const SourceNote& note), void* note_context) {
  // out and the walk are reset on every call, so nothing carries over from an earlier
  // double-click.
  out = DoubleClick();
  DesktopWalk& walk = room.walk;
  walk = DesktopWalk();
  walk.sources = &sources;
  walk.note = note;
  walk.note_context = note_context;
  walk.out = &out;
  find_folders(sources, "XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS",
               "/usr/local/share/:/usr/share/", walk.data);
  find_type(walk, name, data);
  const std::string_view type(out.type);
  DesktopFolders& config = room.config;
  config = DesktopFolders();
  find_folders(sources, "XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg", config);
  char desktops[256] = {};
  current_desktops(walk, desktops);
  // All the config folders are tried before any data folder, and the first file that names an
  // installed default ends the search.
  for (std::size_t i = 0; i < config.count; ++i) {
    if (take_folder_files(walk, config.each[i], "", desktops, type)) {
      return;
    }
  }
  for (std::size_t i = 0; i < walk.data.count; ++i) {
    if (take_folder_files(walk, walk.data.each[i], "applications/", desktops, type)) {
      return;
    }
  }
  if (walk.fallback[0] != '\0') {
    keep_value(walk.fallback, out.application);
    out.application_source = AppSource::added_association;
    keep_value(walk.fallback_by, out.decided_by);
    out.decided_line = walk.fallback_line;
    char path[kDesktopPathBytes];
    // The walk kept only the fallback's id, so its entry is looked up again to fill entry_path.
    find_entry(walk, out.application, path);
    keep_value(path, out.entry_path);
    return;
  }
  // The last resort is the mimeinfo.cache files; if none names an installed entry,
  // application_source stays none.
  find_cached_entry(walk, type);
}

}  // namespace zerudud::check
