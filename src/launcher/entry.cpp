#include "launcher/launcher.hpp"
#include "platform/platform.hpp"

namespace zerudud {

namespace {

using platform::Stream;

// The run's state. The project stays open while the settings are read, so each file has a
// reader of its own.
text::Reader project_reader;
text::Reader settings_reader;
Settings settings;
SettingsLookup settings_lookup;
char command_line[platform::kCommandLineBytes];

// The launcher reports overlong and faulty settings lines as it meets them, before any later
// outcome.
void print_line_message(void* /*context*/, const LineVerdict& verdict) {
  const std::string_view message = line_message(verdict.kind);
  if (!message.empty()) {
    platform::print(Stream::err, message, verdict.number);
  }
}

}  // namespace

int carry_out(const Plan& plan) {
  for (std::size_t i = 0; i < plan.message_count; ++i) {
    const Message& message = plan.messages[i];
    if (message.format.find("%d") != std::string_view::npos) {
      platform::print(message.stream, message.format, message.number);
    } else {
      platform::print(message.stream, message.format, message.text);
    }
  }
  if (plan.waits_for_key) {
    platform::wait_for_key();
  }
  if (plan.starts_tool) {
    return platform::start_process(plan.command_line, plan.project_path) == 0 ? kStarted
                                                                              : kToolNotStarted;
  }
  return plan.status;
}

Plan read_and_plan(int argc, char** argv, const SettingsLookup*& lookup) {
  lookup = &settings_lookup;
  Facts facts;
  facts.settings = &settings;
  facts.project_argument = argc >= 2;
  if (facts.project_argument) {
    facts.project_path = argv[1];
    facts.project_opened = text::open_file(project_reader, facts.project_path) == 0;
  }
  if (facts.project_opened) {
    facts.settings_read = open_settings(argv[0], settings_reader, settings_lookup) == 0;
    if (facts.settings_read) {
      read_settings(settings_reader, settings, {print_line_message, nullptr});
      text::close(settings_reader);
      facts.family = scan_for_family(project_reader).family;
    }
    text::close(project_reader);
  }
  return plan_run(facts, command_line);
}

}  // namespace zerudud
