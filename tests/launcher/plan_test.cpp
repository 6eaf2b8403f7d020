/*
 * Tests for plan_run and message_parts, which turn gathered Facts and a caller's command-line
 * buffer into a Plan without starting anything. A Plan carries a status, messages, whether to wait
 * for a key, and whether and how the tool is started. rendered flattens a plan's messages into one
 * string so that a case compares them as text. settings_with fills the two tool command slots that
 * the cases read. The tests cover the fixed order of checks, how the start is prepared, the
 * command line limit and placeholder formatting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/launcher.hpp"
#include "platform/inspect.hpp"

namespace zerudud {
namespace {

using platform::Stream;

// Joins every message as its stream prefix, then the three parts from message_parts. digits is
// scratch space that a number's part can point into, so it is declared in each iteration and used
// before the next one overwrites it.
std::string rendered(const Plan& plan) {
  std::string out;
  for (std::size_t i = 0; i < plan.message_count; ++i) {
    char digits[text::kDecimalSize];
    std::string_view parts[3];
    message_parts(plan.messages[i], digits, parts);
    out += (plan.messages[i].stream == Stream::out ? "out: " : "err: ") + std::string(parts[0]) +
           std::string(parts[1]) + std::string(parts[2]);
  }
  return out;
}

// The cases show the first slot serving kTolv and the second serving kMuk. strcpy does no length
// check, so each text must fit its slot.
Settings settings_with(const char* tolv, const char* muk) {
  Settings settings;
  std::strcpy(settings.tool_commands[0], tolv);
  std::strcpy(settings.tool_commands[1], muk);
  return settings;
}

// The checks in their fixed order, argument, project file, settings file, tag, tool command,
// command line: each run reports only the first that fails.
TEST(PlanRun, TheFirstFailedCheckDecides) {
  const Settings settings = settings_with("tolv --open", "");
  struct Case {
    const char* name;
    Facts facts;
    int status;
    const char* messages;
    bool waits_for_key;
    const char* command_line;  // null: nothing is started
  };
  // project_path is null only when no argument is given. settings always points at the same
  // Settings, so only the three flags and the family decide which check fails.
  const auto facts = [&](bool argument, bool opened, bool read, Family family) {
    Facts out;
    out.project_argument = argument;
    out.project_path = argument ? "a b.prj" : nullptr;
    out.project_opened = opened;
    out.settings_read = read;
    out.settings = &settings;
    out.family = family;
    return out;
  };
  const Case cases[] = {
      {"no argument", facts(false, false, false, kNoFamily), kNoProjectArgument,
       "err: No file specified...\n", false, nullptr},
      {"the project fails to open", facts(true, false, false, kTolv), kProjectUnreadable,
       "err: Error opening file ''a b.prj''\n", false, nullptr},
      {"the settings fail to open", facts(true, true, false, kTolv), kSettingsUnreadable,
       "err: INI File ZERUDUD.ini Not Found!\nerr: Can't Read INI File.\n"
       "err: PROBLEM READING .INI FILE, 'ZERUDUD.ini'.\n",
       false, nullptr},
      {"no tag", facts(true, true, true, kNoFamily), kNoFamilyTag, "", false, nullptr},
      {"no tool for the family", facts(true, true, true, kMuk), kNoToolConfigured,
       "out: TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n", true, nullptr},
      {"no tool for a family never set", facts(true, true, true, kPexo), kNoToolConfigured,
       "out: TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n", true, nullptr},
      {"the tool is started", facts(true, true, true, kTolv), kStarted, "", false,
       "tolv --open \"a b.prj\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // plan_run writes the command line into this buffer, as CommandLineLimit shows by inspecting
    // its bytes.
    char command_line[platform::kCommandLineBytes];
    const Plan plan = plan_run(c.facts, command_line);
    EXPECT_EQ(plan.status, c.status);
    EXPECT_EQ(rendered(plan), c.messages);
    EXPECT_EQ(plan.waits_for_key, c.waits_for_key);
    // A tool is started exactly when the case names a command line.
    EXPECT_EQ(plan.starts_tool, c.command_line != nullptr);
    if (c.command_line != nullptr) {
      EXPECT_EQ(plan.command_line, c.command_line);
    }
  }
}

// The start is prepared once, from the tool command as configured and the project path: the
// program's name by CreateProcess's rule, the tool command's words by the Windows rules with
// the project path as its own last word (on Linux the argument vector itself), and the length
// that the limit counts. Windows is handed the whole command line instead.
TEST(PlanRun, TheStartIsPreparedOnce) {
  struct Case {
    const char* tool;
    const char* project;
    const char* program;
    const char* words;  // each in brackets
  };
  const Case cases[] = {
      {"tolv --open", "a b.prj", "tolv", "[tolv] [--open] [a b.prj]"},
      {"\"C:\\My Tools\\tolv.exe\" -x \"a b\"", "p.prj", "C:\\My Tools\\tolv.exe",
       "[C:\\My Tools\\tolv.exe] [-x] [a b] [p.prj]"},
      {"My Tools/tool --x", "p.prj", "My", "[My] [Tools/tool] [--x] [p.prj]"},
      {"tool a\\\"b \"c", "p.prj", "tool", "[tool] [a\"b] [c] [p.prj]"},
      {"t", "sp ace \\\"q\\\".prj", "t", "[t] [sp ace \\\"q\\\".prj]"},
      {"   ", "p.prj", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const Settings settings = settings_with(c.tool, "");
    Facts facts;
    // Every check passes and the family is kTolv, so each case reaches the start and only the tool
    // text changes the result.
    facts.project_argument = facts.project_opened = facts.settings_read = true;
    facts.project_path = c.project;
    facts.settings = &settings;
    facts.family = kTolv;
    char command_line[platform::kCommandLineBytes];
    const Plan plan = plan_run(facts, command_line);
    // For example, "tolv --open" with "a b.prj" gives tolv --open "a b.prj", which is 11 + 1 + 1 +
    // 7 + 1 = 21 characters. That is the length the limit counts.
    const std::string shown = std::string(c.tool) + " \"" + c.project + "\"";
    EXPECT_EQ(plan.command_line, shown);
    EXPECT_EQ(plan.start.length, shown.size());
    EXPECT_EQ(plan.start.program, c.program);
    std::string words;
    for (int i = 0; i < plan.start.word_count; ++i) {
      words += std::string(i == 0 ? "[" : " [") + plan.start.words[i] + "]";
    }
    EXPECT_EQ(words, c.words);
    // An all-blank tool text yields no words at all. Otherwise the project path is the last word,
    // unsplit even with blanks and quotes in it, and a null follows it as in an argument vector.
    if (plan.start.word_count > 0) {
      EXPECT_EQ(plan.start.words[plan.start.word_count - 1], c.project);
      EXPECT_EQ(plan.start.words[plan.start.word_count], nullptr);
    }
    // A wide command line exists exactly under Windows conventions, and is null elsewhere.
    ASSERT_EQ(plan.start.command_line != nullptr, platform::windows_conventions());
    if (plan.start.command_line != nullptr) {
      EXPECT_EQ(std::wstring(plan.start.command_line), std::wstring(shown.begin(), shown.end()));
    }
  }
}

// The command line holds 511 characters: one of 512 is reported with its length and never
// started, and nothing is written into the buffer for it.
TEST(PlanRun, CommandLineLimit) {
  struct Case {
    std::size_t length;
    bool fits;
  };
  const Settings settings = settings_with("t", "");
  for (const Case& c : {Case{511, true}, Case{512, false}, Case{2000, false}}) {
    SCOPED_TRACE(c.length);
    // For example, 511 gives 507 'p's, so the line t "ppp…" is 1 + 1 + 507 + 2 = 511 characters.
    const std::string project(c.length - 4, 'p');  // "t", a blank, two quotes
    Facts facts;
    facts.project_argument = facts.project_opened = facts.settings_read = true;
    facts.project_path = project.c_str();
    facts.settings = &settings;
    facts.family = kTolv;
    char command_line[platform::kCommandLineBytes];
    // Filling the buffer with '#' lets the test see whether plan_run wrote to it at all.
    std::memset(command_line, '#', sizeof command_line);
    const Plan plan = plan_run(facts, command_line);
    // The length is reported even when it is too long, as the 2000 case shows.
    EXPECT_EQ(plan.command_line_length, c.length);
    EXPECT_EQ(plan.start.length, c.length);
    // When it fits, the two words are "t" and the project path. A line that is too long gets no
    // words.
    EXPECT_EQ(plan.start.word_count, c.fits ? 2 : 0);
    EXPECT_EQ(plan.starts_tool, c.fits);
    if (c.fits) {
      EXPECT_EQ(plan.status, kStarted);
      EXPECT_EQ(plan.command_line, "t \"" + project + "\"");
      // The terminator lands right after the last character, at index length.
      EXPECT_EQ(command_line[c.length], '\0');
    } else {
      EXPECT_EQ(plan.status, kToolNotStarted);
      EXPECT_EQ(rendered(plan), "err: Command line too long (" + std::to_string(c.length) +
                                    " characters), tool not started\n");
      EXPECT_EQ(command_line[0], '#');
    }
  }
}

// The one formatter of messages: the text before the placeholder, its value, the rest.
TEST(MessageParts, Placeholders) {
  struct Case {
    Message message;
    std::string want;
  };
  // %s takes the text field and %d the number field. The most negative 64-bit value must print in
  // full. A trailing '%' with no letter after it is kept as it is, and the value is ignored.
  const Case cases[] = {
      {{Stream::err, "No file specified...\n", {}, 0}, "No file specified...\n"},
      {{Stream::err, "Error opening file ''%s''\n", "a b.prj", 0},
       "Error opening file ''a b.prj''\n"},
      {{Stream::err, "bad line (#%d) in INI File\n", {}, 12}, "bad line (#12) in INI File\n"},
      {{Stream::err, "%d", {}, -9223372036854775807LL - 1}, "-9223372036854775808"},
      {{Stream::err, "ends in %", "x", 0}, "ends in %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    char digits[text::kDecimalSize];
    std::string_view parts[3];
    // The parts may point into digits, so digits must outlive their concatenation.
    message_parts(c.message, digits, parts);
    EXPECT_EQ(std::string(parts[0]) + std::string(parts[1]) + std::string(parts[2]), c.want);
  }
}

}  // namespace
}  // namespace zerudud
