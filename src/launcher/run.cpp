// The run, in three steps: gather the facts, plan, carry the plan out. zerudud-check takes the
// same steps with effects that describe instead of print, wait and start.
#include <cstring>

#include "launcher/launcher.hpp"
#include "platform/platform.hpp"

namespace zerudud {

namespace {

using platform::Stream;

// The buffers of the launcher's run: zero-initialised static storage, which costs nothing at
// start.
RunBuffers run_buffers;

void print_message(void* /*context*/, const Message& message) {
  char digits[text::kDecimalSize];
  std::string_view parts[3];
  message_parts(message, digits, parts);
  platform::write(message.stream, parts[0], parts[1], parts[2]);
}

void wait_for_key(void* /*context*/) {
  platform::wait_for_key();
}

int start_tool(void* /*context*/, const Plan& plan) {
  return platform::start_process(plan.start);
}

// The effects of a real run.
constexpr Effects kSystemEffects = {print_message, wait_for_key, start_tool, nullptr};

// Overlong and faulty settings lines are reported as they are met, before any later outcome.
struct LineReport {
  const Effects* effects;
  const Observer* observer;
};

void report_line(void* context, const LineVerdict& verdict) {
  const LineReport& report = *static_cast<const LineReport*>(context);
  const std::string_view format = line_message(verdict.kind);
  if (report.observer->line != nullptr) {
    report.observer->line(report.observer->context, verdict);
  }
  if (!format.empty()) {
    report.effects->print(report.effects->context, {Stream::err, format, {}, verdict.number});
  }
}

// One of the files handed in, as gather_facts reads it when an observer wants the bytes read:
// each call goes to `handed_in`, and each read is told to the observer too, as `file`'s.
struct ObservedFile {
  const platform::Files* handed_in;
  const Observer* observer;
  InputFile file;
  platform::Files files;  // the calls above, with this value as their context
};

int open_observed(void* context, const char* path, platform::File& file) {
  const platform::Files& files = *static_cast<const ObservedFile*>(context)->handed_in;
  return files.open(files.context, path, file);
}

long read_observed(void* context, platform::File file, char* buffer, std::size_t size) {
  const ObservedFile& observed = *static_cast<const ObservedFile*>(context);
  const platform::Files& files = *observed.handed_in;
  const long got = files.read(files.context, file, buffer, size);
  if (got > 0) {
    observed.observer->read(observed.observer->context, observed.file,
                            std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  return got;
}

void close_observed(void* context, platform::File& file) {
  const platform::Files& files = *static_cast<const ObservedFile*>(context)->handed_in;
  files.close(files.context, file);
}

bool is_regular_observed(void* context, platform::File file) {
  const platform::Files& files = *static_cast<const ObservedFile*>(context)->handed_in;
  return files.is_regular(files.context, file);
}

// The files handed in as `file` is read through them: as they are, or observed in `observed`
// when the observer wants the bytes read.
const platform::Files& files_for(InputFile file, const RunInput& input, const Observer& observer,
                                 ObservedFile& observed) {
  if (observer.read == nullptr) {
    return input.files;
  }
  observed = {&input.files, &observer, file, {}};
  observed.files = {open_observed, read_observed, close_observed, is_regular_observed, &observed};
  return observed.files;
}

// Opens the settings file given, or the one the lookup finds beside argument 0; fills the
// facts' lookup and path. Returns 0 with the file open in buffers.settings_file.
int open_run_settings(const RunInput& input, RunBuffers& buffers, const platform::Files& files,
                      Facts& facts) {
  facts.lookup = &buffers.settings_lookup;
  if (input.settings_path != nullptr) {
    facts.lookup = nullptr;
    facts.settings_path = input.settings_path;
    return open_settings_file(input.settings_path, files, buffers.settings_file);
  }
  if (open_settings(input.argument0, input.user_settings_path, files, buffers.settings_file,
                    buffers.settings_lookup) != 0) {
    return -1;
  }
  facts.settings_path = opened_settings_path(buffers.settings_lookup);
  return 0;
}

}  // namespace

Facts gather_facts(const RunInput& input, RunBuffers& buffers, const Effects& effects,
                   const Observer& observer) {
  ObservedFile observed;
  const platform::Files& files = files_for(InputFile::project, input, observer, observed);
  platform::OpenFile& project_file = buffers.project_file;
  Facts facts;
  facts.project_argument = input.project_path != nullptr;
  if (facts.project_argument) {
    facts.project_path = input.project_path;
    project_file.files = &files;
    facts.project_opened = files.open(files.context, facts.project_path, project_file.file) == 0;
  }
  if (facts.project_opened) {
    text::open_source(buffers.project_reader, {platform::read_open_file, &project_file});
    if (gather_settings(input, buffers, facts, effects, observer)) {
      // Without a tag observer the scan stops as soon as the family is certain. With one it
      // reads a regular file on, which costs no wait; a stream's further bytes may never come,
      // or never end, so it stops where the launcher stops.
      const TagSink sink{observer.tag, observer.context};
      ScanReach reach = ScanReach::to_the_end;
      if (observer.tag != nullptr && !files.is_regular(files.context, project_file.file)) {
        facts.project_streamed = true;
        reach = ScanReach::as_the_launcher;
      }
      const ScanResult scan =
          scan_for_family(buffers.project_reader, observer.tag != nullptr ? &sink : nullptr,
                          ScanSearch::fastest, reach);
      facts.family = scan.family;
      facts.tags_unreported = scan.unreported_tags;
    }
    files.close(files.context, project_file.file);
  }
  return facts;
}

bool gather_settings(const RunInput& input, RunBuffers& buffers, Facts& facts,
                     const Effects& effects, const Observer& observer) {
  ObservedFile observed;
  const platform::Files& files = files_for(InputFile::settings, input, observer, observed);
  buffers.settings = Settings{};  // a process may gather the facts of more than one run
  facts.settings = &buffers.settings;
  facts.settings_read = open_run_settings(input, buffers, files, facts) == 0;
  if (observer.settings_found != nullptr) {
    observer.settings_found(observer.context, facts);
  }
  if (facts.settings_read) {
    LineReport report{&effects, &observer};
    read_settings(buffers.settings_file.reader, buffers.settings, {report_line, &report});
    close_settings_file(buffers.settings_file);
  }
  return facts.settings_read;
}

int carry_out(const Plan& plan, const Effects& effects) {
  for (std::size_t i = 0; i < plan.message_count; ++i) {
    effects.print(effects.context, plan.messages[i]);
  }
  if (plan.waits_for_key) {
    effects.wait_for_key(effects.context);
  }
  if (plan.starts_tool) {
    return effects.start(effects.context, plan) == 0 ? kStarted : kToolNotStarted;
  }
  return plan.status;
}

int run(int argc, char** argv) {
  RunInput input;
  input.argument0 = argc > 0 ? argv[0] : "";
  input.project_path = argc >= 2 ? argv[1] : nullptr;
  input.user_settings_path = find_user_settings_path(run_buffers.user_settings_path);
  const Facts facts = gather_facts(input, run_buffers, kSystemEffects,
                                   {nullptr, nullptr, nullptr, nullptr, nullptr});
  return carry_out(plan_run(facts, run_buffers.command_line), kSystemEffects);
}

}  // namespace zerudud
