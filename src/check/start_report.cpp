// The start part of zerudud-check's report: the command line, on Linux the argument vector,
// and the program the system would find for it.
#include "check/report.hpp"
#include "platform/platform.hpp"
#include "text/slice.hpp"

#include <cstring>

namespace zerudud::check {

namespace {

platform::StartProbe probe;

char prefix_path[platform::kCommandLineBytes];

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

// The end of each unquoted part of `tool` that ends at a blank after its first word: the
// longer names a program path with blanks in it may have.
template <typename Each>
void each_longer_name(std::string_view tool, Each each) {
  const std::size_t first = tool.find(' ');
  if (tool.empty() || tool[0] == '"' || first == std::string_view::npos) {
    return;
  }
  for (std::size_t at = tool.find(' ', first + 1); at != std::string_view::npos;
       at = tool.find(' ', at + 1)) {
    if (each(at)) {
      return;
    }
  }
  each(tool.size());
}

// A program path with a blank that is not in double quotes. Windows tries the longer names in
// turn and may start one, but the tool then gets its path's later words as arguments of its
// own; Linux never tries them. Either way the line to write quotes the path.
void explain_unquoted_blank(State& state, const Plan& plan, const platform::StartProbe& probe) {
  const std::string_view tool = plan.tool_command;
  std::size_t named = 0;
  each_longer_name(tool, [&](std::size_t end) {
    const std::string_view name = text::slice(tool, 0, end);
    const std::string_view program = probe.program;
    const bool is_program =
        probe.starts && (same_ignoring_case(name, program) ||
                         (program.size() == name.size() + 4 &&
                          same_ignoring_case(name, text::slice(program, 0, name.size())) &&
                          same_ignoring_case(text::slice(program, name.size()), ".exe")));
    if (is_program) {
      named = end;
      return true;
    }
    if (!probe.starts && name.size() < sizeof prefix_path) {
      std::memcpy(prefix_path, name.data(), name.size());
      prefix_path[name.size()] = '\0';
      platform::File file;
      if (platform::open_for_reading(prefix_path, file) == 0) {
        platform::close(file);
        named = end;
        return true;
      }
    }
    return false;
  });
  if (named == 0) {
    return;
  }
  if (probe.starts) {
    say(state,
        "  hint: the program's path holds a blank and is not in double quotes: Windows found it "
        "by trying longer names, and the tool gets the rest of its path as arguments:");
    say_words(state, plan.start);
    say(state, "\n        write instead:\n");
  } else {
    say(state,
        "  hint: the program's path holds a blank and is not in double quotes, so zerudud takes "
        "its first word for the program (it runs no shell); write:\n");
  }
  say_quoted_line(state, plan.family, tool, named);
}

// A batch file runs under cmd.exe, which expands %NAME% in its arguments, the project path too.
void explain_batch_tool(State& state, std::string_view program, const char* project_path) {
  const std::string_view project(project_path);
  const std::string_view ending = text::slice(program, program.size() < 4 ? 0 : program.size() - 4);
  if ((same_ignoring_case(ending, ".cmd") || same_ignoring_case(ending, ".bat")) &&
      project.find('%') != std::string_view::npos) {
    say(state,
        "  hint: the tool is a batch file; cmd.exe expands %NAME% in its arguments, so the "
        "project path may reach it changed\n");
  }
}

}  // namespace

StartSeen explain_start(State& state, const Plan& plan) {
  StartSeen seen;
  say(state, "\nStart\n  command line: ");
  say_shown(state, plan.command_line);
  say(state, "\n");
  const platform::Start& start = plan.start;
  const std::string_view name = start.program;
  seen.program = name;
  // Linux hands the system the words themselves; Windows hands it the command line.
  if (start.command_line == nullptr && start.word_count > 0) {
    say(state, "  argument vector:");
    say_words(state, start);
    say(state, "\n");
  }
  // The system's own answer, asked without running the tool; where it would not be asked, the
  // files judged as it judges them.
  const bool answered = platform::probe_start(start, probe) == 0;
  seen.certain = answered;
  seen.found = probe.program[0] != '\0';
  seen.executable = probe.starts;
  if (probe.starts) {
    say(state,
        answered ? "  the system starts " : "  judged from the files, the system would start ");
    say_quoted(state, probe.program);
    say(state, "\n");
    explain_unquoted_blank(state, plan, probe);
    explain_batch_tool(state, probe.program, plan.project_path);
    seen.status = kStarted;
    return seen;
  }
  say(state, answered ? "  the system refuses to start it: "
                      : "  judged from the files, the system would refuse to start it: ");
  say(state, probe.reason);
  seen.reason = probe.reason;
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
  explain_unquoted_blank(state, plan, probe);
  return seen;
}

// ---------------------------------------------------------------------------------------------

}  // namespace zerudud::check
