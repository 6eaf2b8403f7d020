// The start part of zerudud-check's report: the command line, on Linux the argument vector,
// and the program the system would find for it.
#include "check/report.hpp"
#include "platform/command_line.hpp"
#include "platform/platform.hpp"

namespace zerudud::check {

namespace {

platform::ArgumentVector arguments;
platform::ProgramLookup program;
char program_name[platform::kCommandLineSize];
const char* program_words[platform::kCommandLineSize / 2 + 2];

void say_lookup(std::string_view name) {
  say("  program: ");
  say_quoted(name);
  if (!program.found) {
    say(name.find_first_of("/\\") != std::string_view::npos ? ": no such file\n"
                                                            : ": not found on the search path\n");
    return;
  }
  say(" is ");
  say(program.path);
  say(program.regular ? ", a regular file" : ", not a regular file");
  say(program.regular ? (program.executable ? ", executable\n" : ", not executable\n") : "\n");
}

}  // namespace

StartSeen explain_start(const Plan& plan) {
  StartSeen seen;
  say("\nStart\n  command line: ");
  say_shown(plan.command_line);
  say("\n");
  const std::string_view tool = plan.tool_command;
  // The program name by the rule both platforms follow: CreateProcess's.
  const int words =
      platform::split_command_line(tool, program_name, sizeof program_name, program_words,
                                   sizeof program_words / sizeof program_words[0]);
  if (words <= 0) {
    say("  the command names no program\n");
    return seen;
  }
  const std::string_view name = program_words[0];
  seen.program = name;
  if (platform::argument_vector(plan.command_line, plan.project_path, arguments) > 0) {
    say("  argument vector:");
    for (int i = 0; i < arguments.count; ++i) {
      say(" [");
      say_shown(arguments.args[i]);
      say("]");
    }
    say("\n");
  }
  platform::find_program(name, tool, program);
  seen.certain = program.certain;
  seen.found = program.found;
  seen.executable = program.found && program.regular && program.executable;
  const bool unquoted_with_blank =
      !program.certain && tool[0] != '"' && tool.find_first_of(" \t") != std::string_view::npos;
  say_lookup(name);
  if (program.found && program.regular && program.executable) {
    if (unquoted_with_blank) {
      say("  the program path is not in double quotes, so Windows takes its first word, ");
      say_quoted(name);
      say(", which names this program; if the program you meant holds a blank, quote it\n");
    }
    seen.status = kStarted;
    return seen;
  }
  if (unquoted_with_blank) {
    say("  the program path is not in double quotes and holds a blank: Windows then also tries "
        "longer names up to each later blank\n");
  }
  return seen;
}

// ---------------------------------------------------------------------------------------------

}  // namespace zerudud::check
