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
void say_words(const platform::Start& start) {
  for (int i = 0; i < start.word_count; ++i) {
    say(" [");
    say_shown(start.words[i]);
    say("]");
  }
}

// The line of the settings file that sets `family`'s command to `tool` with its first
// `length` bytes in double quotes.
void say_quoted_line(Family family, std::string_view tool, std::size_t length) {
  say("          ");
  say(kPathLinePrefix);
  say(family_entry(family).key);
  say(kSeparator);
  say("\"");
  say_shown(text::slice(tool, 0, length));
  say("\"");
  say_shown(text::slice(tool, length));
  say("\n");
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
void explain_unquoted_blank(const Plan& plan, const platform::StartProbe& probe) {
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
    say("  hint: the program's path holds a blank and is not in double quotes: Windows found it "
        "by trying longer names, and the tool gets the rest of its path as arguments:");
    say_words(plan.start);
    say("\n        write instead:\n");
  } else {
    say("  hint: the program's path holds a blank and is not in double quotes, so zerudud takes "
        "its first word for the program (it runs no shell); write:\n");
  }
  say_quoted_line(plan.family, tool, named);
}

// A batch file runs under cmd.exe, which expands %NAME% in its arguments, the project path too.
void explain_batch_tool(std::string_view program, const char* project_path) {
  const std::string_view project(project_path);
  const std::string_view ending = text::slice(program, program.size() < 4 ? 0 : program.size() - 4);
  if ((same_ignoring_case(ending, ".cmd") || same_ignoring_case(ending, ".bat")) &&
      project.find('%') != std::string_view::npos) {
    say("  hint: the tool is a batch file; cmd.exe expands %NAME% in its arguments, so the "
        "project path may reach it changed\n");
  }
}

}  // namespace

StartSeen explain_start(const Plan& plan) {
  StartSeen seen;
  say("\nStart\n  command line: ");
  say_shown(plan.command_line);
  say("\n");
  const platform::Start& start = plan.start;
  const std::string_view name = start.program;
  seen.program = name;
  // Linux hands the system the words themselves; Windows hands it the command line.
  if (start.command_line == nullptr && start.word_count > 0) {
    say("  argument vector:");
    say_words(start);
    say("\n");
  }
  // The system's own answer, asked without running the tool; where it would not be asked, the
  // files judged as it judges them.
  const bool answered = platform::probe_start(start, probe) == 0;
  seen.certain = answered;
  seen.found = probe.program[0] != '\0';
  seen.executable = probe.starts;
  if (probe.starts) {
    say(answered ? "  the system starts " : "  judged from the files, the system would start ");
    say_quoted(probe.program);
    say("\n");
    explain_unquoted_blank(plan, probe);
    explain_batch_tool(probe.program, plan.project_path);
    seen.status = kStarted;
    return seen;
  }
  say(answered ? "  the system refuses to start it: "
               : "  judged from the files, the system would refuse to start it: ");
  say(probe.reason);
  seen.reason = probe.reason;
  // A bare name that is nowhere: every folder of the search path was tried in vain.
  if (probe.not_found && name.find_first_of("/\\") == std::string_view::npos) {
    say(" (");
    say_quoted(name);
    say(" is in no folder of the search path)");
  } else if (probe.program[0] != '\0') {
    say(" (");
    say_quoted(probe.program);
    say(")");
  }
  say("\n");
  if (start.word_count <= 0) {
    say("  the command names no program\n");
  }
  if (probe.no_process) {
    say("  hint: no new process can be made now: the user's limit of processes (ulimit -u) or the "
        "system's memory is reached\n");
  }
  explain_unquoted_blank(plan, probe);
  return seen;
}

// ---------------------------------------------------------------------------------------------

}  // namespace zerudud::check
