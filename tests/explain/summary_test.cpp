#include "explain/summary.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../common/family_lists.hpp"

namespace zerudud {
namespace {

// The sentence for a project without a tag, which names every family's tag.
const std::string kNoTagSentence =
    "The project p.prj names no tool: zerudud looks in its text for " +
    family_lists::listed(true, ", ", " or ") +
    ", written exactly so, and found none; add the one for its tool";

void keep_note(void* context, const LineVerdict& verdict) {
  note_line(verdict, *static_cast<SettingsNotes*>(context));
}

// The notes that a run keeps of `ini` as the launcher's reader reads it.
SettingsNotes notes_of(std::string_view ini) {
  const auto reader = std::make_unique<text::Reader>();
  const auto settings = std::make_unique<Settings>();
  SettingsNotes notes;
  text::open_memory(*reader, ini);
  read_settings(*reader, *settings, {keep_note, &notes});
  return notes;
}

std::string sentence_of(const Facts& facts, const Plan& plan, const Outcome& outcome) {
  char out[2048];
  const std::size_t length = summarize(facts, plan, outcome, out, sizeof out);
  EXPECT_EQ(std::strlen(out), length);
  return std::string(out, length);
}

// A start that fails, as the system tells it.
StartSeen refused(std::string_view program, bool found, bool executable, std::string_view reason) {
  StartSeen seen;
  seen.program = program;
  seen.found = found;
  seen.executable = executable;
  seen.reason = reason;
  return seen;
}

// The sentence of each outcome, as a desktop user reads it in place of a console: the cause,
// then what to do.
TEST(Summary, SaysWhyTheToolDidNotStartAndWhatToDo) {
  Plan started;
  started.starts_tool = true;
  started.family = kMuk;
  started.command_line = "muk.exe \"p.prj\"";
  Plan too_long;
  too_long.family = kTolv;
  too_long.command_line_length = 600;
  Plan pexo;
  pexo.family = kPexo;
  SettingsLookup twice;
  std::strcpy(twice.first, "/app/bin/ZERUDUD.ini");
  std::strcpy(twice.second, "/opt/z/ZERUDUD.ini");
  twice.looked_second = true;
  SettingsLookup once;
  std::strcpy(once.first, "/app/bin/ZERUDUD.ini");
  SettingsLookup none;
  constexpr const char* kOwn = "/home/u/.config/zerudud/ZERUDUD.ini";
  SettingsLookup own_too = once;
  own_too.user = kOwn;
  SettingsLookup own_refused = own_too;
  own_refused.user_unreadable = true;
  struct Case {
    const char* name;
    int status;
    const Plan* plan;
    const char* project;
    const SettingsLookup* lookup;
    const char* settings_path;
    StartSeen start;
    const char* want;
  };
  const Plan plain;
  const Case cases[] = {
      {"started: nothing to say", kStarted, &plain, "p.prj", nullptr, nullptr, {}, ""},
      {"no project",
       kNoProjectArgument,
       &plain,
       nullptr,
       nullptr,
       nullptr,
       {},
       "No project file was given: open a project file with zerudud, or drop one on it"},
      {"project unreadable, by its name alone",
       kProjectUnreadable,
       &plain,
       "a/b/p.prj",
       nullptr,
       nullptr,
       {},
       "The project file p.prj cannot be opened: check that it still exists and that you may "
       "read it"},
      {"settings looked for twice",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       &twice,
       nullptr,
       {},
       "No settings file was found: zerudud looked for /app/bin/ZERUDUD.ini and "
       "/opt/z/ZERUDUD.ini; create it in either folder, with a line for each of your tools"},
      {"settings looked for once",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       &once,
       nullptr,
       {},
       "No settings file was found: zerudud looked for /app/bin/ZERUDUD.ini; create it there, "
       "with a line for each of your tools"},
      {"settings looked for in the user's own place too: that is the one to make",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       &own_too,
       nullptr,
       {},
       "No settings file was found: zerudud looked for /home/u/.config/zerudud/ZERUDUD.ini, then "
       "/app/bin/ZERUDUD.ini; create /home/u/.config/zerudud/ZERUDUD.ini, with a line for each "
       "of your tools"},
      {"the user's own settings file does not open",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       &own_refused,
       nullptr,
       {},
       "Your own settings file /home/u/.config/zerudud/ZERUDUD.ini cannot be read, and zerudud "
       "reads no other while it is there: let yourself read it, or remove it"},
      {"settings: no folder",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       &none,
       nullptr,
       {},
       "No settings file was found: zerudud looked for ZERUDUD.ini but could not tell its own "
       "folder, where the file belongs; start zerudud by its full path"},
      {"settings given",
       kSettingsUnreadable,
       &plain,
       "p.prj",
       nullptr,
       nullptr,
       {},
       "No settings file was found: zerudud looked for the file given"},
      {"no tag", kNoFamilyTag, &plain, "p.prj", nullptr, nullptr, {}, kNoTagSentence.c_str()},
      {"no tool, no line for it",
       kNoToolConfigured,
       &pexo,
       "p.prj",
       &twice,
       "/opt/z/ZERUDUD.ini",
       {},
       "No tool is set for PEXO projects such as p.prj: add a line \"ZUD_OVOD_PEXO = \" followed "
       "by the tool's command to /opt/z/ZERUDUD.ini"},
      {"command line too long",
       kToolNotStarted,
       &too_long,
       "p.prj",
       nullptr,
       nullptr,
       {},
       "The command line for p.prj is too long: 600 characters, at most 511; move the project to "
       "a shorter folder, or shorten the tool's path"},
      {"program not found", kToolNotStarted, &started, "p.prj", nullptr, nullptr,
       refused("muk.exe", false, false, {}),
       "The MUK tool for p.prj did not start: muk.exe was not found; the command line was "
       "muk.exe \"p.prj\""},
      {"program not runnable", kToolNotStarted, &started, "p.prj", nullptr, nullptr,
       refused("muk.exe", true, false, {}),
       "The MUK tool for p.prj did not start: muk.exe cannot be run; the command line was "
       "muk.exe \"p.prj\""},
      {"program runnable, start failed", kToolNotStarted, &started, "p.prj", nullptr, nullptr,
       refused("muk.exe", true, true, {}),
       "The MUK tool for p.prj did not start: muk.exe could not be started; the command line was "
       "muk.exe \"p.prj\""},
      {"the system's own words", kToolNotStarted, &started, "p.prj", nullptr, nullptr,
       refused("muk", false, false, "Exec format error"),
       "The MUK tool for p.prj did not start: muk: Exec format error; the command line was "
       "muk.exe \"p.prj\""},
      {"no program",
       kToolNotStarted,
       &started,
       "p.prj",
       nullptr,
       nullptr,
       {},
       "The MUK tool for p.prj did not start: its command names no program; the command line "
       "was muk.exe \"p.prj\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Facts facts;
    facts.project_path = c.project;
    facts.lookup = c.lookup;
    facts.settings_read = c.settings_path != nullptr;
    facts.settings_path = c.settings_path;
    Outcome outcome;
    outcome.status = c.status;
    outcome.start = c.start;
    EXPECT_EQ(sentence_of(facts, *c.plan, outcome), c.want);
  }
}

// A settings file that is a link is not the file to edit: the sentence names the file that the
// caller found it leads to. Where the user may not change that one (a package's, in /etc), it
// says where the user's own copy goes; a sentence that names no settings file says nothing of it.
TEST(Summary, NamesTheSettingsFileToEdit) {
  struct Case {
    const char* name;
    int status;
    const char* own_settings;
    const char* want;
  };
  const Case cases[] = {
      {"a link", kNoToolConfigured, nullptr,
       "No tool is set for PEXO projects such as p.prj: add a line \"ZUD_OVOD_PEXO = \" followed "
       "by the tool's command to /etc/z/ZERUDUD.ini"},
      {"a link to a file the user may not change", kNoToolConfigured,
       "/home/u/.config/zerudud/ZERUDUD.ini",
       "No tool is set for PEXO projects such as p.prj: add a line \"ZUD_OVOD_PEXO = \" followed "
       "by the tool's command to /etc/z/ZERUDUD.ini; you may not change that file: copy it to "
       "/home/u/.config/zerudud/ZERUDUD.ini and edit the copy, which zerudud reads first"},
      {"a sentence without the settings file", kNoFamilyTag, "/home/u/.config/zerudud/ZERUDUD.ini",
       kNoTagSentence.c_str()},
  };
  Plan pexo;
  pexo.family = kPexo;
  Facts facts;
  facts.project_path = "p.prj";
  facts.settings_read = true;
  facts.settings_path = "/usr/lib/z/ZERUDUD.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome;
    outcome.status = c.status;
    outcome.settings_target = "/etc/z/ZERUDUD.ini";
    outcome.own_settings = c.own_settings;
    EXPECT_EQ(sentence_of(facts, pexo, outcome), c.want);
  }
}

// A family without a tool because of a line the user wrote for it: the sentence names that line,
// the file, and how to write it. Lines meant for other families, or that say nothing of one, do
// not count.
TEST(Summary, NamesTheLineThatKeepsTheFamilyFromItsTool) {
  const std::string long_line = "ZUD_OVOD_PEXO = " + std::string(300, 'x') + "\n";
  struct Case {
    const char* name;
    std::string ini;
    const char* want;
  };
  const Case cases[] = {
      {"blanks missing around '='", "ZUD_OVOD_PEXO=C:\\tools\\pexo.exe\n",
       "Line 1 of /opt/z/ZERUDUD.ini was passed over: write a blank on each side of '=', as in "
       "ZUD_OVOD_PEXO = C:\\tools\\pexo.exe"},
      {"a blank and a tab around '=', after other lines",
       "# tools\nZUD_OVOD_TOLV = t\nZUD_OVOD_PEXO \t=\tpexo --new\n",
       "Line 3 of /opt/z/ZERUDUD.ini was passed over: write a blank on each side of '=', as in "
       "ZUD_OVOD_PEXO = pexo --new"},
      {"no '=' at all", "ZUD_OVOD_PEXO pexo\n",
       "Line 1 of /opt/z/ZERUDUD.ini was passed over: write a blank, '=' and a blank between "
       "ZUD_OVOD_PEXO and the tool's command"},
      {"the key in other letter case", "ZUD_OVOD_Pexo = pexo\n",
       "Line 1 of /opt/z/ZERUDUD.ini was passed over: its key ZUD_OVOD_Pexo is not one zerudud "
       "knows; did you mean ZUD_OVOD_PEXO?"},
      {"a key with a letter too many", "# tools\nZUD_OVOD_TOLV = t\nZUD_OVOD_PEXXO = pexo\n",
       "Line 3 of /opt/z/ZERUDUD.ini was passed over: its key ZUD_OVOD_PEXXO is not one zerudud "
       "knows; did you mean ZUD_OVOD_PEXO?"},
      {"two letters swapped", "ZUD_OVOD_PEOX = pexo\n",
       "Line 1 of /opt/z/ZERUDUD.ini was passed over: its key ZUD_OVOD_PEOX is not one zerudud "
       "knows; did you mean ZUD_OVOD_PEXO?"},
      {"a key too far from any", "ZUD_OVOD_PXX = pexo\n",
       "No tool is set for PEXO projects such as p.prj: add a line \"ZUD_OVOD_PEXO = \" followed "
       "by the tool's command to /opt/z/ZERUDUD.ini"},
      {"blanks before the prefix", "  ZUD_OVOD_PEXO = pexo\n",
       "Line 1 of /opt/z/ZERUDUD.ini was passed over as a bad line: remove the blanks before "
       "ZUD_OVOD_"},
      {"the prefix in other letter case", "zud_ovod_PEXO = pexo\n",
       "Line 1 of /opt/z/ZERUDUD.ini was passed over as a bad line: write ZUD_OVOD_ in capitals"},
      {"too long", long_line,
       "Line 1 of /opt/z/ZERUDUD.ini was passed over as too long: it has 317 characters, and a "
       "line may have 255 with its line end; shorten the tool's path, or move the tool to a "
       "shorter folder"},
      {"too long for one read", "ZUD_OVOD_PEXO = " + std::string(600, 'x') + "\n",
       "Line 1 of /opt/z/ZERUDUD.ini was passed over as too long: it has at least 511 "
       "characters, and a line may have 255 with its line end; shorten the tool's path, or move "
       "the tool to a shorter folder"},
      {"an empty command", "ZUD_OVOD_PEXO = \n",
       "Line 1 of /opt/z/ZERUDUD.ini sets no tool for PEXO projects: write the tool's command "
       "after \"ZUD_OVOD_PEXO = \""},
      {"the slip, not the empty line before it",
       "ZUD_OVOD_PEXO = \nZUD_OVOD_PEXO=pexo\nZUD_OVOD_PEXO = \n",
       "Line 2 of /opt/z/ZERUDUD.ini was passed over: write a blank on each side of '=', as in "
       "ZUD_OVOD_PEXO = pexo"},
      {"the first slip of two", "ZUD_OVOD_PEXO=a\nZUD_OVOD_PEXO=b\n",
       "Line 1 of /opt/z/ZERUDUD.ini was passed over: write a blank on each side of '=', as in "
       "ZUD_OVOD_PEXO = a"},
      {"other families' slips and blank lines say nothing of this one",
       "ZUD_OVOD_TOLV=t\n\nZUD_OVOD_MUK m\nZUD_OVOD_ = x\n",
       "No tool is set for PEXO projects such as p.prj: add a line \"ZUD_OVOD_PEXO = \" followed "
       "by the tool's command to /opt/z/ZERUDUD.ini"},
  };
  Plan pexo;
  pexo.family = kPexo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsNotes notes = notes_of(c.ini);
    Facts facts;
    facts.project_path = "p.prj";
    facts.settings_read = true;
    facts.settings_path = "/opt/z/ZERUDUD.ini";
    Outcome outcome;
    outcome.status = kNoToolConfigured;
    outcome.notes = &notes;
    EXPECT_EQ(sentence_of(facts, pexo, outcome), c.want);
  }
}

// A file that is there and does not open: the sentence says why, and what to do about it.
TEST(Summary, SaysWhyAFileThatIsThereDidNotOpen) {
  using platform::OpenFailure;
  SettingsLookup lookup;
  std::strcpy(lookup.first, "/app/ZERUDUD.ini");
  lookup.first_place = SettingsPlace::argument0_folder;
  struct Case {
    const char* name;
    int status;
    OpenFailure failure;
    const char* want;
  };
  const Case cases[] = {
      {"a project that is a folder", kProjectUnreadable, OpenFailure::folder,
       "The project file p.prj is a folder, not a file: open the project file in it"},
      {"a project another program holds", kProjectUnreadable, OpenFailure::in_use,
       "The project file p.prj is open in another program that lets no one read it: close it "
       "there, then open it again"},
      {"a project the user may not read", kProjectUnreadable, OpenFailure::no_permission,
       "The project file p.prj may not be read by you: ask its owner for leave to read it"},
      {"a project that is gone", kProjectUnreadable, OpenFailure::missing,
       "The project file p.prj cannot be opened: check that it still exists and that you may "
       "read it"},
      {"settings the user may not read", kSettingsUnreadable, OpenFailure::no_permission,
       "The settings file /app/ZERUDUD.ini cannot be read: you may not read it; let everyone "
       "read it (chmod a+r), or ask its owner to"},
      {"settings that are a folder", kSettingsUnreadable, OpenFailure::folder,
       "The settings file /app/ZERUDUD.ini is a folder: remove it, and make ZERUDUD.ini a file "
       "with a line for each of your tools"},
      {"settings that are not there", kSettingsUnreadable, OpenFailure::missing,
       "No settings file was found: zerudud looked for /app/ZERUDUD.ini; create it there, with "
       "a line for each of your tools"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Facts facts;
    facts.project_argument = true;
    facts.project_path = "p.prj";
    facts.project_opened = c.status != kProjectUnreadable;
    facts.lookup = &lookup;
    Outcome outcome;
    outcome.status = c.status;
    if (c.status == kProjectUnreadable) {
      outcome.project_failure = c.failure;
    } else {
      outcome.failed_settings = lookup.first;
      outcome.settings_failure = c.failure;
    }
    EXPECT_EQ(sentence_of(facts, Plan(), outcome), c.want);
  }
}

// A settings file saved in a form that zerudud reads byte for byte: the sentence says the form
// and its fix, not the lines that read as nothing.
TEST(Summary, SaysTheSettingsFilesForm) {
  const SettingsNotes notes = notes_of(std::string("\0Z\0U\0D\0_\0\n", 11));
  Plan pexo;
  pexo.family = kPexo;
  Facts facts;
  facts.project_path = "p.prj";
  facts.settings_read = true;
  facts.settings_path = "/opt/z/ZERUDUD.ini";
  Outcome outcome;
  outcome.status = kNoToolConfigured;
  outcome.notes = &notes;
  outcome.settings_sign = text::Utf16Sign::big_no_mark;
  EXPECT_EQ(sentence_of(facts, pexo, outcome),
            "/opt/z/ZERUDUD.ini is saved as UTF-16 big-endian without a byte-order mark, which "
            "zerudud reads as bytes, so no line reads as written: save it as UTF-8");
  outcome.settings_sign = text::Utf16Sign::little_endian_mark;
  EXPECT_EQ(sentence_of(facts, pexo, outcome).rfind("No tool is set for PEXO", 0), 0u);
}

// A project without a tag that holds what a person may take for one: the sentence names the
// first look-alike at its line and the tag to write, or the form the project is saved in, as
// the report's guesses do.
TEST(Summary, NamesTheLookAlikeOfATag) {
  struct Case {
    const char* name;
    std::string project;
    const char* want;
  };
  const Case cases[] = {
      {"other letter case", "<proj>\n\n  <cpu>tolv\n<CPU>MUK\n",
       "The project p.prj names no tool: line 3 holds \"<cpu>tolv\", and tags match only in "
       "their exact letter case: write \"<cpu>TOLV\""},
      {"a blank after <cpu>", "<cpu> PEXO\n",
       "The project p.prj names no tool: line 1 holds \"<cpu> PEXO\", and a blank after "
       "\"<cpu>\" makes no tag: write \"<cpu>PEXO\""},
      {"saved as UTF-16", std::string("\xFF\xFE<\0c\0p\0u\0>\0M\0U\0K\0", 18),
       "The project p.prj is saved as UTF-16, whose zero bytes hide every tag: save it as "
       "UTF-8"},
      {"nothing like a tag", "<proj/>\n", kNoTagSentence.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto search = std::make_unique<LookAlikes>();
    look_for_look_alikes(*search, c.project);
    stop_looking(*search);
    Facts facts;
    facts.project_path = "p.prj";
    Outcome outcome;
    outcome.status = kNoFamilyTag;
    outcome.look_alikes = search.get();
    EXPECT_EQ(sentence_of(facts, Plan(), outcome), c.want);
  }
}

// A sentence longer than its buffer keeps what fits and ends in "...", zero-terminated.
TEST(Summary, CutsWhatDoesNotFit) {
  const Plan plan;
  Facts facts;
  facts.project_path = "a-very-long-name.prj";
  Outcome outcome;
  outcome.status = kProjectUnreadable;
  char out[20];
  const std::size_t length = summarize(facts, plan, outcome, out, sizeof out);
  EXPECT_EQ(std::string(out), "The project file...");
  EXPECT_EQ(length, 19u);
}

}  // namespace
}  // namespace zerudud
