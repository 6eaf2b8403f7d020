// The rules of a Linux double-click; see double_click.hpp. Every value kept is copied into a
// fixed buffer of the answer, and one that does not fit is marked, never cut.
#include "check/double_click.hpp"

#include <cstring>

#include "text/slice.hpp"

namespace zerudud::check {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_char(char a, char b, bool case_sensitive) {
  return case_sensitive ? a == b : lower(a) == lower(b);
}

// Copies `text` into `out` with its zero; returns false, `out` left empty, where it does not fit.
bool keep(std::string_view text, char* out, std::size_t size) {
  if (text.size() >= size) {
    out[0] = '\0';
    return false;
  }
  if (!text.empty()) {
    std::memcpy(out, text.data(), text.size());
  }
  out[text.size()] = '\0';
  return true;
}

template <std::size_t N>
bool keep(std::string_view text, char (&out)[N]) {
  return keep(text, out, N);
}

// Takes the line up to its line feed off the front of `text`.
std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text::slice(text, 0, end);
  text = end == std::string_view::npos ? std::string_view() : text::slice(text, end + 1);
  return line;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// A decimal number at the front of `text`, taken off it; -1 where there is none or it is
// unreasonably large.
long take_number(std::string_view& text) {
  long value = -1;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    value = (value < 0 ? 0 : value) * 10 + (text.front() - '0');
    text.remove_prefix(1);
    if (value > 100'000'000) {
      return -1;
    }
  }
  return value;
}

}  // namespace

std::string_view file_extension(std::string_view path, bool windows_separators) {
  std::size_t start = path.rfind('/');
  if (windows_separators) {
    const std::size_t backslash = path.rfind('\\');
    if (backslash != std::string_view::npos &&
        (start == std::string_view::npos || backslash > start)) {
      start = backslash;
    }
  }
  const std::string_view name =
      start == std::string_view::npos ? path : text::slice(path, start + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
    return {};
  }
  return text::slice(name, dot);
}

bool glob_matches(std::string_view pattern, std::string_view name, bool case_sensitive) {
  // Iterative, with one point to come back to for the last '*': linear in practice, and no
  // recursion on hostile patterns.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '[') {
      const std::size_t close = pattern.find(']', p + 2);
      if (close != std::string_view::npos) {
        std::size_t at = p + 1;
        const bool negated = pattern[at] == '!';
        at += negated ? 1 : 0;
        bool in = false;
        for (; at < close; ++at) {
          if (at + 2 < close && pattern[at + 1] == '-') {
            const char low = case_sensitive ? name[n] : lower(name[n]);
            in = in || (low >= (case_sensitive ? pattern[at] : lower(pattern[at])) &&
                        low <= (case_sensitive ? pattern[at + 2] : lower(pattern[at + 2])));
            at += 2;
          } else {
            in = in || same_char(pattern[at], name[n], case_sensitive);
          }
        }
        if (in != negated) {
          p = close + 1;
          ++n;
          continue;
        }
      }
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || same_char(pattern[p], name[n], case_sensitive))) {
      ++p;
      ++n;
      continue;
    }
    if (star == std::string_view::npos) {
      return false;
    }
    p = star + 1;
    n = ++star_name;
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

bool key_file_value(std::string_view text, std::string_view group, std::string_view key,
                    std::string_view& value, std::size_t& line) {
  bool in_group = false;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::string_view whole = trimmed(take_line(text));
    ++number;
    if (!whole.empty() && whole.front() == '[') {
      in_group = whole.size() == group.size() + 2 && whole.back() == ']' &&
                 text::slice(whole, 1, group.size()) == group;
      continue;
    }
    if (!in_group || whole.empty() || whole.front() == '#') {
      continue;
    }
    const std::size_t equals = whole.find('=');
    if (equals != std::string_view::npos && trimmed(text::slice(whole, 0, equals)) == key) {
      value = trimmed(text::slice(whole, equals + 1));
      line = number;
      return true;
    }
  }
  return false;
}

bool next_list_item(std::string_view& list, std::string_view& item) {
  while (!list.empty()) {
    const std::size_t end = list.find(';');
    item = trimmed(text::slice(list, 0, end));
    list = end == std::string_view::npos ? std::string_view() : text::slice(list, end + 1);
    if (!item.empty()) {
      return true;
    }
  }
  return false;
}

bool list_holds(std::string_view list, std::string_view item) {
  std::string_view each;
  while (next_list_item(list, each)) {
    if (each == item) {
      return true;
    }
  }
  return false;
}

