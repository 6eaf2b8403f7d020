// zerudud-check: the launcher's own steps (find the settings file, read it, scan the project,
// plan) with a report in place of carrying the plan out. It starts nothing, and waits for no key
// but the one that closes a console of its own (check_main.cpp); with --open (Linux) it runs the
// launcher beside it and says why it did not start its tool. The parts of the report are in
// settings_report.cpp, project_report.cpp and start_report.cpp, its writer in report.cpp.
#include <charconv>
#include <cstring>

#include "check/check.hpp"
#include "check/report.hpp"
#include "launcher/summary.hpp"
#include "platform/platform.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

using platform::Stream;

constexpr int kUsageError = 64;
constexpr std::string_view kUsage =
    "usage: zerudud-check [--settings FILE] [--] PROJECT\n"
    "       zerudud-check [--settings FILE]\n"
    "       zerudud-check --open FILE\n"
    "       zerudud-check --help | --version\n";
// Windows opens projects from the desktop through zerududw.exe, so there is no --open.
constexpr std::string_view kWindowsUsage =
    "usage: zerudud-check [--settings FILE] [--] PROJECT\n"
    "       zerudud-check [--settings FILE]\n"
    "       zerudud-check --help | /? | --version\n";

std::string_view usage() {
  return platform::windows_conventions() ? kWindowsUsage : kUsage;
}

char command_line[platform::kCommandLineBytes];

// One line that says why a run did not start its tool, for a desktop notification.
char summary[1024];
std::size_t summary_length = 0;

// Appends to the summary; a summary too long for its buffer ends in "...".
void note(std::string_view text) {
  constexpr std::size_t kRoom = sizeof summary - 4;
  for (const char c : text) {
    if (summary_length == kRoom) {
      std::memcpy(summary + kRoom, "...", 4);
      summary_length = kRoom + 3;
      return;
    }
    if (summary_length > kRoom) {
      return;
    }
    summary[summary_length++] = c;
  }
  summary[summary_length] = '\0';
}

void note(long long number) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  note(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// The file name of `path`, without its folder.
std::string_view file_name(std::string_view path) {
  return text::slice(path, platform::directory_length(path));
}

// The summary of an outcome, in words.
void summarize(int status, const Plan& plan, const char* project, const SettingsSeen& settings,
               const StartSeen& start) {
  SummaryFacts facts;
  facts.status = status;
  facts.plan = &plan;
  facts.project_path = project;
  facts.lookup = settings.lookup;
  facts.settings_path = settings.path;
  facts.start = {start.program, start.found, start.executable};
  summary_length = zerudud::summarize(facts, summary, sizeof summary);
}

// What the launcher would do with `project`, reported; returns the status it would end with.
int explain(const char* argument0, const char* given_settings, const char* project) {
  const SettingsSeen settings = explain_settings(argument0, given_settings);
  Facts facts;
  facts.settings = settings.settings;
  facts.settings_read = settings.read;
  facts.project_argument = true;
  facts.project_path = project;
  facts.project_opened = explain_project(project, facts.family);

  const Plan plan = plan_run(facts, command_line);
  if (plan.message_count > 0 || plan.waits_for_key) {
    say("\nzerudud prints\n");
    for (std::size_t i = 0; i < plan.message_count; ++i) {
      say(plan.messages[i].stream == Stream::out ? "  on standard output: "
                                                 : "  on standard error: ");
      say_message(plan.messages[i]);
      say("\n");
    }
    if (plan.waits_for_key) {
      say("  then it waits for a key on the terminal\n");
    }
  }
  StartSeen start;
  start.status = plan.status;
  if (plan.starts_tool) {
    start = explain_start(plan);
  }
  say("\n");
  if (!start.certain) {
    say("(likely: the order in which Windows searches for a program is not known for sure)\n");
  }
  say("status ");
  say(start.status);
  say(": ");
  say(status_meaning(start.status));
  say("\n");
  summarize(start.status, plan, project, settings, start);
  return start.status;
}

char launcher_path[platform::kPathSize];
platform::ProgramLookup notifier;
char notify_program[platform::kPathSize];
char quoted_summary[2 * sizeof summary + 3];

// The launcher beside this program, found as the settings file is: in argument 0's folder
// when it names one, else the running executable's; its own file name without "-check".
bool find_launcher(const char* argument0) {
  const std::string_view given(argument0);
  if (platform::directory_length(given) != 0 && given.size() < sizeof launcher_path) {
    std::memcpy(launcher_path, given.data(), given.size() + 1);
  } else if (platform::executable_path(launcher_path, sizeof launcher_path) != 0) {
    return false;
  }
  const std::string_view path(launcher_path);
  const std::size_t name = platform::directory_length(path);
  constexpr std::string_view kSuffix = "-check";
  const std::size_t at = path.find(kSuffix, name);
  if (at == std::string_view::npos) {
    return false;
  }
  std::memmove(launcher_path + at, launcher_path + at + kSuffix.size(),
               path.size() - at - kSuffix.size() + 1);
  return true;
}

// Shows the summary: on standard error always, and as a desktop notification through
// notify-send when it is on the search path, else through gdbus.
void notify() {
  platform::write(Stream::err, "zerudud: ", std::string_view(summary, summary_length), "\n");
  platform::ProgramLookup& found = notifier;
  platform::find_program("notify-send", "notify-send", found);
  if (found.executable) {
    std::memcpy(notify_program, found.path, std::strlen(found.path) + 1);
    const char* const args[] = {"notify-send", "--app-name=zerudud", "zerudud", summary, nullptr};
    platform::run_and_wait(notify_program, args);
    return;
  }
  platform::find_program("gdbus", "gdbus", found);
  if (!found.executable) {
    return;
  }
  std::memcpy(notify_program, found.path, std::strlen(found.path) + 1);
  // gdbus reads each argument as a GVariant text: a string in single quotes, with quotes and
  // backslashes escaped.
  std::size_t length = 0;
  quoted_summary[length++] = '\'';
  for (std::size_t i = 0; i < summary_length; ++i) {
    if (summary[i] == '\'' || summary[i] == '\\') {
      quoted_summary[length++] = '\\';
    }
    quoted_summary[length++] = summary[i];
  }
  quoted_summary[length++] = '\'';
  quoted_summary[length] = '\0';
  const char* const args[] = {"gdbus",
                              "call",
                              "--session",
                              "--dest",
                              "org.freedesktop.Notifications",
                              "--object-path",
                              "/org/freedesktop/Notifications",
                              "--method",
                              "org.freedesktop.Notifications.Notify",
                              "'zerudud'",
                              "0",
                              "''",
                              "'zerudud'",
                              quoted_summary,
                              "[]",
                              "{}",
                              "-1",
                              nullptr};
  platform::run_and_wait(notify_program, args);
}

// Opens `project` as a double-click does: runs the launcher beside this program, and when it
// does not start the tool, says why. Returns the launcher's status.
int open_project(const char* argument0, const char* project) {
  constexpr int kLauncherNotRun = 127;
  if (!find_launcher(argument0)) {
    platform::write(Stream::err, "zerudud-check: cannot find zerudud beside it\n");
    return kLauncherNotRun;
  }
  const char* const args[] = {launcher_path, project, nullptr};
  const int status = platform::run_and_wait(launcher_path, args);
  if (status == platform::kNotRun) {
    platform::write(Stream::err, "zerudud-check: cannot run ", launcher_path, "\n");
    return kLauncherNotRun;
  }
  if (status == kStarted) {
    return status;
  }
  set_muted(true);
  const int predicted = explain(launcher_path, nullptr, project);
  set_muted(false);
  if (predicted != status) {
    summary_length = 0;
    note("zerudud ended with status ");
    note(status);
    note(" for ");
    note(file_name(project));
    note(": ");
    note(status_meaning(status));
  }
  notify();
  return status;
}

}  // namespace

