// How Windows splits a command line into arguments, for platforms that start programs from an
// argument vector but take their tool commands from settings written for Windows. A pure rule:
// no system call, so that it is tested and fuzzed on its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace zerudud::system_rules {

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

}  // namespace zerudud::system_rules
