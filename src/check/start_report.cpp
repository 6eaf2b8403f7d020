// The start part of zerudud-check's report: the command line, on Linux the argument vector,
// and the program the system would find for it.
#include "check/report.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "text/ascii_case.hpp"
#include "text/slice.hpp"

#include <cstring>

namespace zerudud::check {

namespace {

// The start's words, each in brackets.
void say_words(State& state, const platform::Start& start) {
  for (int i = 0; i < start.word_count; ++i) {
    say(state, " [");
    say_shown(state, start.words[i]);
    say(state, "]");
  }
}

// The line of the settings file that sets `family`'s command to `tool` with its first
// `length` bytes in double quotes.
void say_quoted_line(State& state, Family family, std::string_view tool, std::size_t length) {
  say(state, "          ");
  say(state, kPathLinePrefix);
  say(state, family_entry(family).key);
  say(state, kSeparator);
  say(state, "\"");
  say_shown(state, text::slice(tool, 0, length));
  say(state, "\"");
  say_shown(state, text::slice(tool, length));
  say(state, "\n");
}

// A program path with a blank that is not in double quotes, which Windows found by trying
// longer names: the tool gets the rest of its path as arguments of its own.
void explain_longer_name(State& state, const Plan& plan, std::size_t named) {
  say(state,
      "  hint: the program's path holds a blank and is not in double quotes: Windows found it "
      "by trying longer names, and the tool gets the rest of its path as arguments:");
  say_words(state, plan.start);
  say(state, "\n        write instead:\n");
  say_quoted_line(state, plan.family, plan.tool_command, named);
}

void put_said(void* context, std::string_view text) {
  say(*static_cast<State*>(context), text);
}

// The fix of a start that fails, or that takes another program than meant, in the words the
// desktop sentence uses too.
void explain_fix(State& state, const Plan& plan, const StartSeen& seen) {
  const StartFix fix = start_fix(plan.tool_command, seen, platform::windows_conventions());
  if (fix.slip == StartSlip::unquoted_blank && seen.status == kStarted) {
    explain_longer_name(state, plan, fix.quoted_length);
  } else if (fix.slip != StartSlip::none) {
    say(state, "  hint: ");
    say_start_fix(fix, plan.family, plan.tool_command, put_said, &state);
    say(state, "\n");
  }
  if (fix.names_project_too) {
    say(state, "  hint: ");
    say(state, kPercentOneFix);
    say(state, "\n");
  }
}

// A batch file runs under cmd.exe, which expands %NAME% in its arguments, the project path too.
void explain_batch_tool(State& state, std::string_view program, const char* project_path) {
  const std::string_view project(project_path);
  const std::string_view ending = text::slice(program, program.size() < 4 ? 0 : program.size() - 4);
  if ((text::same_ignoring_case(ending, ".cmd") || text::same_ignoring_case(ending, ".bat")) &&
      project.find('%') != std::string_view::npos) {
    say(state,
        "  hint: the tool is a batch file; cmd.exe expands %NAME% in its arguments, so the "
        "project path may reach it changed\n");
  }
}

}  // namespace

StartSeen explain_start(State& state, const Plan& plan) {
  say(state, "\nStart\n  command line: ");
  say_shown(state, plan.command_line);
  say(state, "\n");
  const platform::Start& start = plan.start;
  const std::string_view name = start.program;
  // Linux hands the system the words themselves; Windows hands it the command line.
  if (start.command_line == nullptr && start.word_count > 0) {
    say(state, "  argument vector:");
    say_words(state, start);
    say(state, "\n");
  }
  platform::StartProbe& probe = state.buffers.probe;
  const StartSeen seen = see_start(plan, probe);
  const bool answered = seen.certain;
  if (probe.starts) {
    say(state,
        answered ? "  the system starts " : "  judged from the files, the system would start ");
    say_quoted(state, probe.program);
    say(state, "\n");
    explain_fix(state, plan, seen);
    explain_batch_tool(state, probe.program, plan.project_path);
    return seen;
  }
  say(state, answered ? "  the system refuses to start it: "
                      : "  judged from the files, the system would refuse to start it: ");
  say(state, probe.reason);
  // A bare name that is nowhere: every folder of the search path was tried in vain.
  if (probe.not_found && name.find_first_of("/\\") == std::string_view::npos) {
    say(state, " (");
    say_quoted(state, name);
    say(state, " is in no folder of the search path)");
  } else if (probe.program[0] != '\0') {
    say(state, " (");
    say_quoted(state, probe.program);
    say(state, ")");
  }
  say(state, "\n");
  if (start.word_count <= 0) {
    say(state, "  the command names no program\n");
  }
  if (probe.no_process) {
    say(state,
        "  hint: no new process can be made now: the user's limit of processes (ulimit -u) or the "
        "system's memory is reached\n");
  }
  explain_fix(state, plan, seen);
  return seen;
}

// ---------------------------------------------------------------------------------------------

}  // namespace zerudud::check
