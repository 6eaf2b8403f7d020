// zerududw.exe, the launcher for the Windows desktop: the same run as zerudud.exe, built for the
// GUI subsystem so that Explorer opens no console for it. The launcher's messages are collected
// instead of written; a run that does not start its tool ends in one message box with those
// messages, in their order, and the sentence that says why (launcher/summary.hpp). Its OK
// button stands for the key wait, which finds no console here and ends at once.
#include <charconv>
#include <cstring>

#include "launcher/launcher.hpp"
#include "launcher/summary.hpp"
#include "platform/command_line.hpp"
#include "platform/desktop.hpp"
#include "platform/program.hpp"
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

void collect(platform::Stream /*stream*/, std::string_view a, std::string_view b,
             std::string_view c) {
  collect_part(a);
  collect_part(b);
  collect_part(c);
}

char box[(kHeadLines + kTailLines + 1) * kLineBytes + 1024];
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

char summary[1024];
char program_text[platform::kCommandLineSize];
const char* program_words[platform::kCommandLineSize / 2 + 2];
platform::ProgramLookup program_lookup;

// What the system says of the program that the plan's command names, without running it.
FailedStart look_at_failed_start(const Plan& plan) {
  FailedStart start;
  if (platform::split_command_line(plan.tool_command, program_text, sizeof program_text,
                                   program_words,
                                   sizeof program_words / sizeof program_words[0]) <= 0) {
    return start;
  }
  start.program = program_words[0];
  platform::find_program(start.program, plan.tool_command, program_lookup);
  start.found = program_lookup.found;
  start.executable = program_lookup.found && program_lookup.regular && program_lookup.executable;
  return start;
}

}  // namespace

}  // namespace zerudud

int zerudud::platform::program(int argc, char** argv) {
  platform::divert_writes(collect);
  const SettingsLookup* looked = nullptr;
  const Plan plan = read_and_plan(argc, argv, looked);
  const int status = carry_out(plan);
  if (status == kStarted) {
    return status;
  }
  const SettingsLookup& lookup = *looked;
  SummaryFacts facts;
  facts.status = status;
  facts.plan = &plan;
  facts.project_path = argc >= 2 ? argv[1] : nullptr;
  facts.lookup = &lookup;
  if (lookup.opened != SettingsPlace::none) {
    facts.settings_path = settings_file_opened(lookup);
  }
  if (status == kToolNotStarted && plan.starts_tool) {
    facts.start = look_at_failed_start(plan);
  }
  const std::size_t summary_length = summarize(facts, summary, sizeof summary);

  const std::size_t kept = line_count < kHeadLines + kTailLines ? line_count : kHeadLines;
  for (std::size_t i = 0; i < kept; ++i) {
    add_line(i);
  }
  if (line_count > kHeadLines + kTailLines) {
    char digits[24];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, line_count - kHeadLines - kTailLines).ptr;
    add("(");
    add({digits, static_cast<std::size_t>(end - digits)});
    add(" more lines)\n");
    for (std::size_t i = line_count - kTailLines; i < line_count; ++i) {
      add_line(i);
    }
  }
  if (line_count > 0 && summary_length > 0) {
    add("\n");
  }
  add({summary, summary_length});
  platform::show_failure({box, box_length}, status == kNoToolConfigured);
  return status;
}
