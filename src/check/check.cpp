// zerudud-check: the launcher's own steps (find the settings file, read it, scan the project,
// plan) with a report in place of carrying the plan out. It starts nothing, and waits for no key
// but the one that closes a console of its own (check_main.cpp); with --open (Linux, open.cpp)
// it runs the launcher beside it and says why it did not start its tool. This file holds the
// options and the order of the report; its parts are in settings_report.cpp,
// project_report.cpp and start_report.cpp, its writer in report.cpp.
#include <cstring>

#include "check/check.hpp"
#include "check/open.hpp"
#include "check/report.hpp"
#include "explain/outcome.hpp"
#include "explain/summary.hpp"
#include "platform/association.hpp"
#include "platform/inspect.hpp"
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

// The buffers of the explanations that run makes, one at a time: zero-initialised static
// storage, which costs nothing at start.
Buffers buffers;

// The summary of an outcome, in words.
void summarize(State& state, int status, const Plan& plan, const Facts& facts,
               const StartSeen& start) {
  Buffers& b = state.buffers;
  Outcome outcome = outcome_of(status, start, facts, state.notes, state.settings_start,
                               state.look_alikes, b.summary_settings_target);
  outcome.own_settings = own_settings_to_make(facts);
  state.summary = {b.summary,
                   zerudud::summarize(facts, plan, outcome, b.summary, sizeof b.summary)};
}

}  // namespace

// The same folder, and the file name without "-check", so that the settings lookup meets the
// path the launcher beside it would meet, limits included.
const char* launcher_argument0_of(const char* argument0, char (&out)[platform::kPathBytes]) {
  const std::string_view given(argument0);
  constexpr std::string_view kSuffix = "-check";
  const std::size_t at = given.find(kSuffix, platform::directory_length(given));
  if (at == std::string_view::npos || given.size() >= sizeof out) {
    return argument0;
  }
  std::memcpy(out, given.data(), at);
  std::memcpy(out + at, given.data() + at + kSuffix.size(), given.size() - at - kSuffix.size() + 1);
  return out;
}

