// Splitting a Windows command line into arguments, for platforms that start programs from an
// argument vector but take their tool paths from settings written for Windows.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.hpp"

namespace zerudud::platform {

/// Splits `line` by the Windows rules. The first word is the program name, taken as
/// CreateProcess takes it: after a leading double quote it runs to the next double quote (no
/// backslash rule, and the arguments begin right after that quote), else to the first blank or
/// tab. The words after it follow the C runtime's rules: blanks and tabs separate them outside
/// double quotes; double quotes are removed, and within a quoted part two of them give one
/// literal quote and the part goes on; backslashes are literal except before a double quote,
/// where 2n backslashes give n and the quote counts as above, and 2n+1 give n and a literal
/// quote. The arguments are stored zero-terminated one after another in `text` (`text_size`
/// bytes) and pointed to from `args` (`args_size` entries), followed by a null entry. Returns
/// the number of arguments, or -1 when they do not fit.
int split_command_line(std::string_view line, char* text, std::size_t text_size, const char** args,
                       std::size_t args_size);

/// Fills the words of `out` (Start::words), the same on every platform: `tool_command` split by
/// split_command_line into `text` and `words`, then `project_path` as its own word, then a null.
/// Leaves `out` without words or program when the command names no program or its words do not
/// fit: `words` has `slots` entries, two of them for the project path and the null.
void set_start_words(std::string_view tool_command, const char* project_path, char* text,
                     std::size_t text_size, const char** words, std::size_t slots, Start& out);

}  // namespace zerudud::platform
