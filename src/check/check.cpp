// zerudud-check: the launcher's own steps (find the settings file, read it, scan the project,
// plan) with a report in place of carrying the plan out. It starts nothing, and waits for no key
// but the one that closes a console of its own (check_main.cpp); with --open (Linux) it runs the
// launcher beside it and says why it did not start its tool. The parts of the report are in
// settings_report.cpp, project_report.cpp and start_report.cpp, its writer in report.cpp.
#include <cstring>

#include "check/check.hpp"
#include "check/notification.hpp"
#include "check/report.hpp"
#include "explain/summary.hpp"
#include "platform/platform.hpp"
#include "text/decimal.hpp"
#include "text/slice.hpp"

namespace zerudud::check {

namespace {

using platform::Stream;

constexpr int kUsageError = 64;
constexpr std::string_view kUsage =
    "usage: zerudud-check [--wait] [--settings FILE] [--] PROJECT\n"
    "       zerudud-check [--wait] [--settings FILE]\n"
    "       zerudud-check --open FILE\n"
    "       zerudud-check --help | --version\n";
// Windows opens projects from the desktop through zerududw.exe, so there is no --open.
constexpr std::string_view kWindowsUsage =
    "usage: zerudud-check [--wait] [--settings FILE] [--] PROJECT\n"
    "       zerudud-check [--wait] [--settings FILE]\n"
    "       zerudud-check --help | /? | --version\n";

std::string_view usage() {
  return platform::windows_conventions() ? kWindowsUsage : kUsage;
}

char command_line[platform::kCommandLineBytes];

// One line that says why a run did not start its tool, for a desktop notification.
char summary[2048];
char summary_settings_target[platform::kPathBytes];

// The summary of an outcome, in words.
void summarize(State& state, int status, const Plan& plan, const Facts& facts,
               const StartSeen& start) {
  Outcome outcome;
  outcome.status = status;
  outcome.start = start;
  outcome.notes = &state.notes;
  if (facts.settings_read && platform::link_target(facts.settings_path, summary_settings_target,
                                                   sizeof summary_settings_target) == 0) {
    outcome.settings_target = summary_settings_target;
  }
  state.summary_length = zerudud::summarize(facts, plan, outcome, summary, sizeof summary);
}

// The launcher's own argument 0 for a run of zerudud-check started as `argument0`: the same
// folder, and the file name without "-check", so that the settings lookup meets the path the
// launcher beside it would meet, limits included.
char launcher_argument0[platform::kPathBytes];

const char* launcher_argument0_of(const char* argument0) {
  const std::string_view given(argument0);
  constexpr std::string_view kSuffix = "-check";
  const std::size_t at = given.find(kSuffix, platform::directory_length(given));
  if (at == std::string_view::npos || given.size() >= sizeof launcher_argument0) {
    return argument0;
  }
  std::memcpy(launcher_argument0, given.data(), at);
  std::memcpy(launcher_argument0 + at, given.data() + at + kSuffix.size(),
              given.size() - at - kSuffix.size() + 1);
  return launcher_argument0;
}

// The effects that describe: what the launcher would print, that it would wait, and what the
// system says of the start.
struct Description {
  State* state;
  StartSeen start;
  bool reading_settings = false;  // a message now is a settings line's, shown under it
};

void describe_print(void* context, const Message& message) {
  const Description& description = *static_cast<const Description*>(context);
  State& state = *description.state;
  say(state, description.reading_settings ? "          " : "  ");
  say(state, message.stream == Stream::out ? "zerudud prints on standard output: "
                                           : "zerudud prints on standard error: ");
  say_message(state, message);
  say(state, "\n");
}

void describe_wait(void* context) {
  State& state = *static_cast<Description*>(context)->state;
  say(state, "  then it waits for a key on the terminal\n");
}

int describe_start(void* context, const Plan& plan) {
  Description& description = *static_cast<Description*>(context);
  description.start = explain_start(*description.state, plan);
  return description.start.status == kStarted ? 0 : -1;
}

struct Explained {
  const char* argument0;
  Description* description;
};

char settings_target[platform::kPathBytes];
char settings_place[kSettingsPathBytes];

void on_settings_found(void* context, const Facts& facts) {
  const Explained& explained = *static_cast<const Explained*>(context);
  State& state = *explained.description->state;
  explain_settings_found(state, facts, explained.argument0);
  explained.description->reading_settings = true;
  state.settings_ending = {true, facts.settings_read, facts.settings_path, facts.lookup};
}

// The report's last line, after the status: the settings file's full path, where a user who
// has read the report goes next. A link is followed to the file to edit.
void say_settings_ending(State& state, const char* launcher_argument0, const char* given_settings) {
  const SettingsEnding& ending = state.settings_ending;
  const char* path = ending.path;
  if (ending.read && platform::link_target(path, settings_target, sizeof settings_target) == 0) {
    path = settings_target;
  }
  if (!ending.looked) {
    // The project did not open, so the settings were not looked for: the file given, or where
    // the lookup starts.
    path = given_settings;
    if (path == nullptr &&
        find_settings_path(launcher_argument0, settings_place) != SettingsPlace::none) {
      path = settings_place;
    }
  } else if (path == nullptr && ending.lookup != nullptr) {
    path = ending.lookup->first[0] != '\0' ? ending.lookup->first
           : ending.lookup->looked_second  ? ending.lookup->second
                                           : nullptr;
  }
  if (path == nullptr || path[0] == '\0') {
    say(state, "settings file: none\n");
    return;
  }
  say(state, ending.read || !ending.looked ? "settings file: "
                                           : "settings file (missing or unreadable): ");
  say_full_path(state, path);
  say(state, "\n");
}

void on_line(void* context, const LineVerdict& verdict) {
  State& state = *static_cast<const Explained*>(context)->description->state;
  explain_settings_line(state, verdict);
  note_line(verdict, state.notes);
}

void on_tag(void* context, const TagSighting& sighting) {
  take_tag_sighting(*static_cast<const Explained*>(context)->description->state, sighting);
}

// The settings file alone, as the launcher would find and read it; returns whether it was read.
bool explain_settings_alone(State& state, const char* argument0, const char* given_settings) {
  Description description{&state, {}};
  const Effects effects = {describe_print, describe_wait, describe_start, &description};
  RunInput input;
  input.argument0 = launcher_argument0_of(argument0);
  input.settings_path = given_settings;
  Explained explained{input.argument0, &description};
  Facts facts;
  const bool read =
      gather_settings(input, facts, effects, {on_settings_found, on_line, nullptr, &explained});
  description.reading_settings = false;
  if (!read) {
    return false;
  }
  explain_settings_read(state, *facts.settings);
  return true;
}

// What the launcher would do with `project`, reported; returns the status it would end with.
int explain(State& state, const char* argument0, const char* given_settings, const char* project) {
  Description description{&state, {}};
  const Effects effects = {describe_print, describe_wait, describe_start, &description};
  RunInput input;
  input.argument0 = launcher_argument0_of(argument0);
  input.project_path = project;
  input.settings_path = given_settings;
  Explained explained{input.argument0, &description};
  const Facts facts =
      gather_facts(input, effects, {on_settings_found, on_line, on_tag, &explained});
  description.reading_settings = false;
  if (!facts.project_opened) {
    say(state, "Project: ");
    say_quoted(state, project);
    say(state, "\n  cannot be opened: ");
    say_open_failure(state, project);
    say(state, "\n  (zerudud reads no settings then)\n");
  }
  if (facts.settings_read) {
    explain_settings_read(state, *facts.settings);
    explain_project(state, project, facts.family, facts.tags_unreported, facts.project_streamed);
  }
  const Plan plan = plan_run(facts, command_line);
  // A plan that starts the tool and prints nothing has its say in the start part.
  if (plan.message_count > 0 || plan.waits_for_key || !plan.starts_tool) {
    say(state, "\nWhat zerudud does\n");
    if (plan.message_count == 0 && !plan.waits_for_key) {
      say(state, "  prints nothing\n");
    }
  }
  const int status = carry_out(plan, effects);
  say(state, "\n");
  if (!description.start.certain) {
    say(state,
        "(likely: the system refused to be asked, so the start was judged from the files "
        "alone)\n");
  }
  say(state, "status ");
  say(state, status);
  say(state, ": ");
  say(state, status_meaning(status));
  say(state, "\n");
  summarize(state, status, plan, facts, description.start);
  return status;
}

char launcher_path[platform::kPathBytes];
platform::ProgramLookup notifier;
char notify_program[platform::kPathSize];
// The summary as a notification's body, and that body as the argument of the route taken.
char told[sizeof summary + 256];
char notification_text[kBodyBytesPerByte * sizeof told];
char notifier_argument[2 * sizeof notification_text + 3];

// The launcher beside this program: argument 0's path when it names a folder (so that a run
// prefix can start it), else the running executable's, with "-check" taken out of the file
// name. Null when neither has it.
const char* find_launcher(const char* argument0) {
  const char* path = argument0;
  if (platform::directory_length(argument0) == 0) {
    if (platform::executable_path(launcher_path, sizeof launcher_path) != 0) {
      return nullptr;
    }
    path = launcher_path;
  }
  const char* const launcher = launcher_argument0_of(path);
  return launcher != path ? launcher : nullptr;
}

// Shows the summary: on standard error always, and as a desktop notification through
// notify-send when it is on the search path, else through gdbus. Which is there is looked up
// first, rather than told by a failed start, which a run under valgrind does not report.
void notify(const State& state) {
  const std::string_view pointer = explain_pointer();
  platform::write(Stream::err, "zerudud: ", std::string_view(summary, state.summary_length), "\n");
  platform::write(Stream::err, "zerudud: ", pointer, "\n");
  // The notification says what the box says on Windows: the sentence, then where to read more.
  std::memcpy(told, summary, state.summary_length);
  told[state.summary_length] = '\n';
  std::memcpy(told + state.summary_length + 1, pointer.data(), pointer.size());
  const std::string_view body = std::string_view(
      notification_text,
      notification_body(std::string_view(told, state.summary_length + 1 + pointer.size()),
                        notification_text, sizeof notification_text));
  platform::ProgramLookup& found = notifier;
  platform::find_program("notify-send", "notify-send", found);
  if (found.executable) {
    std::memcpy(notify_program, found.path, std::strlen(found.path) + 1);
    escape_backslashes(body, notifier_argument, sizeof notifier_argument);
    const char* const args[] = {"notify-send", "--app-name=zerudud", "zerudud", notifier_argument,
                                nullptr};
    platform::run_and_wait(notify_program, args);
    return;
  }
  platform::find_program("gdbus", "gdbus", found);
  if (!found.executable) {
    return;
  }
  std::memcpy(notify_program, found.path, std::strlen(found.path) + 1);
  gvariant_string(body, notifier_argument, sizeof notifier_argument);
  // The parameters follow "--": gdbus would take the last one, "-1", for an option.
  const char* const args[] = {"gdbus",
                              "call",
                              "--session",
                              "--dest",
                              "org.freedesktop.Notifications",
                              "--object-path",
                              "/org/freedesktop/Notifications",
                              "--method",
                              "org.freedesktop.Notifications.Notify",
                              "--",
                              "'zerudud'",
                              "0",
                              "''",
                              "'zerudud'",
                              notifier_argument,
                              "[]",
                              "{}",
                              "-1",
                              nullptr};
  platform::run_and_wait(notify_program, args);
}

platform::File project_file;

// Whether `path` opens as something other than a regular file: a pipe, a FIFO, a device.
bool streamed(const char* path) {
  if (platform::open_for_reading(path, project_file) != 0) {
    return false;
  }
  const bool regular = platform::is_regular_file(project_file);
  platform::close(project_file);
  return !regular;
}

// Opens `project` as a double-click does: runs the launcher beside this program, and when it
// does not start the tool, says why. Returns the launcher's status.
int open_project(State& state, const char* argument0, const char* project) {
  constexpr int kLauncherNotRun = 127;
  const char* const launcher = find_launcher(argument0);
  if (launcher == nullptr) {
    platform::write(Stream::err, "zerudud-check: cannot find zerudud beside it\n");
    return kLauncherNotRun;
  }
  const char* const args[] = {launcher, project, nullptr};
  const int status = platform::run_and_wait(launcher, args);
  if (status == platform::kNotRun) {
    platform::write(Stream::err, "zerudud-check: cannot run ", launcher, "\n");
    return kLauncherNotRun;
  }
  if (status == kStarted) {
    return status;
  }
  // A project that is no regular file gave its bytes to the launcher; read again, it would give
  // later ones or wait for them, so the summary names the status alone.
  if (streamed(project)) {
    state.summary_length = summarize_status(status, project, summary, sizeof summary);
    notify(state);
    return status;
  }
  state.muted = true;
  const int predicted = explain(state, launcher, nullptr, project);
  state.muted = false;
  if (predicted != status) {
    state.summary_length = summarize_status(status, project, summary, sizeof summary);
  }
  notify(state);
  return status;
}

}  // namespace

int run(int argc, char** argv, bool& wait, const Writer& out) {
  State state;
  state.out = out;
  wait = false;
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
      return open_project(state, argc > 0 ? argv[0] : "", argv[at + 1]);
    }
    if (argument == "--wait") {
      wait = true;
      continue;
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
    status = explain_settings_alone(state, argument0, given_settings) ? 0 : kSettingsUnreadable;
    say(state, "\nstatus ");
    say(state, status);
    say(state, status == 0 ? ": the settings file can be read\n" : ": ");
    if (status != 0) {
      say(state, status_meaning(status));
      say(state, "\n");
    }
  } else {
    if (at + 1 < argc) {
      say(state, "Only the first argument is the project: zerudud ignores the ");
      say(state, static_cast<long long>(argc - at - 1));
      say(state, " after it, beginning with ");
      say_quoted(state, argv[at + 1]);
      say(state, "; quote a path that holds blanks\n\n");
    }
    status = explain(state, argument0, given_settings, project);
  }
  say_settings_ending(state, launcher_argument0_of(argument0), given_settings);
  flush_report(state);
  return status;
}

}  // namespace zerudud::check
