// The words of a prepared start, the same on every platform: for posix.cpp and win32.cpp only.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.hpp"

namespace zerudud::platform {

/// Fills the words of `out` (Start::words): `tool_command` split by the Windows rules
/// (system_rules::split_command_line) into `text` and `words`, then `project_path` as its own
/// word, then a null. Leaves `out` without words or program when the command names no program or
/// its words do not fit: `words` has `slots` entries, two of them for the project path and the
/// null.
void set_start_words(std::string_view tool_command, const char* project_path, char* text,
                     std::size_t text_size, const char** words, std::size_t slots, Start& out);

}  // namespace zerudud::platform