int run(int argc, char** argv) {
  const char* given_settings = nullptr;
  const char* project = nullptr;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (argument == "--") {
      ++at;
      break;
    }
    if (argument == "--help" || (argument == "/?" && platform::windows_conventions())) {
      platform::write(Stream::out, usage(),
                      "Explains what zerudud would do with PROJECT: where its settings file is and "
                      "what each line\nmeans, where the project's tag is, what would be started, "
                      "and the status. Starts nothing.\nExits with the status zerudud would "
                      "return.\n");
      return 0;
    }
    if (argument == "--version") {
      platform::write(Stream::out, "zerudud-check ", ZERUDUD_VERSION, "\n");
      return 0;
    }
    if (argument == "--open" && platform::windows_conventions()) {
      platform::write(Stream::err,
                      "zerudud-check: --open is for the Linux desktop; on Windows zerududw.exe "
                      "opens projects\n",
                      usage());
      return kUsageError;
    }
    if (argument == "--open") {
      if (at + 1 >= argc) {
        platform::write(Stream::err, "zerudud-check: --open needs a FILE\n", kUsage);
        return kUsageError;
      }
      return open_project(argc > 0 ? argv[0] : "", argv[at + 1]);
    }
    if (argument == "--settings") {
      if (at + 1 >= argc) {
        platform::write(Stream::err, "zerudud-check: --settings needs a FILE\n", usage());
        return kUsageError;
      }
      given_settings = argv[++at];
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      platform::write(Stream::err, "zerudud-check: unknown option ", argument, "\n");
      platform::write(Stream::err, usage());
      return kUsageError;
    }
    break;
  }
  // Like the launcher, the explainer ignores the arguments after the project.
  if (at < argc) {
    project = argv[at];
  }
  const char* const argument0 = argc > 0 ? argv[0] : "";
  int status = 0;
  if (project == nullptr) {
    status = explain_settings(argument0, given_settings).read ? 0 : kSettingsUnreadable;
    say("\nstatus ");
    say(status);
    say(status == 0 ? ": the settings file can be read\n" : ": ");
    if (status != 0) {
      say(status_meaning(status));
      say("\n");
    }
  } else {
    status = explain(argument0, given_settings, project);
  }
  flush_report();
  return status;
}

}  // namespace zerudud::check
