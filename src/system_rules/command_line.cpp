#include "system_rules/command_line.hpp"

namespace zerudud::system_rules {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Where the stored arguments go: `text` fills from the front, and each argument's start is
// kept in `args`. Every store is checked against the two sizes.
struct Store {
  char* text;
  std::size_t text_size;
  const char** args;
  std::size_t args_size;
  std::size_t used = 0;   // bytes of `text` taken
  std::size_t count = 0;  // arguments begun
};

bool begin_argument(Store& store) {
  if (store.count + 1 >= store.args_size) {
    return false;
  }
  store.args[store.count++] = store.text + store.used;
  return true;
}

bool put(Store& store, char c) {
  if (store.used == store.text_size) {
    return false;
  }
  store.text[store.used++] = c;
  return true;
}

// The program name, as CreateProcess finds it: after a leading double quote it runs to the next
// double quote, backslashes and blanks included; otherwise to the first blank or tab. Returns
// the offset where the arguments begin, or npos when the name does not fit.
std::size_t take_program_name(std::string_view line, std::size_t at, Store& store) {
  if (!begin_argument(store)) {
    return std::string_view::npos;
  }
  if (line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    const std::size_t end = close == std::string_view::npos ? line.size() : close;
    for (std::size_t i = at + 1; i < end; ++i) {
      if (!put(store, line[i])) {
        return std::string_view::npos;
      }
    }
    at = close == std::string_view::npos ? end : close + 1;
  } else {
    while (at < line.size() && !is_blank(line[at])) {
      if (!put(store, line[at++])) {
        return std::string_view::npos;
      }
    }
  }
  return put(store, '\0') ? at : std::string_view::npos;
}

// One argument after the program name, by the C runtime's rules. Returns the offset after it,
// or npos when it does not fit.
std::size_t take_argument(std::string_view line, std::size_t at, Store& store) {
  if (!begin_argument(store)) {
    return std::string_view::npos;
  }
  bool quoted = false;
  while (at < line.size() && (quoted || !is_blank(line[at]))) {
    std::size_t backslashes = 0;
    while (at < line.size() && line[at] == '\\') {
      ++backslashes;
      ++at;
    }
    const bool before_quote = at < line.size() && line[at] == '"';
    const std::size_t literal = before_quote ? backslashes / 2 : backslashes;
    for (std::size_t i = 0; i < literal; ++i) {
      if (!put(store, '\\')) {
        return std::string_view::npos;
      }
    }
    if (!before_quote) {
      if (at < line.size() && (quoted || !is_blank(line[at])) && !put(store, line[at++])) {
        return std::string_view::npos;
      }
      continue;
    }
    ++at;
    if (backslashes % 2 == 1) {
      if (!put(store, '"')) {
        return std::string_view::npos;
      }
    } else if (quoted && at < line.size() && line[at] == '"') {
      // Two quotes within a quoted part are one literal quote, and the part goes on.
      if (!put(store, '"')) {
        return std::string_view::npos;
      }
      ++at;
    } else {
      quoted = !quoted;
    }
  }
  return put(store, '\0') ? at : std::string_view::npos;
}

}  // namespace

int split_command_line(std::string_view line, char* text, std::size_t text_size, const char** args,
                       std::size_t args_size) {
  Store store{text, text_size, args, args_size};
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && is_blank(line[at])) {
      ++at;
    }
    if (at == line.size()) {
      break;
    }
    at = store.count == 0 ? take_program_name(line, at, store) : take_argument(line, at, store);
    if (at == std::string_view::npos) {
      return -1;
    }
  }
  if (store.count >= args_size) {
    return -1;
  }
  args[store.count] = nullptr;
  return static_cast<int>(store.count);
}

}  // namespace zerudud::system_rules
