// zerududw.exe, the launcher for the Windows desktop: the same run as zerudud.exe, built for the
// GUI subsystem so that Explorer opens no console for it. The launcher's messages are collected
// by its own effects instead of written; a run that does not start its tool ends in one message box
// that opens with the sentence that says why and what to change (explain/summary.hpp), then
// shows those messages, in their order, and ends with where the whole story is told. Its OK button
// stands for the key wait.
#include <cstring>

#include "explain/outcome.hpp"
#include "explain/summary.hpp"
#include "launcher/launcher.hpp"
#include "platform/desktop.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "platform/program.hpp"
#include "text/decimal.hpp"
#include "text/utf8.hpp"

namespace zerudud {

namespace {

// The messages, a line each. A settings file can give a message for every line, so the box
// keeps the first lines and the last, and counts the ones between; the run's own outcome
// messages come last.
constexpr std::size_t kHeadLines = 8;
constexpr std::size_t kTailLines = 4;
constexpr std::size_t kLineBytes = 512;
constexpr std::size_t kSummaryBytes = 2048;

// Every buffer and flag of the desktop launcher's run, in the one value that the run owns and
// hands to its effects and observers. All zero at the start, so that in static storage it takes
// no room in the program's file and no code sets it.
struct DesktopRun {
  RunBuffers buffers;  // the launcher's own
  // The messages collected: each slot's line, its length and whether it was cut; the lines
  // begun, and whether the last one goes on.
  char lines[kHeadLines + kTailLines][kLineBytes] = {};
  std::size_t line_lengths[kHeadLines + kTailLines] = {};
  bool line_cut[kHeadLines + kTailLines] = {};
  std::size_t line_count = 0;
  bool in_line = false;
  // What the observers keep for the sentence (besides the settings lines, below): the settings
  // file's first bytes as the run read them, which tell a form read byte for byte, and what a
  // person may have meant as a tag in the project's bytes as the run read them.
  FileStart settings_start;
  LookAlikes look_alikes;
  // The sentence: the system's answer on a failed start, the file that a settings file read is
  // a link to (the one to edit), and the sentence itself.
  platform::StartProbe probe;
  char settings_target[platform::kPathBytes] = {};
  char summary[kSummaryBytes] = {};
  // The box's text.
  char box[(kHeadLines + kTailLines + 1) * kLineBytes + kSummaryBytes + 256] = {};
  std::size_t box_length = 0;
};

DesktopRun desktop;

// The settings lines kept for the sentence. Apart from the run's value: a note begins whole (a
// byte that is not zero), so its static copy is stored in the program's file, and the whole
// value would be stored with it.
SettingsNotes desktop_notes;

std::size_t slot_of(std::size_t index) {
  return index < kHeadLines ? index : kHeadLines + (index - kHeadLines) % kTailLines;
}

// Takes the parts of every message; a line too long for its slot ends in "...", cut between
// two characters.
void collect_part(DesktopRun& run, std::string_view text) {
  constexpr std::size_t kRoom = kLineBytes - 3;
  for (const char c : text) {
    if (!run.in_line) {
      run.in_line = true;
      const std::size_t slot = slot_of(run.line_count++);
      run.line_lengths[slot] = 0;
      run.line_cut[slot] = false;
    }
    if (c == '\n') {
      run.in_line = false;
      continue;
    }
    const std::size_t slot = slot_of(run.line_count - 1);
    std::size_t& length = run.line_lengths[slot];
    if (run.line_cut[slot]) {
      continue;
    }
    if (length < kRoom) {
      run.lines[slot][length++] = c;
      continue;
    }
    length = text::utf8_complete_length({run.lines[slot], length});
    std::memcpy(run.lines[slot] + length, "...", 3);
    length += 3;
    run.line_cut[slot] = true;
  }
}

// The desktop launcher's effects: each message is collected, the key wait is the box's OK
// button, and the tool starts as from the console launcher. Their context is the DesktopRun.
void collect(void* context, const Message& message) {
  char digits[text::kDecimalSize];
  std::string_view parts[3];
  message_parts(message, digits, parts);
  for (const std::string_view part : parts) {
    collect_part(*static_cast<DesktopRun*>(context), part);
  }
}

void no_wait(void* /*context*/) {}

int start_tool(void* /*context*/, const Plan& plan) {
  return platform::start_process(plan.start);
}

void add(DesktopRun& run, std::string_view text) {
  const std::size_t room = sizeof run.box - 1 - run.box_length;
  const std::size_t count = text.size() < room ? text.size() : room;
  std::memcpy(run.box + run.box_length, text.data(), count);
  run.box_length += count;
}

void add_line(DesktopRun& run, std::size_t index) {
  const std::size_t slot = slot_of(index);
  add(run, {run.lines[slot], run.line_lengths[slot]});
  add(run, "\n");
}

// The observers, whose context is the DesktopRun too.
void on_line(void* /*context*/, const LineVerdict& verdict) {
  note_line(verdict, desktop_notes);
}

void on_read(void* context, InputFile file, std::string_view bytes) {
  DesktopRun& run = *static_cast<DesktopRun*>(context);
  if (file == InputFile::project) {
    look_for_look_alikes(run.look_alikes, bytes);
  } else {
    keep_start(run.settings_start, bytes);
  }
}

// The box: the sentence, the messages collected and, but without a project, where the whole
// story is told.
void fill_box(DesktopRun& run, int status, std::size_t summary_length) {
  add(run, {run.summary, summary_length});
  add(run, "\n\n");
  const std::size_t line_count = run.line_count;
  const std::size_t kept = line_count < kHeadLines + kTailLines ? line_count : kHeadLines;
  for (std::size_t i = 0; i < kept; ++i) {
    add_line(run, i);
  }
  if (line_count > kHeadLines + kTailLines) {
    char digits[text::kDecimalSize];
    add(run, "(");
    add(run, text::decimal(static_cast<long long>(line_count - kHeadLines - kTailLines), digits));
    add(run, " more lines)\n");
    for (std::size_t i = line_count - kTailLines; i < line_count; ++i) {
      add_line(run, i);
    }
  }
  // Without a project there is nothing to explain, nor to right-click: the box ends with its
  // last line, without the line end.
  if (status != kNoProjectArgument) {
    if (line_count > 0) {
      add(run, "\n");
    }
    add(run, explain_pointer());
  } else if (run.box_length > 0 && run.box[run.box_length - 1] == '\n') {
    --run.box_length;
  }
}

}  // namespace

}  // namespace zerudud

int zerudud::platform::program(int argc, char** argv) {
  DesktopRun& run = desktop;
  const Effects effects = {collect, no_wait, start_tool, &run};
  RunInput input;
  input.argument0 = argc > 0 ? argv[0] : "";
  input.project_path = argc >= 2 ? argv[1] : nullptr;
  input.user_settings_path = find_user_settings_path(run.buffers.user_settings_path);
  const Facts facts =
      gather_facts(input, run.buffers, effects, {nullptr, on_line, nullptr, on_read, &run});
  const Plan plan = plan_run(facts, run.buffers.command_line);
  const int status = carry_out(plan, effects);
  if (status == kStarted) {
    return status;
  }
  StartSeen start;
  if (status == kToolNotStarted && plan.starts_tool) {
    // Why the start failed, in the system's own words: it is asked again, in the way that runs
    // nothing of the tool's.
    start = see_start(plan, run.probe);
  }
  const Outcome outcome = outcome_of(status, start, facts, desktop_notes, run.settings_start,
                                     run.look_alikes, run.settings_target);
  fill_box(run, status, summarize(facts, plan, outcome, run.summary, sizeof run.summary));
  platform::show_failure({run.box, run.box_length}, status == kNoToolConfigured);
  return status;
}
