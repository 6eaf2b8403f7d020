/*
 * Turns a run's facts into a plan. plan_run walks its checks in a fixed order and stops at the
 * first that fails, recording that check's status and its messages through add. Only when every
 * check passes does it write the shown command line and mark the tool to start. status_meaning and
 * message_parts serve whoever reads a plan: the first names a status, the second splits a
 * message's format around its placeholder.
 */
#include <cstring>

#include "launcher/launcher.hpp"
#include "text/slice.hpp"

namespace zerudud {

namespace {

using platform::Stream;

// Appends one message. No branch of plan_run adds more than three, the size of Plan::messages.
void add(Plan& plan, Stream stream, std::string_view format, std::string_view text = {},
         long long number = 0) {
  plan.messages[plan.message_count++] = {stream, format, text, number};
}

}  // namespace

std::string_view status_meaning(int status) {
  for (const StatusEntry& entry : kStatuses) {
    if (entry.status == status) {
      return entry.meaning;
    }
  }
  return "unknown status";
}

std::string_view shown_command_line(std::string_view tool_command, std::string_view project_path,
                                    char (&buffer)[platform::kCommandLineBytes]) {
  // The tool, a blank and an opening quote, the path, then a closing quote: tool "ed" and path
  // "a.p" make 2+2+3+1 = 8 bytes, and the terminator needs a ninth, hence the >= below.
  const std::size_t bytes = tool_command.size() + 2 + project_path.size() + 1;
  if (bytes >= sizeof buffer) {
    buffer[0] = '\0';
    return {};
  }
  char* at = buffer;
  std::memcpy(at, tool_command.data(), tool_command.size());
  at += tool_command.size();
  *at++ = ' ';
  *at++ = '"';
  std::memcpy(at, project_path.data(), project_path.size());
  at += project_path.size();
  *at++ = '"';
  *at = '\0';
  return {buffer, bytes};
}

// The checks in their fixed order: argument, project file, settings file, tag, tool command,
// command line; the first that fails decides the outcome.
Plan plan_run(const Facts& facts, char (&command_line)[platform::kCommandLineBytes]) {
  Plan plan;
  plan.project_path = facts.project_path;
  if (!facts.project_argument) {
    add(plan, Stream::err, "No file specified...\n");
    plan.status = kNoProjectArgument;
    return plan;
  }
  if (!facts.project_opened) {
    add(plan, Stream::err, "Error opening file ''%s''\n", facts.project_path);
    plan.status = kProjectUnreadable;
    return plan;
  }
  if (!facts.settings_read) {
    add(plan, Stream::err, "INI File %s Not Found!\n", kSettingsFileName);
    add(plan, Stream::err, "Can't Read INI File.\n");
    add(plan, Stream::err, "PROBLEM READING .INI FILE, '%s'.\n", kSettingsFileName);
    plan.status = kSettingsUnreadable;
    return plan;
  }
  plan.family = facts.family;
  // A missing tag adds no message; the status alone reports it.
  if (facts.family == kNoFamily) {
    plan.status = kNoFamilyTag;
    return plan;
  }
  plan.tool_command = tool_command(*facts.settings, facts.family);
  if (plan.tool_command.empty()) {
    add(plan, Stream::out, "TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n");
    plan.waits_for_key = true;
    plan.status = kNoToolConfigured;
    return plan;
  }
  platform::prepare_start(plan.tool_command, facts.project_path, plan.start);
  plan.command_line_length = plan.start.length;
  // The length is measured on the prepared start, not on the shown line, which is written only
  // once this check passes.
  if (plan.command_line_length >= platform::kCommandLineSize) {
    add(plan, Stream::err, "Command line too long (%d characters), tool not started\n", {},
        static_cast<long long>(plan.command_line_length));
    plan.status = kToolNotStarted;
    return plan;
  }
  plan.command_line = shown_command_line(plan.tool_command, facts.project_path, command_line);
  plan.starts_tool = true;
  plan.status = kStarted;
  return plan;
}

void message_parts(const Message& message, char (&digits)[text::kDecimalSize],
                   std::string_view (&parts)[3]) {
  const std::string_view format = message.format;
  const std::size_t at = format.find('%');
  // A format with no '%', or with '%' as its last character, stays whole as plain text.
  if (at == std::string_view::npos || at + 1 >= format.size()) {
    parts[0] = format;
    parts[1] = parts[2] = {};
    return;
  }
  parts[0] = text::slice(format, 0, at);
  // Any letter after '%' other than 'd' takes the text: "Error opening file ''%s''\n" splits into
  // "Error opening file ''", the path, and "''\n".
  parts[1] = format[at + 1] == 'd' ? text::decimal(message.number, digits) : message.text;
  parts[2] = text::slice(format, at + 2);
}

}  // namespace zerudud
