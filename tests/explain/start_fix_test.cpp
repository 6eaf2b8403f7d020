#include "explain/start_fix.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zerudud {
namespace {

void append(void* context, std::string_view text) {
  static_cast<std::string*>(context)->append(text);
}

// What the system told of a start.
enum class Told { starts, missing, denied, folder, format_error };

StartSeen seen_as(Told told, std::string_view resolved) {
  StartSeen seen;
  seen.resolved = resolved;
  seen.status = told == Told::starts ? kStarted : kToolNotStarted;
  seen.missing = told == Told::missing;
  seen.denied = told == Told::denied || told == Told::folder;
  seen.folder = told == Told::folder;
  seen.format_error = told == Told::format_error;
  return seen;
}

// Each slip of a tool command with the fix that zerudud-check's hint and the desktop sentence
// both say, word for word (both render say_start_fix).
TEST(StartFix, NamesTheSlipAndTheLineToWrite) {
  struct Case {
    const char* name;
    bool windows;
    std::string_view command;
    Told told;
    std::string_view resolved;  // the file the system tried last
    StartSlip slip;
    const char* fix;
    std::string_view target = {};  // a shortcut's, as read from it
  };
  const Case cases[] = {
      {"a program path with a blank, not in quotes", true,
       "C:\\Program Files\\Pexo\\pexo.exe --open", Told::missing, "", StartSlip::unquoted_blank,
       "the program's path holds a blank and is not in double quotes, so the system takes its "
       "first word for the program; write: ZUD_OVOD_PEXO = \"C:\\Program Files\\Pexo\\pexo.exe\" "
       "--open"},
      {"the same on Linux", false, "/opt/my tools/pexo -x", Told::missing, "/opt/my",
       StartSlip::unquoted_blank,
       "the program's path holds a blank and is not in double quotes, so the system takes its "
       "first word for the program; write: ZUD_OVOD_PEXO = \"/opt/my tools/pexo\" -x"},
      {"an argument that is a path is no part of the program's", false, "tolv /x/y", Told::missing,
       "", StartSlip::not_found,
       "\"tolv\" is in no folder of the search path; write the program's full path"},
      {"a bare name found nowhere", true, "tolv-studio", Told::missing, "", StartSlip::not_found,
       "\"tolv-studio\" is in no folder of the search path; write the program's full path"},
      {"~, which no shell expands", false, "~/bin/tool", Told::missing, "~/bin/tool",
       StartSlip::shell_expansion,
       "zerudud runs no shell, so ~, $NAME and %NAME% are passed on as they stand; write the "
       "program's path in full"},
      {"$HOME", false, "$HOME/bin/tool -x", Told::missing, "$HOME/bin/tool",
       StartSlip::shell_expansion,
       "zerudud runs no shell, so ~, $NAME and %NAME% are passed on as they stand; write the "
       "program's path in full"},
      {"%ProgramFiles% in quotes", true, "\"%ProgramFiles%\\Pexo\\pexo.exe\" /x", Told::missing, "",
       StartSlip::shell_expansion,
       "zerudud runs no shell, so ~, $NAME and %NAME% are passed on as they stand; write the "
       "program's path in full"},
      {"a relative path", false, "tools/tolv", Told::missing, "tools/tolv",
       StartSlip::relative_path,
       "\"tools/tolv\" is a relative path, looked for from the folder that zerudud was started "
       "in; write the program's full path"},
      {"a folder", false, "/home/u/tools", Told::folder, "/home/u/tools", StartSlip::folder,
       "\"/home/u/tools\" is a folder, not a program; write the path of the program in it"},
      {"a script without the execute bit", false, "/home/u/run.sh", Told::denied, "/home/u/run.sh",
       StartSlip::not_runnable,
       "you may not run \"/home/u/run.sh\"; let yourself run it (chmod +x), or write its "
       "interpreter before it"},
      {"a script without \"#!\"", false, "/home/u/run", Told::format_error, "/home/u/run",
       StartSlip::no_interpreter_line,
       "\"/home/u/run\" is neither a program nor a script that begins with a \"#!\" line; make "
       "its first line one, such as #!/bin/sh, or write its interpreter before it"},
      {"a shortcut", true, "C:\\Users\\u\\Desktop\\Pexo.lnk", Told::format_error, "",
       StartSlip::shortcut,
       "\"C:\\Users\\u\\Desktop\\Pexo.lnk\" is a shortcut, not a program; write the path of the "
       "program it leads to"},
      {"a shortcut whose target it names", true, "C:\\Users\\u\\Desktop\\Pexo.lnk --open",
       Told::format_error, "C:\\Users\\u\\Desktop\\Pexo.lnk", StartSlip::shortcut,
       "\"C:\\Users\\u\\Desktop\\Pexo.lnk\" is a shortcut, not a program; write the path of the "
       "program it leads to, \"C:\\Program Files\\Pexo\\pexo.exe\"",
       "C:\\Program Files\\Pexo\\pexo.exe"},
      {"a quote never closed", true, "\"C:\\Pexo\\pexo.exe --open", Told::missing, "",
       StartSlip::unbalanced_quote,
       "the command opens a double quote that it never closes; close it right after the "
       "program's path"},
      {"a start as meant", false, "/usr/bin/tolv --file /x/y", Told::starts, "/usr/bin/tolv",
       StartSlip::none, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartSeen seen = seen_as(c.told, c.resolved);
    seen.shortcut_target = c.target;
    const StartFix fix = start_fix(c.command, seen, c.windows);
    EXPECT_EQ(fix.slip, c.slip);
    std::string said;
    say_start_fix(fix, kPexo, c.command, append, &said);
    EXPECT_EQ(said, c.fix);
  }
}

// "%1" is passed on as it stands, and the tool gets the project path besides, whether or not the
// start succeeds.
TEST(StartFix, ACommandThatNamesTheProjectItself) {
  for (const Told told : {Told::starts, Told::missing}) {
    EXPECT_TRUE(start_fix("pexo.exe %1", seen_as(told, ""), true).names_project_too);
  }
  EXPECT_FALSE(start_fix("pexo.exe %10", seen_as(Told::starts, ""), true).names_project_too);
}

}  // namespace
}  // namespace zerudud
