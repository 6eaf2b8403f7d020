#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "launcher/launcher.hpp"

namespace zerudud {
namespace {

using platform::File;
using platform::Stream;
using namespace std::literals;

// Files held in memory, found by their exact path. A file opens once at a time, so its index is
// its handle; a stream reads a byte at a time and is no regular file.
struct MemoryFile {
  const char* path = "";
  std::string text;
  bool stream = false;
  std::size_t read = 0;  // the bytes read since it opened
  bool open = false;
  bool refused = false;  // it is there, and does not open (no permission, a folder)
};

struct MemoryFiles {
  MemoryFile* files;
  std::size_t count;
  int opens = 0;  // every open that succeeded, so that a test sees each file closed again
  int closes = 0;
};

MemoryFile& file_of(void* context, File file) {
  return static_cast<MemoryFiles*>(context)->files[file.handle];
}

int open_memory(void* context, const char* path, File& file) {
  MemoryFiles& memory = *static_cast<MemoryFiles*>(context);
  for (std::size_t i = 0; i < memory.count; ++i) {
    if (std::strcmp(memory.files[i].path, path) == 0 && memory.files[i].refused) {
      return -1;
    }
    if (std::strcmp(memory.files[i].path, path) == 0 && !memory.files[i].open) {
      memory.files[i].open = true;
      memory.files[i].read = 0;
      ++memory.opens;
      file.handle = static_cast<std::intptr_t>(i);
      return 0;
    }
  }
  return platform::kNoSuchFile;
}

long read_memory(void* context, File file, char* buffer, std::size_t size) {
  MemoryFile& memory = file_of(context, file);
  const std::size_t left = memory.text.size() - memory.read;
  const std::size_t count = std::min(left, memory.stream ? std::size_t{1} : size);
  memory.text.copy(buffer, count, memory.read);
  memory.read += count;
  return static_cast<long>(count);
}

void close_memory(void* context, File& file) {
  if (file.handle >= 0) {
    file_of(context, file).open = false;
    ++static_cast<MemoryFiles*>(context)->closes;
    file.handle = -1;
  }
}

bool is_regular_memory(void* context, File file) {
  return !file_of(context, file).stream;
}

// What a run did, as the effects saw it.
struct Seen {
  std::string out;
  std::string err;
  bool waited = false;
  std::string words;  // the start's words, each in brackets; empty when nothing was started
};

void print_seen(void* context, const Message& message) {
  char digits[text::kDecimalSize];
  std::string_view parts[3];
  message_parts(message, digits, parts);
  Seen& seen = *static_cast<Seen*>(context);
  std::string& stream = message.stream == Stream::out ? seen.out : seen.err;
  for (const std::string_view part : parts) {
    stream += part;
  }
}

void wait_seen(void* context) {
  static_cast<Seen*>(context)->waited = true;
}

int start_seen(void* context, const Plan& plan) {
  std::string& words = static_cast<Seen*>(context)->words;
  for (int i = 0; i < plan.start.word_count; ++i) {
    words += std::string(i == 0 ? "[" : " [") + plan.start.words[i] + "]";
  }
  return 0;
}

constexpr const char* kLauncher = "/app/zerudud";
constexpr const char* kSettingsPath = "/app/ZERUDUD.ini";
constexpr const char* kProjectPath = "/work/a b.prj";

// The buffers of the runs the tests gather, in static storage as a program keeps them.
RunBuffers buffers;

// Whole runs on files in memory, from the project argument to the start: the launcher's order of
// checks, its messages, its statuses and what it hands the system, with no file on disk.
TEST(WholeRun, FromTheFilesToTheOutcome) {
  struct Case {
    const char* name;
    bool argument;              // the project argument is given
    std::string_view project;   // its text; null: no such file
    std::string_view settings;  // the settings file's text; null: none
    bool streamed;              // the project is a pipe that gives a byte a read
    int status;
    const char* err;
    const char* out;
    bool waits;
    const char* words;
  };
  const Case cases[] = {
      {"no argument", false, "<cpu>TOLV", "ZUD_OVOD_TOLV = t\n", false, kNoProjectArgument,
       "No file specified...\n", "", false, ""},
      {"the project fails to open, and no settings are read",
       true,
       {},
       "bad\n",
       false,
       kProjectUnreadable,
       "Error opening file ''/work/a b.prj''\n",
       "",
       false,
       ""},
      {"no settings file",
       true,
       "<cpu>TOLV",
       {},
       false,
       kSettingsUnreadable,
       "INI File ZERUDUD.ini Not Found!\nCan't Read INI File.\n"
       "PROBLEM READING .INI FILE, 'ZERUDUD.ini'.\n",
       "",
       false,
       ""},
      {"the settings' faults are told before the tag decides", true, "no tag here\n",
       "bad\r\nZUD_OVOD_TOLV = t\n", false, kNoFamilyTag, "bad line (#1) in INI File\n", "", false,
       ""},
      {"a later line replaces an earlier one", true, "x <cpu>PEXO <cpu>MUK\r\n",
       "ZUD_OVOD_MUK = old\nZUD_OVOD_MUK = \"m k\" -x\n", false, kStarted, "", "", false,
       "[m k] [-x] [/work/a b.prj]"},
      {"a zero byte hides the rest of its piece", true, "a\0<cpu>TOLV\n<cpu>MUK\n"sv,
       "ZUD_OVOD_TOLV = t\nZUD_OVOD_MUK = m\n", false, kStarted, "", "", false,
       "[m] [/work/a b.prj]"},
      {"a pipe is decided at its first line feed", true, "<cpu>MUK\n<cpu>TOLV",
       "ZUD_OVOD_MUK = m\n", true, kStarted, "", "", false, "[m] [/work/a b.prj]"},
      {"settings saved as UTF-16 with a mark read as UTF-8", true, "<cpu>TOLV",
       "\xFF\xFEZ\0U\0D\0_\0O\0V\0O\0D\0_\0T\0O\0L\0V\0 \0=\0 \0t\0\n\0"sv, false, kStarted, "", "",
       false, "[t] [/work/a b.prj]"},
      {"no tool for the family, though an earlier run had one", true, "x <cpu>MUK\n",
       "ZUD_OVOD_TOLV = t\n", false, kNoToolConfigured, "",
       "TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile files[2];
    std::size_t count = 0;
    if (c.project.data() != nullptr) {
      files[count++] = {kProjectPath, std::string(c.project), c.streamed};
    }
    if (c.settings.data() != nullptr) {
      files[count++] = {kSettingsPath, std::string(c.settings)};
    }
    MemoryFiles memory{files, count};
    RunInput input;
    input.argument0 = kLauncher;
    input.project_path = c.argument ? kProjectPath : nullptr;
    input.files = {open_memory, read_memory, close_memory, is_regular_memory, &memory};
    Seen seen;
    const Effects effects = {print_seen, wait_seen, start_seen, &seen};
    const Facts facts =
        gather_facts(input, buffers, effects, {nullptr, nullptr, nullptr, nullptr, nullptr});
    EXPECT_EQ(carry_out(plan_run(facts, buffers.command_line), effects), c.status);
    EXPECT_EQ(seen.err, c.err);
    EXPECT_EQ(seen.out, c.out);
    EXPECT_EQ(seen.waited, c.waits);
    EXPECT_EQ(seen.words, c.words);
    EXPECT_EQ(memory.closes, memory.opens);
    if (c.streamed) {
      EXPECT_EQ(files[0].read, std::string_view("<cpu>MUK\n").size());
    }
  }
}

// The user's own settings file comes before the one beside the launcher: read where it is there,
// passed over where it is not, and where it is there but does not open the run ends as without
// settings, never quietly on the other file.
TEST(WholeRun, TheUsersOwnSettingsComeFirst) {
  constexpr const char* kUserPath = "/home/u/.config/zerudud/ZERUDUD.ini";
  constexpr const char* kNoSettings =
      "INI File ZERUDUD.ini Not Found!\nCan't Read INI File.\n"
      "PROBLEM READING .INI FILE, 'ZERUDUD.ini'.\n";
  struct Case {
    const char* name;
    std::string_view user;  // the user's file's text; null: none
    bool user_refused;
    std::string_view beside;  // the file beside the launcher; null: none
    int status;
    const char* err;
    const char* words;
    const char* read_from;  // the settings file the facts name; null: none
  };
  const Case cases[] = {
      {"the user's file wins", "ZUD_OVOD_TOLV = mine\n", false, "ZUD_OVOD_TOLV = theirs\n",
       kStarted, "", "[mine] [/work/a b.prj]", kUserPath},
      {"without it, the file beside the launcher",
       {},
       false,
       "ZUD_OVOD_TOLV = theirs\n",
       kStarted,
       "",
       "[theirs] [/work/a b.prj]",
       kSettingsPath},
      {"an empty user's file still wins", "", false, "ZUD_OVOD_TOLV = theirs\n", kNoToolConfigured,
       "", "", kUserPath},
      {"a user's file that does not open ends the run", "ZUD_OVOD_TOLV = mine\n", true,
       "ZUD_OVOD_TOLV = theirs\n", kSettingsUnreadable, kNoSettings, "", nullptr},
      {"neither", {}, false, {}, kSettingsUnreadable, kNoSettings, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile files[3];
    std::size_t count = 0;
    files[count++] = {kProjectPath, "<cpu>TOLV\n"};
    if (c.user.data() != nullptr) {
      files[count] = {kUserPath, std::string(c.user)};
      files[count++].refused = c.user_refused;
    }
    if (c.beside.data() != nullptr) {
      files[count++] = {kSettingsPath, std::string(c.beside)};
    }
    MemoryFiles memory{files, count};
    RunInput input;
    input.argument0 = kLauncher;
    input.project_path = kProjectPath;
    input.user_settings_path = kUserPath;
    input.files = {open_memory, read_memory, close_memory, is_regular_memory, &memory};
    Seen seen;
    const Effects effects = {print_seen, wait_seen, start_seen, &seen};
    const Facts facts =
        gather_facts(input, buffers, effects, {nullptr, nullptr, nullptr, nullptr, nullptr});
    EXPECT_STREQ(facts.settings_read ? facts.settings_path : "",
                 c.read_from != nullptr ? c.read_from : "");
    EXPECT_EQ(carry_out(plan_run(facts, buffers.command_line), effects), c.status);
    EXPECT_EQ(seen.err, c.err);
    EXPECT_EQ(seen.words, c.words);
    EXPECT_EQ(memory.closes, memory.opens);
  }
}

}  // namespace
}  // namespace zerudud
