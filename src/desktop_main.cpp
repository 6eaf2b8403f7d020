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
char lines[kHeadLines + kTailLines][kLineBytes];
std::size_t line_lengths[kHeadLines + kTailLines];
bool line_cut[kHeadLines + kTailLines];
std::size_t line_count = 0;  // lines begun
bool in_line = false;

std::size_t slot_of(std::size_t index) {
  return index < kHeadLines ? index : kHeadLines + (index - kHeadLines) % kTailLines;
}

// Takes the parts of every message; a line too long for its slot ends in "...", cut between
// two characters.
void collect_part(std::string_view text) {
  constexpr std::size_t kRoom = kLineBytes - 3;
  for (const char c : text) {
    if (!in_line) {
      in_line = true;
      const std::size_t slot = slot_of(line_count++);
      line_lengths[slot] = 0;
      line_cut[slot] = false;
    }
    if (c == '\n') {
      in_line = false;
      continue;
    }
    const std::size_t slot = slot_of(line_count - 1);
    std::size_t& length = line_lengths[slot];
    if (line_cut[slot]) {
      continue;
    }
    if (length < kRoom) {
      lines[slot][length++] = c;
      continue;
    }
    length = text::utf8_complete_length({lines[slot], length});
    std::memcpy(lines[slot] + length, "...", 3);
    length += 3;
    line_cut[slot] = true;
  }
}

// The desktop launcher's effects: each message is collected, the key wait is the box's OK
// button, and the tool starts as from the console launcher.
void collect(void* /*context*/, const Message& message) {
  char digits[text::kDecimalSize];
  std::string_view parts[3];
  message_parts(message, digits, parts);
  for (const std::string_view part : parts) {
    collect_part(part);
  }
}

void no_wait(void* /*context*/) {}

int start_tool(void* /*context*/, const Plan& plan) {
  return platform::start_process(plan.start);
}

constexpr Effects kDesktopEffects = {collect, no_wait, start_tool, nullptr};

char summary[2048];
char box[(kHeadLines + kTailLines + 1) * kLineBytes + sizeof summary + 256];
std::size_t box_length = 0;

void add(std::string_view text) {
  const std::size_t room = sizeof box - 1 - box_length;
  const std::size_t count = text.size() < room ? text.size() : room;
  std::memcpy(box + box_length, text.data(), count);
  box_length += count;
}

void add_line(std::size_t index) {
  const std::size_t slot = slot_of(index);
  add({lines[slot], line_lengths[slot]});
  add("\n");
}

RunBuffers run_buffers;
SettingsNotes notes;
// The file that a settings file read is a link to, the one to edit.
char settings_target[platform::kPathBytes];

void on_line(void* /*context*/, const LineVerdict& verdict) {
  note_line(verdict, notes);
}

// The settings file's first bytes as the run read them, which tell a form read byte for byte.
FileStart settings_start;

// What a person may have meant as a tag, looked for in the project's bytes as the run read them.
LookAlikes look_alikes;

void on_read(void* /*context*/, InputFile file, std::string_view bytes) {
  if (file == InputFile::project) {
    look_for_look_alikes(look_alikes, bytes);
  } else {
    keep_start(settings_start, bytes);
  }
}

platform::StartProbe probe;

}  // namespace

}  // namespace zerudud

int zerudud::platform::program(int argc, char** argv) {
  RunInput input;
  input.argument0 = argc > 0 ? argv[0] : "";
  input.project_path = argc >= 2 ? argv[1] : nullptr;
  input.user_settings_path = find_user_settings_path(run_buffers.user_settings_path);
  const Facts facts = gather_facts(input, run_buffers, kDesktopEffects,
                                   {nullptr, on_line, nullptr, on_read, nullptr});
  const Plan plan = plan_run(facts, run_buffers.command_line);
  const int status = carry_out(plan, kDesktopEffects);
  if (status == kStarted) {
    return status;
  }
  StartSeen start;
  if (status == kToolNotStarted && plan.starts_tool) {
    // Why the start failed, in the system's own words: it is asked again, in the way that runs
    // nothing of the tool's.
    start = see_start(plan, probe);
  }
  const Outcome outcome =
      outcome_of(status, start, facts, notes, settings_start, look_alikes, settings_target);
  const std::size_t summary_length = summarize(facts, plan, outcome, summary, sizeof summary);

  add({summary, summary_length});
  add("\n\n");
  const std::size_t kept = line_count < kHeadLines + kTailLines ? line_count : kHeadLines;
  for (std::size_t i = 0; i < kept; ++i) {
    add_line(i);
  }
  if (line_count > kHeadLines + kTailLines) {
    char digits[text::kDecimalSize];
    add("(");
    add(text::decimal(static_cast<long long>(line_count - kHeadLines - kTailLines), digits));
    add(" more lines)\n");
    for (std::size_t i = line_count - kTailLines; i < line_count; ++i) {
      add_line(i);
    }
  }
  // Without a project there is nothing to explain, nor to right-click: the box ends with its
  // last line, without the line end.
  if (status != kNoProjectArgument) {
    if (line_count > 0) {
      add("\n");
    }
    add(explain_pointer());
  } else if (box_length > 0 && box[box_length - 1] == '\n') {
    --box_length;
  }
  platform::show_failure({box, box_length}, status == kNoToolConfigured);
  return status;
}
