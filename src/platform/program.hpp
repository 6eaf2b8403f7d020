// Each executable's own code, and the entry point that runs it. The entry point belongs to the
// platform (entry_posix.cpp or entry_win32.cpp, linked into each executable): on Windows it
// takes the arguments from the wide command line and hands them on as UTF-8, since the
// runtime's ANSI arguments lose every character outside the ANSI code page or put a look-alike
// in its place; on Linux it hands them on as they came. src/main.cpp and src/check_main.cpp
// each define the program.
#pragma once

namespace zerudud::platform {

/// The executable's own code, run once by the entry point. Returns the exit status.
int program(int argc, char** argv);

}  // namespace zerudud::platform
