// The start part of zerudud-check's report: the command line, on Linux the argument vector,
// and the program the system would find for it.
#include "check/report.hpp"
#include "platform/command_line.hpp"
#include "platform/platform.hpp"

namespace zerudud::check {

namespace {

platform::ArgumentVector arguments;
platform::ProgramLookup program;
platform::StartProbe probe;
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
  const std::string_view name = words > 0 ? program_words[0] : std::string_view();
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
  if (platform::probe_start(plan.command_line, plan.project_path, probe) == 0) {
    // The system's own answer, asked without running the tool.
    seen.found = probe.program[0] != '\0';
    seen.executable = probe.starts;
    if (probe.starts) {
      say("  the system starts ");
      say_quoted(probe.program);
      say("\n");
      seen.status = kStarted;
      return seen;
    }
    say("  the system refuses to start it: ");
    say(probe.reason);
    if (probe.program[0] != '\0') {
      say(" (the last file tried: ");
      say_quoted(probe.program);
      say(")");
    }
    say("\n");
    if (words <= 0) {
      say("  the command names no program\n");
    }
    return seen;
  }
  // The system would not be asked: judged from the files alone.
  seen.certain = false;
  if (words <= 0) {
    say("  the command names no program\n");
    return seen;
  }
  platform::find_program(name, tool, program);
  seen.found = program.found;
  seen.executable = program.found && program.regular && program.executable;
  say_lookup(name);
  seen.status = seen.executable ? kStarted : kToolNotStarted;
  return seen;
}

// ---------------------------------------------------------------------------------------------

}  // namespace zerudud::check
