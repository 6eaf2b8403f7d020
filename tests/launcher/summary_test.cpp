/*
 * Tests summarize, which turns a SummaryFacts (status, plan, project path, settings lookup,
 * settings path and failed start) into one sentence in the caller's buffer and returns the
 * sentence's length. The first test fills a fresh SummaryFacts from each row of a table and
 * compares the output with the row's sentence. The second test checks what happens when the
 * sentence is longer than the buffer.
 */
#include "launcher/summary.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zerudud {
namespace {

// The sentence of each outcome, as a desktop user reads it in place of a console.
TEST(Summary, SaysWhyTheToolDidNotStart) {
  // Sets starts_tool and family kMuk; the FailedStart rows use it, and their sentences name "the
  // MUK tool".
  Plan started;
  started.starts_tool = true;
  started.family = kMuk;
  // Only the family and a length of 600 are set; the expected sentence shows that the length is
  // compared with a limit of 511.
  Plan too_long;
  too_long.family = kTolv;
  too_long.command_line_length = 600;
  Plan pexo;
  pexo.family = kPexo;
  // With looked_second set, the sentence names both paths joined by "and"; `none` keeps its
  // defaults and gets the bare name "ZERUDUD.ini".
  SettingsLookup twice;
  std::strcpy(twice.first, "app/bin/ZERUDUD.ini");
  std::strcpy(twice.second, "/opt/z/ZERUDUD.ini");
  twice.looked_second = true;
  SettingsLookup none;
  // In the FailedStart rows, the first value is the program's name and the last is the system's
  // message. The two flags in between give "was not found", "cannot be run" or "could not be
  // started". A message replaces them, as in "muk: Exec format error". An empty start gives "its
  // command names no program".
  struct Case {
    const char* name;
    int status;
    const Plan* plan;
    const char* project;
    const SettingsLookup* lookup;
    const char* settings_path;
    FailedStart start;
    const char* want;
  };
  // A default plan, for the statuses whose sentence does not read the plan.
  const Plan plain;
  // The unreadable project is named by its last component only: "a/b/p.prj" gives "p.prj". A null
  // lookup gives "the file given".
  const Case cases[] = {
      {"started: nothing to say", kStarted, &plain, "p.prj", nullptr, nullptr, {}, ""},
      {"no project",
       kNoProjectArgument,
       &plain,
       nullptr,
       nullptr,
       nullptr,
       {},
       "no project file given: open a project file with zerudud, or drop one on it"},
      {"project unreadable, by its name alone",
       kProjectUnreadable,
       &plain,
       "a/b/p.prj",
       nullptr,
       nullptr,
       {},
       "cannot open p.prj"},
      {"settings looked for twice",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       &twice,
       nullptr,
       {},
       "no settings file: looked for app/bin/ZERUDUD.ini and /opt/z/ZERUDUD.ini"},
      {"settings: no folder",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       &none,
       nullptr,
       {},
       "no settings file: looked for ZERUDUD.ini"},
      {"settings given",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       nullptr,
       nullptr,
       {},
       "no settings file: looked for the file given"},
      {"no tag",
       kNoFamilyTag,
       &plain,
       "p.prj",
       nullptr,
       nullptr,
       {},
       "no family tag in p.prj: looked for <cpu>TOLV, <cpu>MUK and <cpu>PEXO"},
      {"no tool",
       kNoToolConfigured,
       &pexo,
       "p.prj",
       &twice,
       "/opt/z/ZERUDUD.ini",
       {},
       "no tool configured for PEXO projects such as p.prj in /opt/z/ZERUDUD.ini"},
      {"command line too long",
       kToolNotStarted,
       &too_long,
       "p.prj",
       nullptr,
       nullptr,
       {},
       "the command line for p.prj is too long: 600 characters, at most 511"},
      {"program not found",
       kToolNotStarted,
       &started,
       "p.prj",
       nullptr,
       nullptr,
       {"muk.exe", false, false, {}},
       "the MUK tool for p.prj did not start: muk.exe was not found"},
      {"program not runnable",
       kToolNotStarted,
       &started,
       "p.prj",
       nullptr,
       nullptr,
       {"muk.exe", true, false, {}},
       "the MUK tool for p.prj did not start: muk.exe cannot be run"},
      {"program runnable, start failed",
       kToolNotStarted,
       &started,
       "p.prj",
       nullptr,
       nullptr,
       {"muk.exe", true, true, {}},
       "the MUK tool for p.prj did not start: muk.exe could not be started"},
      {"the system's own words",
       kToolNotStarted,
       &started,
       "p.prj",
       nullptr,
       nullptr,
       {"muk", false, false, "Exec format error"},
       "the MUK tool for p.prj did not start: muk: Exec format error"},
      {"no program",
       kToolNotStarted,
       &started,
       "p.prj",
       nullptr,
       nullptr,
       {},
       "the MUK tool for p.prj did not start: its command names no program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SummaryFacts facts;
    facts.status = c.status;
    facts.plan = c.plan;
    facts.project_path = c.project;
    facts.lookup = c.lookup;
    facts.settings_path = c.settings_path;
    facts.start = c.start;
    // 1024 bytes is longer than every expected sentence, so no row is cut.
    char out[1024];
    const std::size_t length = summarize(facts, out, sizeof out);
    EXPECT_EQ(std::string(out, length), c.want);
    // A strlen equal to the returned length shows that the zero byte sits right after the text.
    EXPECT_EQ(std::strlen(out), length);
  }
}

// A sentence longer than its buffer keeps what fits and ends in "...", zero-terminated.
TEST(Summary, CutsWhatDoesNotFit) {
  const Plan plan;
  SummaryFacts facts;
  facts.status = kProjectUnreadable;
  facts.plan = &plan;
  facts.project_path = "a-very-long-name.prj";
  // 16 bytes hold 15 characters and the zero: "cannot open " is 12 of them and "..." the other 3.
  char out[16];
  const std::size_t length = summarize(facts, out, sizeof out);
  EXPECT_EQ(std::string(out), "cannot open ...");
  // The length returned is what was written, not the length of the whole sentence.
  EXPECT_EQ(length, 15u);
}

}  // namespace
}  // namespace zerudud