namespace {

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
  char(&settings_target)[platform::kPathBytes] = state.buffers.settings_target;
  if (ending.read && platform::link_target(path, settings_target, sizeof settings_target) == 0) {
    path = settings_target;
  }
  if (!ending.looked) {
    // The project did not open, so the settings were not looked for: the file given, or where
    // the lookup starts.
    path = given_settings;
    if (path == nullptr && find_settings_path(launcher_argument0, state.buffers.settings_place) !=
                               SettingsPlace::none) {
      path = state.buffers.settings_place;
    }
  } else if (path == nullptr && ending.lookup != nullptr) {
    path = failed_settings_path(*ending.lookup);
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

void on_read(void* context, InputFile file, std::string_view bytes) {
  State& state = *static_cast<const Explained*>(context)->description->state;
  if (file == InputFile::project) {
    take_project_bytes(state, bytes);
  } else {
    take_settings_bytes(state, bytes);
  }
}

// The settings file alone, as the launcher would find and read it; returns whether it was read.
bool explain_settings_alone(State& state, const char* argument0, const char* given_settings) {
  Description description{&state, {}};
  const Effects effects = {describe_print, describe_wait, describe_start, &description};
  RunInput input;
  input.argument0 = launcher_argument0_of(argument0, state.buffers.launcher_argument0);
  input.settings_path = given_settings;
  input.user_settings_path = find_user_settings_path(state.buffers.run.user_settings_path);
  Explained explained{input.argument0, &description};
  Facts facts;
  const bool read = gather_settings(input, state.buffers.run, facts, effects,
                                    {on_settings_found, on_line, nullptr, on_read, &explained});
  description.reading_settings = false;
  if (!read) {
    return false;
  }
  explain_settings_read(state, *facts.settings);
  return true;
}

}  // namespace

int explain(State& state, const char* argument0, const char* given_settings, const char* project,
            const platform::Files& files) {
  Description description{&state, {}};
  const Effects effects = {describe_print, describe_wait, describe_start, &description};
  RunInput input;
  input.argument0 = launcher_argument0_of(argument0, state.buffers.launcher_argument0);
  input.project_path = project;
  input.settings_path = given_settings;
  input.user_settings_path = find_user_settings_path(state.buffers.run.user_settings_path);
  input.files = files;
  Explained explained{input.argument0, &description};
  const Facts facts = gather_facts(input, state.buffers.run, effects,
                                   {on_settings_found, on_line, on_tag, on_read, &explained});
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
  if (facts.project_opened) {
    explain_double_click(state, project, facts.project_streamed);
  }
  const Plan plan = plan_run(facts, state.buffers.run.command_line);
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

namespace {

// What the arguments before the project ask for.
struct Options {
  const char* given_settings = nullptr;  // --settings FILE
  const char* open = nullptr;            // --open FILE
  int project_at = 0;                    // where the project argument is; argc when none
};

void write_help() {
  platform::write(Stream::out, usage(),
                  "Explains what zerudud would do with PROJECT: where its settings file is and "
                  "what each line\nmeans, where the project's tag is, what would be started, "
                  "and the status. Starts nothing.\nExits with the status zerudud would "
                  "return.\n");
}

void write_unknown_option(std::string_view argument) {
  platform::write(Stream::err, "zerudud-check: unknown option ", argument, "\n");
  // A project's name may begin with '-' too.
  platform::write(Stream::err, "zerudud-check: for a project of that name, write \"--\" first: ",
                  "zerudud-check -- ", argument);
  platform::write(Stream::err, "\n", usage());
}

// Reads the options, setting `wait` for --wait as it meets it. Returns false when they end the
// run (--help, --version, a usage error) with `status`.
bool read_options(int argc, char** argv, Options& options, bool& wait, int& status) {
  status = kUsageError;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (argument == "--") {
      ++at;
      break;
    }
    if (argument == "--help" || (argument == "/?" && platform::windows_conventions())) {
      write_help();
      status = 0;
      return false;
    }
    if (argument == "--version") {
      platform::write(Stream::out, "zerudud-check ", ZERUDUD_VERSION, "\n");
      status = 0;
      return false;
    }
    if (argument == "--open" && platform::windows_conventions()) {
      platform::write(Stream::err,
                      "zerudud-check: --open is for the Linux desktop; on Windows zerududw.exe "
                      "opens projects\n",
                      usage());
      return false;
    }
    if (argument == "--open") {
      if (at + 1 >= argc) {
        platform::write(Stream::err, "zerudud-check: --open needs a FILE\n", kUsage);
        return false;
      }
      options.open = argv[at + 1];
      return true;
    }
    if (argument == "--wait") {
      wait = true;
      continue;
    }
    if (argument == "--settings") {
      if (at + 1 >= argc) {
        platform::write(Stream::err, "zerudud-check: --settings needs a FILE\n", usage());
        return false;
      }
      options.given_settings = argv[++at];
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      write_unknown_option(argument);
      return false;
    }
    break;
  }
  options.project_at = at;
  return true;
}

// The report for the arguments from the project on; returns the status zerudud would return.
int explain_arguments(State& state, int argc, char** argv, const Options& options) {
  const int at = options.project_at;
  // Like the launcher, the explainer ignores the arguments after the project.
  const char* const project = at < argc ? argv[at] : nullptr;
  const char* const argument0 = argc > 0 ? argv[0] : "";
  int status = 0;
  if (project == nullptr) {
    status =
        explain_settings_alone(state, argument0, options.given_settings) ? 0 : kSettingsUnreadable;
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
    status = explain(state, argument0, options.given_settings, project);
  }
  say_settings_ending(state, launcher_argument0_of(argument0, state.buffers.launcher_argument0),
                      options.given_settings);
  flush_report(state);
  return status;
}

}  // namespace

int run(int argc, char** argv, bool& wait, const Writer& out) {
  State state{buffers};
  state.out = out;
  state.width = report_width(out.write != nullptr ? out.columns : platform::output_columns());
  wait = false;
  Options options;
  int status = 0;
  if (!read_options(argc, argv, options, wait, status)) {
    return status;
  }
  if (options.open != nullptr) {
    return open_project(state, argc > 0 ? argv[0] : "", options.open);
  }
  return explain_arguments(state, argc, argv, options);
}

}  // namespace zerudud::check