long exec_program(std::string_view exec, char* out, std::size_t size) {
  out[0] = '\0';
  // First the escapes of a key file's string value, then the quoting of Exec.
  char value[kDesktopPathBytes];
  std::size_t length = 0;
  for (std::size_t at = 0; at < exec.size(); ++at) {
    char c = exec[at];
    if (c == '\\' && at + 1 < exec.size() && exec[at + 1] != '\0') {
      const char* const found = std::strchr("strn\\", exec[at + 1]);
      if (found != nullptr) {
        c = " \t\r\n\\"[found - "strn\\"];
        ++at;
      }
    }
    if (length + 1 >= sizeof value) {
      return -1;
    }
    value[length++] = c;
  }
  std::size_t at = 0;
  while (at < length && (value[at] == ' ' || value[at] == '\t')) {
    ++at;
  }
  std::size_t written = 0;
  bool quoted = false;
  for (; at < length; ++at) {
    char c = value[at];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t')) {
      break;
    }
    if (quoted && c == '\\' && at + 1 < length) {
      c = value[++at];
    }
    if (written + 1 >= size) {
      out[0] = '\0';
      return -1;
    }
    out[written++] = c;
  }
  out[written] = '\0';
  return written == 0 ? -1 : static_cast<long>(written);
}

std::string_view command_program(std::string_view command) {
  while (!command.empty() && (command.front() == ' ' || command.front() == '\t')) {
    command.remove_prefix(1);
  }
  if (!command.empty() && command.front() == '"') {
    command.remove_prefix(1);
    return text::slice(command, 0, command.find('"'));
  }
  return text::slice(command, 0, command.find_first_of(" \t"));
}

bool looks_like_text(std::string_view data) {
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') ||
        byte == 0x7F) {
      return false;
    }
  }
  return true;
}

void take_globs2(std::string_view text, std::string_view name, std::string_view hidden,
                 GlobChoice& best, char* hidden_out, std::size_t hidden_size) {
  std::size_t hidden_length = std::strlen(hidden_out);
  while (!text.empty()) {
    const std::string_view line = trimmed(take_line(text));
    if (line.empty() || line.front() == '#') {
      continue;
    }
    std::string_view rest = line;
    const long weight = take_number(rest);
    if (weight < 0 || rest.empty() || rest.front() != ':') {
      continue;
    }
    rest.remove_prefix(1);
    const std::size_t type_end = rest.find(':');
    if (type_end == std::string_view::npos) {
      continue;
    }
    const std::string_view type = text::slice(rest, 0, type_end);
    rest = text::slice(rest, type_end + 1);
    const std::size_t pattern_end = rest.find(':');
    const std::string_view pattern = text::slice(rest, 0, pattern_end);
    const std::string_view flags = pattern_end == std::string_view::npos
                                       ? std::string_view()
                                       : text::slice(rest, pattern_end + 1);
    if (pattern == "__NOGLOBS__") {
      if (hidden_length + type.size() + 2 <= hidden_size) {
        std::memcpy(hidden_out + hidden_length, type.data(), type.size());
        hidden_length += type.size();
        hidden_out[hidden_length++] = ';';
        hidden_out[hidden_length] = '\0';
      }
      continue;
    }
    if (list_holds(hidden, type)) {
      continue;
    }
    bool case_sensitive = false;
    std::string_view flag_list = flags;
    std::string_view flag;
    while (!flag_list.empty()) {
      const std::size_t end = flag_list.find(',');
      flag = text::slice(flag_list, 0, end);
      flag_list =
          end == std::string_view::npos ? std::string_view() : text::slice(flag_list, end + 1);
      case_sensitive = case_sensitive || flag == "cs";
    }
    if (!glob_matches(pattern, name, case_sensitive)) {
      continue;
    }
    const int w = static_cast<int>(weight);
    if (best.matched &&
        (w < best.weight || (w == best.weight && pattern.size() < best.pattern_length))) {
      continue;
    }
    if (best.matched && w == best.weight && pattern.size() == best.pattern_length) {
      best.conflict = best.conflict || type != best.type;
      continue;
    }
    if (!keep(type, best.type) || !keep(pattern, best.pattern)) {
      best.too_long = true;
      best.type[0] = best.pattern[0] = '\0';
      continue;
    }
    best.matched = true;
    best.weight = w;
    best.pattern_length = pattern.size();
    best.conflict = false;
  }
}

