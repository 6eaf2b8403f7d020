// Quoting one argument for a Windows command line, shared by the test tools that build one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace windows_quoting {

/// Appends `arg` in double quotes, so that the Windows rules give it back unchanged: each quote
/// escaped with a backslash, and each run of backslashes doubled where a quote follows it (an
/// escaped one, or the closing one).
inline void append_quoted(std::string& line, std::string_view arg) {
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    line += c;
    backslashes = 0;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

/// Appends the program name `name` so that CreateProcess finds it again: as it stands when it
/// is a plain word, else in double quotes, which hold it whole since no backslash rule applies
/// there. A name holding both a blank and a double quote cannot be written; none is ever split
/// out of a command line.
inline void append_program_name(std::string& line, std::string_view name) {
  if (!name.empty() && name.find_first_of(" \t") == std::string_view::npos) {
    line += name;
    return;
  }
  line += '"';
  line += name;
  line += '"';
}

}  // namespace windows_quoting
