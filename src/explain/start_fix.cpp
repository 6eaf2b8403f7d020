#include "explain/start_fix.hpp"

#include <cstring>

#include "explain/families.hpp"
#include "system_rules/shell_link.hpp"
#include "text/ascii_case.hpp"
#include "text/slice.hpp"

namespace zerudud {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_separator(char c, bool windows) {
  return c == '/' || (windows && c == '\\');
}

bool is_name_start(char c) {
  return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The command's first word as the system splits it: up to the first blank, or within the
// double quotes that begin it.
std::string_view first_word(std::string_view command) {
  if (!command.empty() && command[0] == '"') {
    return text::slice(command, 1, command.find('"', 1) - 1);
  }
  std::size_t end = 0;
  while (end < command.size() && !is_blank(command[end])) {
    ++end;
  }
  return text::slice(command, 0, end);
}

// Whether `word` holds what a shell would expand: ~ at its start, $NAME or ${, %NAME%.
bool expands(std::string_view word) {
  for (std::size_t at = 0; at < word.size(); ++at) {
    const char c = word[at];
    const char next = at + 1 < word.size() ? word[at + 1] : '\0';
    if ((c == '~' && at == 0) || (c == '$' && (next == '{' || is_name_start(next))) ||
        (c == '%' && is_name_start(next) && word.find('%', at + 1) != word.npos)) {
      return true;
    }
  }
  return false;
}

bool is_absolute(std::string_view path, bool windows) {
  if (!windows) {
    return !path.empty() && path[0] == '/';
  }
  return (path.size() >= 3 && path[1] == ':' && is_separator(path[2], true)) ||
         (path.size() >= 2 && is_separator(path[0], true) && is_separator(path[1], true));
}

// Where the system took the command's first word for the program and found no such file: the
// part of the command that a program path with blanks would be, the words after the first that
// go on with a path (a separator within them, none at their start), so "C:\Program
// Files\Pexo\pexo.exe --open" gives "C:\Program Files\Pexo\pexo.exe". 0 when none goes on.
std::size_t guessed_blank_path(std::string_view command, bool windows) {
  std::size_t end = first_word(command).size();
  std::size_t guessed = 0;
  while (end < command.size() && command[end] == ' ') {
    std::size_t word = end;
    while (word < command.size() && command[word] == ' ') {
      ++word;
    }
    std::size_t word_end = word;
    bool separated = false;
    while (word_end < command.size() && !is_blank(command[word_end])) {
      separated = separated || is_separator(command[word_end], windows);
      ++word_end;
    }
    if (word == word_end || !separated || is_separator(command[word], windows) ||
        command[word] == '-') {
      break;
    }
    guessed = word_end;
    end = word_end;
  }
  return guessed;
}

struct Put {
  void (*put)(void* context, std::string_view text);
  void* context;
  void operator()(std::string_view text) const { put(context, text); }
};

void put_program(const Put& put, std::string_view program) {
  put("\"");
  put(program);
  put("\"");
}

// A shortcut, which is no program, and the program it leads to where the shortcut names one.
void say_shortcut(const Put& put, const StartFix& fix) {
  put_program(put, fix.program);
  put(" is a shortcut, not a program; write the path of the program it leads to");
  if (!fix.target.empty()) {
    put(", ");
    put_program(put, fix.target);
  }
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

char longer_name[platform::kCommandLineBytes];

// A program path with a blank that is not in double quotes: the name that the system took for
// the program (Windows tries the longer names in turn), or where the start failed, the longest
// name of a file that is there. 0 when none.
std::size_t blank_path_length(std::string_view tool, const platform::StartProbe& probe) {
  std::size_t named = 0;
  each_longer_name(tool, [&](std::size_t end) {
    const std::string_view name = text::slice(tool, 0, end);
    const std::string_view program = probe.program;
    if (probe.starts) {
      if (text::same_ignoring_case(name, program) ||
          (program.size() == name.size() + 4 &&
           text::same_ignoring_case(name, text::slice(program, 0, name.size())) &&
           text::same_ignoring_case(text::slice(program, name.size()), ".exe"))) {
        named = end;
        return true;
      }
      return false;
    }
    if (name.size() < sizeof longer_name) {
      std::memcpy(longer_name, name.data(), name.size());
      longer_name[name.size()] = '\0';
      platform::File file;
      if (platform::open_for_reading(longer_name, file) == 0) {
        platform::close(file);
        named = end;
        return true;
      }
    }
    return false;
  });
  return named;
}

char shortcut_head[system_rules::kShellLinkHeadSize];
char shortcut_target[platform::kPathBytes];

// The program that the shortcut at `path` leads to, from its first bytes (one read of a regular
// file: a pipe is never waited on); empty when it names none or cannot be read.
std::string_view read_shortcut_target(const char* path) {
  platform::File file;
  long got = 0;
  if (platform::open_for_reading(path, file) == 0) {
    got = platform::is_regular_file(file)
              ? platform::read(file, shortcut_head, sizeof shortcut_head)
              : 0;
    platform::close(file);
  }
  const std::string_view head(shortcut_head, got > 0 ? static_cast<std::size_t>(got) : 0);
  return {shortcut_target,
          system_rules::shell_link_target(head, shortcut_target, sizeof shortcut_target)};
}

}  // namespace

StartSeen see_start(const Plan& plan, platform::StartProbe& probe) {
  StartSeen seen;
  seen.program = plan.start.program;
  // The system's own answer; where it would not be asked, the files judged as it judges them.
  seen.certain = platform::probe_start(plan.start, probe) == 0;
  seen.found = probe.program[0] != '\0';
  seen.executable = probe.starts;
  seen.resolved = probe.program;
  seen.blank_path_length = blank_path_length(plan.tool_command, probe);
  if (probe.starts) {
    seen.status = kStarted;
    return seen;
  }
  seen.reason = probe.reason;
  seen.missing = probe.not_found;
  seen.denied = probe.denied;
  seen.format_error = probe.format_error;
  char reason[256];
  seen.folder =
      probe.program[0] != '\0' && platform::why_not_opened(probe.program, reason, sizeof reason) ==
                                      platform::OpenFailure::folder;
  // The file the system tried, or where it names none, the command's first word.
  const char* program = probe.program[0] != '\0'      ? probe.program
                        : plan.start.words != nullptr ? plan.start.words[0]
                                                      : nullptr;
  if (program != nullptr && text::ends_ignoring_case(program, ".lnk")) {
    seen.shortcut_target = read_shortcut_target(program);
  }
  return seen;
}

StartFix start_fix(std::string_view tool_command, const StartSeen& seen, bool windows) {
  StartFix fix;
  const std::string_view word = first_word(tool_command);
  fix.windows = windows;
  fix.program = !seen.resolved.empty() ? seen.resolved : word;
  for (std::size_t at = tool_command.find("%1"); at != std::string_view::npos;
       at = tool_command.find("%1", at + 1)) {
    const char next = at + 2 < tool_command.size() ? tool_command[at + 2] : '\0';
    fix.names_project_too = fix.names_project_too || next < '0' || next > '9';
  }
  const bool started = seen.status == kStarted;
  std::size_t quotes = 0;
  for (const char c : tool_command) {
    quotes += c == '"' ? 1 : 0;
  }
  const bool quoted = !tool_command.empty() && tool_command[0] == '"';
  if (quotes % 2 == 1) {
    fix.slip = StartSlip::unbalanced_quote;
  } else if (!quoted && seen.blank_path_length != 0) {
    fix.slip = StartSlip::unquoted_blank;
    fix.quoted_length = seen.blank_path_length;
  } else if (started) {
    // It starts as meant.
  } else if (!quoted && seen.missing && guessed_blank_path(tool_command, windows) != 0) {
    fix.slip = StartSlip::unquoted_blank;
    fix.quoted_length = guessed_blank_path(tool_command, windows);
  } else if (seen.missing && expands(word)) {
    fix.slip = StartSlip::shell_expansion;
    fix.program = word;
  } else if (seen.missing && word.find_first_of(windows ? "/\\" : "/") == std::string_view::npos) {
    fix.slip = StartSlip::not_found;
    fix.program = word;
  } else if (seen.missing && !is_absolute(word, windows)) {
    fix.slip = StartSlip::relative_path;
    fix.program = word;
  } else if (seen.folder) {
    fix.slip = StartSlip::folder;
  } else if (windows && text::ends_ignoring_case(fix.program, ".lnk")) {
    fix.slip = StartSlip::shortcut;
    fix.target = seen.shortcut_target;
  } else if (seen.format_error) {
    fix.slip = StartSlip::no_interpreter_line;
  } else if (seen.denied) {
    fix.slip = StartSlip::not_runnable;
  }
  return fix;
}

void say_start_fix(const StartFix& fix, Family family, std::string_view tool_command,
                   void (*put_text)(void* context, std::string_view text), void* context) {
  const Put put{put_text, context};
  switch (fix.slip) {
    case StartSlip::none:
      return;
    case StartSlip::unbalanced_quote:
      put("the command opens a double quote that it never closes; close it right after the "
          "program's path");
      return;
    case StartSlip::unquoted_blank:
      put("the program's path holds a blank and is not in double quotes, so the system takes "
          "its first word for the program; write: ");
      put(kPathLinePrefix);
      put(family_entry(family).key);
      put(kSeparator);
      put("\"");
      put(text::slice(tool_command, 0, fix.quoted_length));
      put("\"");
      put(text::slice(tool_command, fix.quoted_length));
      return;
    case StartSlip::shell_expansion:
      put("zerudud runs no shell, so ~, $NAME and %NAME% are passed on as they stand; write "
          "the program's path in full");
      return;
    case StartSlip::not_found:
      put_program(put, fix.program);
      put(" is in no folder of the search path; write the program's full path");
      return;
    case StartSlip::relative_path:
      put_program(put, fix.program);
      put(" is a relative path, looked for from the folder that zerudud was started in; write "
          "the program's full path");
      return;
    case StartSlip::folder:
      put_program(put, fix.program);
      put(" is a folder, not a program; write the path of the program in it");
      return;
    case StartSlip::shortcut:
      say_shortcut(put, fix);
      return;
    case StartSlip::no_interpreter_line:
      put_program(put, fix.program);
      if (fix.windows) {
        put(" is no program that Windows runs; write the path of a program, or of the program "
            "that opens it before it");
        return;
      }
      put(" is neither a program nor a script that begins with a \"#!\" line; make its first "
          "line one, such as #!/bin/sh, or write its interpreter before it");
      return;
    case StartSlip::not_runnable:
      put("you may not run ");
      put_program(put, fix.program);
      put(fix.windows ? "; write the path of a program that you may run"
                      : "; let yourself run it (chmod +x), or write its interpreter before it");
      return;
  }
}

}  // namespace zerudud