namespace {

// One rule of a magic file: its value, mask and where it is looked for.
struct MagicRule {
  long indent = 0;
  long offset = 0;
  long range = 1;
  long word_size = 1;
  std::string_view value;
  std::string_view mask;
};

// Takes one rule line off `text`; false where it is malformed.
bool take_magic_rule(std::string_view& text, MagicRule& rule) {
  rule = {};
  if (!text.empty() && text.front() != '>') {
    rule.indent = take_number(text);
    if (rule.indent < 0) {
      return false;
    }
  }
  if (text.empty() || text.front() != '>') {
    return false;
  }
  text.remove_prefix(1);
  rule.offset = take_number(text);
  if (rule.offset < 0 || text.size() < 3 || text.front() != '=') {
    return false;
  }
  const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(text[1])) << 8 |
                             static_cast<unsigned char>(text[2]);
  text.remove_prefix(3);
  if (text.size() < length) {
    return false;
  }
  rule.value = text::slice(text, 0, length);
  text.remove_prefix(length);
  if (!text.empty() && text.front() == '&') {
    if (text.size() < length + 1) {
      return false;
    }
    rule.mask = text::slice(text, 1, length);
    text.remove_prefix(length + 1);
  }
  if (!text.empty() && text.front() == '~') {
    text.remove_prefix(1);
    rule.word_size = take_number(text);
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    rule.range = take_number(text);
  }
  // Later additions to the format are passed over to the line's end.
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || rule.range < 1 || rule.word_size < 1) {
    return false;
  }
  text = text::slice(text, end + 1);
  return true;
}

bool magic_rule_matches(const MagicRule& rule, std::string_view data) {
  const std::size_t length = rule.value.size();
  // Values of 2 or 4 byte words are stored big-endian: a little-endian reader swaps them.
  const std::size_t word =
      (rule.word_size == 2 || rule.word_size == 4) && length % rule.word_size == 0
          ? static_cast<std::size_t>(rule.word_size)
          : 1;
  constexpr unsigned kOne = 1;
  const bool swap = word > 1 && *reinterpret_cast<const unsigned char*>(&kOne) == 1;
  for (long start = rule.offset; start < rule.offset + rule.range; ++start) {
    const auto from = static_cast<std::size_t>(start);
    if (from + length > data.size()) {
      return false;
    }
    bool same = true;
    for (std::size_t i = 0; i < length && same; ++i) {
      const std::size_t v = swap ? (i / word) * word + (word - 1 - i % word) : i;
      const auto mask = rule.mask.empty() ? 0xFFu : static_cast<unsigned char>(rule.mask[v]);
      same = ((static_cast<unsigned char>(data[from + i]) ^
               static_cast<unsigned char>(rule.value[v])) &
              mask) == 0;
    }
    if (same) {
      return true;
    }
  }
  return false;
}

}  // namespace

void take_magic(std::string_view text, std::string_view data, MagicChoice& best) {
  constexpr std::string_view kHeader("MIME-Magic\0\n", 12);
  if (text::slice(text, 0, kHeader.size()) != kHeader) {
    best.malformed = true;
    return;
  }
  text.remove_prefix(kHeader.size());
  while (!text.empty()) {
    if (text.front() != '[') {
      best.malformed = true;
      return;
    }
    const std::size_t close = text.find("]\n");
    if (close == std::string_view::npos) {
      best.malformed = true;
      return;
    }
    std::string_view header = text::slice(text, 1, close - 1);
    text = text::slice(text, close + 2);
    const long priority = take_number(header);
    if (priority < 0 || header.empty() || header.front() != ':') {
      best.malformed = true;
      return;
    }
    const std::string_view type = text::slice(header, 1);
    // A section matches where a rule matches whose enclosing rules all match, and which has no
    // rules nested in it, or one of those matches too.
    constexpr long kDeepest = 32;
    bool matched[kDeepest + 1] = {};
    bool section = false;
    bool pending = false;  // the last rule matched and may have nested rules to come
    long pending_indent = 0;
    while (!text.empty() && text.front() != '[') {
      MagicRule rule;
      if (!take_magic_rule(text, rule) || rule.indent > kDeepest) {
        best.malformed = true;
        return;
      }
      if (pending && rule.indent <= pending_indent) {
        section = true;
      }
      const bool parent = rule.indent == 0 || matched[rule.indent - 1];
      matched[rule.indent] = parent && magic_rule_matches(rule, data);
      pending = matched[rule.indent];
      pending_indent = rule.indent;
    }
    section = section || pending;
    if (section && (!best.matched || static_cast<int>(priority) > best.priority)) {
      if (keep(type, best.type)) {
        best.matched = true;
        best.priority = static_cast<int>(priority);
      }
    }
  }
}

