// The rules of a Linux double-click for each file that the desktop reads (globs2, magic, key
// files and desktop entries' Exec), and the Windows open command's program; see
// double_click.hpp. The walk through the files is double_click_walk.cpp's. Every value kept is
// copied into a fixed buffer of the answer, and one that does not fit is marked, never cut.
#include "check/double_click.hpp"

#include <cstring>

#include "text/ascii_case.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

bool same_char(char a, char b, bool case_sensitive) {
  return case_sensitive ? a == b : text::ascii_lower(a) == text::ascii_lower(b);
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

bool keep_value(std::string_view text, char* out, std::size_t size) {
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
            const char low = case_sensitive ? name[n] : text::ascii_lower(name[n]);
            in = in ||
                 (low >= (case_sensitive ? pattern[at] : text::ascii_lower(pattern[at])) &&
                  low <= (case_sensitive ? pattern[at + 2] : text::ascii_lower(pattern[at + 2])));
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

namespace {

// Whether a globs2 line's flags, ','-separated, hold "cs": the pattern matches in its own case.
bool has_case_sensitive_flag(std::string_view flags) {
  bool case_sensitive = false;
  while (!flags.empty()) {
    const std::size_t end = flags.find(',');
    case_sensitive = case_sensitive || text::slice(flags, 0, end) == "cs";
    flags = end == std::string_view::npos ? std::string_view() : text::slice(flags, end + 1);
  }
  return case_sensitive;
}

// Takes a matching glob into `best` where it matches better: a higher weight, then a longer
// pattern; an equal match of another type is a conflict.
void take_glob_match(int weight, std::string_view type, std::string_view pattern,
                     GlobChoice& best) {
  if (best.matched &&
      (weight < best.weight || (weight == best.weight && pattern.size() < best.pattern_length))) {
    return;
  }
  if (best.matched && weight == best.weight && pattern.size() == best.pattern_length) {
    best.conflict = best.conflict || type != best.type;
    return;
  }
  if (!keep_value(type, best.type) || !keep_value(pattern, best.pattern)) {
    best.too_long = true;
    best.type[0] = best.pattern[0] = '\0';
    return;
  }
  best.matched = true;
  best.weight = weight;
  best.pattern_length = pattern.size();
  best.conflict = false;
}

}  // namespace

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
    if (glob_matches(pattern, name, has_case_sensitive_flag(flags))) {
      take_glob_match(static_cast<int>(weight), type, pattern, best);
    }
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
      if (keep_value(type, best.type)) {
        best.matched = true;
        best.priority = static_cast<int>(priority);
      }
    }
  }
}

}  // namespace zerudud::check