// ---- the walk through the files
// ------------------------------------------------------------------

namespace {

// The folders of the XDG base directory rules, in precedence order: the user's, then the list's.
struct Folders {
  static constexpr std::size_t kMost = 16;
  char text[4 * kDesktopPathBytes] = {};
  std::string_view each[kMost];
  std::size_t count = 0;
};

void add_folder(Folders& folders, std::size_t& used, std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') {
    folder.remove_suffix(1);
  }
  // Relative paths are not used, as the XDG base directory rules say.
  if (folder.empty() || folder.front() != '/' || folders.count == Folders::kMost ||
      used + folder.size() > sizeof folders.text) {
    return;
  }
  std::memcpy(folders.text + used, folder.data(), folder.size());
  folders.each[folders.count++] = {folders.text + used, folder.size()};
  used += folder.size();
}

void find_folders(const DesktopSources& sources, const char* home_name, const char* home_default,
                  const char* list_name, const char* list_default, Folders& folders) {
  std::size_t used = 0;
  const char* const own = sources.environment(sources.context, home_name);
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
  if (list == nullptr || list[0] == '\0') {
    list = list_default;
  }
  std::string_view rest(list);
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

struct Walk {
  const DesktopSources* sources = nullptr;
  void (*note)(void*, const SourceNote&) = nullptr;
  void* note_context = nullptr;
  DoubleClick* out = nullptr;
  Folders data;
  char removed[4096] = {};  // the ids of [Removed Associations] met so far, ';'-separated
  std::size_t removed_length = 0;
  char fallback[256] = {};  // the first installed id of [Added Associations]
  char fallback_by[kDesktopPathBytes] = {};
  std::size_t fallback_line = 0;
};

SourceRead read_file(Walk& walk, const char* path, std::string_view& text) {
  const SourceRead read = walk.sources->read(walk.sources->context, path, text);
  if (read == SourceRead::too_long || read == SourceRead::unreadable) {
    walk.note(walk.note_context, {path, read});
  }
  return read;
}

// Where the installed desktop entry `id` is: the first applications folder that holds it, unless
// that one is Hidden (deleted). Fills `path`; returns false where none is installed.
bool find_entry(Walk& walk, std::string_view id, char (&path)[kDesktopPathBytes]) {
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

void add_removed(Walk& walk, std::string_view list, const char* path, std::size_t line) {
  std::string_view id;
  while (next_list_item(list, id)) {
    if (id == kOwnEntry && walk.out->removed_by[0] == '\0') {
      keep(path, walk.out->removed_by);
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
bool take_apps_file(Walk& walk, const char* path, std::string_view type, bool desktop_specific) {
  std::string_view text;
  if (read_file(walk, path, text) != SourceRead::ok) {
    return false;
  }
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
    if (key_file_value(text, group, type, value, line) && !keep(value, into)) {
      out.value_too_long = true;
    }
  };
  copy("Default Applications", defaults, default_line);
  if (!desktop_specific) {
    copy("Added Associations", added, added_line);
    copy("Removed Associations", removed, removed_line);
  }
  std::string_view list(defaults);
  std::string_view id;
  char entry[kDesktopPathBytes];
  while (next_list_item(list, id)) {
    if (list_holds({walk.removed, walk.removed_length}, id)) {
      continue;
    }
    if (find_entry(walk, id, entry)) {
      if (!keep(id, out.application)) {
        out.value_too_long = true;
        continue;
      }
      out.application_source = AppSource::default_group;
      keep(path, out.decided_by);
      out.decided_line = default_line;
      keep(entry, out.entry_path);
      return true;
    }
    if (out.passed_over[0] == '\0' && keep(id, out.passed_over)) {
      keep(path, out.passed_over_by);
      out.passed_over_line = default_line;
    }
  }
  list = added;
  while (walk.fallback[0] == '\0' && next_list_item(list, id)) {
    if (!list_holds({walk.removed, walk.removed_length}, id) && find_entry(walk, id, entry) &&
        keep(id, walk.fallback)) {
      keep(path, walk.fallback_by);
      walk.fallback_line = added_line;
    }
  }
  add_removed(walk, removed, path, removed_line);
  return false;
}

// The state of one walk, and the configuration folders: large, so kept here, not on the stack.
Walk walk_state;
Folders config_folders;

void find_type(Walk& walk, std::string_view name, std::string_view data) {
  DoubleClick& out = *walk.out;
  char path[kDesktopPathBytes];
  char hidden[2][4096] = {};  // the __NOGLOBS__ types of the folders read, and of this one
  for (std::size_t i = 0; i < walk.data.count; ++i) {
    if (walk.sources->stale != nullptr && out.stale_database[0] == '\0' &&
        join(path, walk.data.each[i], "mime") && walk.sources->stale(walk.sources->context, path)) {
      keep(path, out.stale_database);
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
  if (out.glob.matched && !out.glob.conflict) {
    keep(out.glob.type, out.type);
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
  if (out.magic.matched) {
    keep(out.magic.type, out.type);
    out.type_source = TypeSource::magic;
  } else if (out.glob.matched) {
    keep(out.glob.type, out.type);
    out.type_source = TypeSource::glob;
  } else if (looks_like_text(data)) {
    keep("text/plain", out.type);
    out.type_source = TypeSource::text_fallback;
  } else {
    keep("application/octet-stream", out.type);
    out.type_source = TypeSource::binary_fallback;
  }
}

}  // namespace

void find_double_click(const DesktopSources& sources, std::string_view name, std::string_view data,
                       DoubleClick& out, void (*note)(void* context, const SourceNote& note),
                       void* note_context) {
  out = DoubleClick();
  Walk& walk = walk_state;
  walk = Walk();
  walk.sources = &sources;
  walk.note = note;
  walk.note_context = note_context;
  walk.out = &out;
  find_folders(sources, "XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS",
               "/usr/local/share/:/usr/share/", walk.data);
  find_type(walk, name, data);
  const std::string_view type(out.type);
  Folders& config = config_folders;
  config = Folders();
  find_folders(sources, "XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg", config);

  // The names of the current desktop, lower case, each as a "name-" to put before a file name.
  char desktops[256] = {};
  const char* const current = sources.environment(sources.context, "XDG_CURRENT_DESKTOP");
  if (current != nullptr && !keep(current, desktops)) {
    out.value_too_long = true;
  }
  for (char& c : desktops) {
    c = c == ':' ? ';' : lower(c);
  }

  char path[kDesktopPathBytes];
  const auto each_file = [&](std::string_view folder, std::string_view below) {
    std::string_view list(desktops);
    std::string_view desktop;
    while (next_list_item(list, desktop)) {
      if (join(path, folder, below, desktop, "-mimeapps.list") &&
          take_apps_file(walk, path, type, true)) {
        return true;
      }
    }
    if (join(path, folder, below, "mimeapps.list") && take_apps_file(walk, path, type, false)) {
      return true;
    }
    return !below.empty() && join(path, folder, below, "defaults.list") &&
           take_apps_file(walk, path, type, true);
  };
  for (std::size_t i = 0; i < config.count; ++i) {
    if (each_file(config.each[i], "")) {
      return;
    }
  }
  for (std::size_t i = 0; i < walk.data.count; ++i) {
    if (each_file(walk.data.each[i], "applications/")) {
      return;
    }
  }
  if (walk.fallback[0] != '\0') {
    keep(walk.fallback, out.application);
    out.application_source = AppSource::added_association;
    keep(walk.fallback_by, out.decided_by);
    out.decided_line = walk.fallback_line;
    find_entry(walk, out.application, path);
    keep(path, out.entry_path);
    return;
  }
  // The installed entries that list the type, as each applications folder's cache holds them.
  for (std::size_t i = 0; i < walk.data.count; ++i) {
    std::string_view text;
    std::string_view value;
    std::size_t line = 0;
    if (!join(path, walk.data.each[i], "applications/mimeinfo.cache") ||
        read_file(walk, path, text) != SourceRead::ok ||
        !key_file_value(text, "MIME Cache", type, value, line)) {
      continue;
    }
    char ids[4096];
    if (!keep(value, ids)) {
      out.value_too_long = true;
      continue;
    }
    char cache[kDesktopPathBytes];
    keep(path, cache);
    std::string_view list(ids);
    std::string_view id;
    while (next_list_item(list, id)) {
      if (!list_holds({walk.removed, walk.removed_length}, id) && find_entry(walk, id, path) &&
          keep(id, out.application)) {
        out.application_source = AppSource::desktop_entries;
        keep(cache, out.decided_by);
        out.decided_line = line;
        keep(path, out.entry_path);
        return;
      }
    }
  }
}

}  // namespace zerudud::check
