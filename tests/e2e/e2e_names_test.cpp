// End-to-end tests of names and lengths: project, folder and tool names in any script (outside
// Windows' ANSI code page, 1252 under these tests, as much as in it), long paths, the command
// line limit in the characters Windows counts, and settings files as editors save them. Every
// run starts the launcher as Explorer does (on Windows by CreateProcessW, through the starter).
#include "e2e_harness.hpp"

namespace zerudud_e2e {
namespace {

// Names outside code page 1252: Greek, Japanese, and an emoji (a UTF-16 surrogate pair).
constexpr const char* kGreek = "Ωμέγα";
constexpr const char* kJapanese = "設計";
constexpr const char* kEmoji = "😀";

// The length of UTF-8 `text` in UTF-16 code units: one per character, two from U+10000 on.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    units += (byte & 0xC0) == 0x80 ? 0 : byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

Launch like_explorer(const std::string& project) {
  Launch launch({project});
  launch.like_explorer = true;
  return launch;
}

// Each name reaches the tool as it is, in the command line and as its argument, and opens the
// file it names. "Ωmega.proj" lies beside "Omega.proj", a MUK project: a best-fit conversion to
// the code page makes the one name the other, and would open the MUK project instead.
TEST_F(E2e, ProjectNamesInAnyScript) {
  const std::string folder = std::string(kGreek) + " " + kJapanese + kSeparator + kEmoji;
  const std::string names[] = {
      std::string(kGreek) + ".proj",
      std::string(kJapanese) + ".proj",
      std::string(kEmoji) + ".proj",
      "Ωmega.proj",
      "@WORK@" + std::string{kSeparator} + folder + kSeparator + "p.prj",
  };
  write_settings(kSettings);
  fs::create_directories(work_ / host_path(folder));
  write_file(work_ / "Omega.proj", "<cpu>MUK\n");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::error_code ignored;
    fs::remove(record_, ignored);
    const std::string project = fill(name);
    write_file(work_ / host_path(project), "<cpu>TOLV\n");
    const Outcome got = run(like_explorer(project));
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read_record(record_), record_of({"@TOOL@", "tolv", project}));
  }
}

// The name in a message: on a terminal exactly as it is; on a pipe (Windows: in the ANSI code
// page) with a '?' for each character the code page lacks, never a look-alike, and a name the
// code page holds byte for byte in it as before.
TEST_F(E2e, ProjectNamesInMessages) {
  struct Case {
    std::string name;     // a project that is not there
    std::string on_pipe;  // the name in the message on a pipe, where Windows writes code page 1252
  };
  const Case cases[] = {
      {std::string(kGreek) + ".proj", "?????.proj"},
      {std::string(kJapanese) + ".proj", "??.proj"},
      // Best fit would write "Omega.proj", the name of the project beside it.
      {"Ωmega.proj", "?mega.proj"},
      {"Étude.proj", "\xC9tude.proj"},
  };
  write_settings(kSettings);
  write_file(work_ / "Omega.proj", "<cpu>MUK\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(record_, ignored);
    const Outcome got = run(like_explorer(c.name));
    EXPECT_EQ(got.status, exit_code(-2));
    EXPECT_EQ(got.out, "");
    const std::string& shown = kPipesInCodePage ? c.on_pipe : c.name;
    EXPECT_EQ(got.err, lines("Error opening file ''" + shown + "''\n"));
    EXPECT_EQ(read_record(record_), record_of({}));
  }

  // On a terminal (under Wine a console, which the launcher writes with WriteConsoleW). No
  // emoji: Wine's console keeps each UTF-16 code unit in a cell of its own and shows a surrogate
  // pair as two U+FFFD, whatever a program writes.
  const std::string name = std::string(kGreek) + kJapanese + ".proj";
  const TerminalRun shown = run_on_terminal({name}, true);
  EXPECT_EQ(exit_code_of(shown.wait_status), exit_code(-2));
  EXPECT_EQ(on_screen(shown.screen), "Error opening file ''" + name + "''\r\n");
}

// The settings file beside a launcher in a folder named outside the code page, however the
// launcher was started: the folder comes from argument 0, or from the running executable.
TEST_F(E2e, LauncherInAFolderNamedInAnyScript) {
  struct Case {
    const char* name;
    std::string argv0;
    bool through_path;
  };
  const Case cases[] = {
      {"by its full path", "", false},
      {"by its bare name through the search path", kLauncherName, true},
  };
  app_ = root_ / (std::string(kJapanese) + " " + kGreek + kEmoji);
  fs::create_directory(app_);
  fs::copy_file(launcher_, app_ / kLauncherName);
  fs::copy_file(checker_, app_ / kCheckerName);
  launcher_ = app_ / kLauncherName;
  checker_ = app_ / kCheckerName;
  write_settings(kSettings);
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(record_, ignored);
    Launch launch = like_explorer("p.prj");
    launch.argv0 = c.argv0;
    launch.through_path = c.through_path;
    const Outcome got = run(launch);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read_record(record_), record_of({"@TOOL@", "tolv", "p.prj"}));
  }
}

// Argument 0 names the settings file's folder while it is shorter than 512 characters, which
// Windows counts in UTF-16: one of 511 characters in folders named "ÉÉÉ...", 1,000 bytes of
// UTF-8, still does (and its settings path, past MAX_PATH, opens).
TEST_F(E2e, Argument0LimitInUtf16Characters) {
  if (test_left_out({kOnLinux,
                     "Linux counts argument 0 in bytes, which SettingsAreFoundBesideTheLauncher "
                     "covers"})) {
    GTEST_SKIP();
  }
  const std::string launcher_name = std::string{kSeparator} + kLauncherName;
  std::string folder = argument_path(root_);
  for (std::size_t left = 511 - utf16_length(folder) - launcher_name.size(); left > 0;) {
    std::size_t name = std::min<std::size_t>(120, left - 1);
    if (left - name - 1 == 1) {
      --name;  // leave room for a last folder of at least one character
    }
    folder += kSeparator;
    for (std::size_t i = 0; i < name; ++i) {
      folder += "É";
    }
    left -= name + 1;
  }
  const std::string argv0 = folder + launcher_name;
  ASSERT_EQ(utf16_length(argv0), 511u);
  ASSERT_GT(argv0.size(), 900u);
  fs::create_directories(host_path(folder));
  write_file(host_path(folder) / "ZERUDUD.ini", fill("ZUD_OVOD_TOLV = @TOOL@ long\n"));
  write_settings(kSettings);
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  Launch launch({"p.prj"});
  launch.argv0 = argv0;
  const Outcome got = run(launch);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(read_record(record_), record_of({"@TOOL@", "long", "p.prj"}));
}

// A project path past Windows' MAX_PATH (260 characters) opens, up to 4,095 characters; one of
// 4,096 names no file, as on Linux.
TEST_F(E2e, LongProjectPaths) {
  struct Case {
    const char* name;
    std::string project;
    int status;
    Skip skip = {};
  };
  // What only Windows does with names and lengths.
  constexpr Skip kPathMax = {kOnLinux,
                             "Linux's limit is PATH_MAX, which LongestProjectPathThatOpens covers"};
  // Folders of 100 characters each: a path of over 300 that names real folders.
  fs::path deep = work_;
  for (const char letter : {'a', 'b', 'c'}) {
    deep /= std::string(100, letter);
  }
  fs::create_directories(deep);
  write_file(deep / "p.prj", "<cpu>TOLV\n");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  // A run of separators stretches a path without changing the file it names.
  const auto stretched = [&](std::size_t length) {
    const std::string folder = argument_path(work_);
    return folder + std::string(length - folder.size() - 5, kSeparator) + "p.prj";
  };
  const Case cases[] = {
      {"over 300 characters", argument_path(deep / "p.prj"), 0},
      // It opens; its command line is too long for any tool.
      {"4,095 characters, the longest that opens", stretched(4095), -3, kPathMax},
      {"4,096 characters", stretched(4096), -2, kPathMax},
  };
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (left_out(c.name, c.skip)) {
      continue;
    }
    ASSERT_GT(c.project.size(), 300u);
    std::error_code ignored;
    fs::remove(record_, ignored);
    const Outcome got = run(like_explorer(c.project));
    EXPECT_EQ(got.status, exit_code(c.status));
    EXPECT_EQ(got.out, "");
    const std::size_t command_line = settings_path(recorder_).size() + 2 + c.project.size() + 1;
    EXPECT_EQ(got.err, c.status == 0 ? ""
                       : c.status == -3
                           ? lines("Command line too long (" + std::to_string(command_line) +
                                   " characters), tool not started\n")
                           : lines("Error opening file ''" + c.project + "''\n"));
    EXPECT_EQ(read_record(record_),
              record_of(c.status == 0 ? std::vector<std::string>{"@TOOL@", c.project}
                                      : std::vector<std::string>{}));
  }
}

// Windows counts the command line in UTF-16 characters, not in the bytes of its UTF-8: a line
// of 511 characters starts though its bytes are many more; one of 512 is reported by its
// characters. A character from U+10000 on, such as an emoji, counts as two.
TEST_F(E2e, CommandLineLimitInUtf16Characters) {
  if (test_left_out({kOnLinux,
                     "Linux counts the command line in bytes, which CommandLineLimit "
                     "covers"})) {
    GTEST_SKIP();
  }
  struct Case {
    std::size_t length;
    int status;
  };
  const Case cases[] = {{511, 0}, {512, -3}};
  std::string name;
  for (int i = 0; i < 10; ++i) {
    name += std::string(kJapanese) + kEmoji;
  }
  name += ".proj";
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  write_file(work_ / host_path(name), "<cpu>TOLV\n");
  const std::string folder = argument_path(work_);
  const std::size_t tool = settings_path(recorder_).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::error_code ignored;
    fs::remove(record_, ignored);
    // A run of separators stretches the path without changing the file it names.
    const std::size_t separators = c.length - tool - 3 - folder.size() - utf16_length(name);
    const std::string project = folder + std::string(separators, kSeparator) + name;
    ASSERT_EQ(tool + 2 + utf16_length(project) + 1, c.length);
    ASSERT_GT(tool + 2 + project.size() + 1, 560u) << "counted in bytes, it would be too long";
    const Outcome got = run(like_explorer(project));
    EXPECT_EQ(got.status, exit_code(c.status));
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, c.status == 0 ? ""
                                     : lines("Command line too long (" + std::to_string(c.length) +
                                             " characters), tool not started\n"));
    EXPECT_EQ(read_record(record_),
              record_of(c.status == 0 ? std::vector<std::string>{"@TOOL@", project}
                                      : std::vector<std::string>{}));
  }
}

// A settings file as editors save it names a tool in a folder "Éditeur": in UTF-8, with or
// without the byte-order mark that Notepad writes, or in code page 1252 as before (on Windows a
// tool command that is no UTF-8 is read in the ANSI code page).
TEST_F(E2e, SettingsFileEncodings) {
  struct Case {
    const char* name;
    std::string_view before;  // put before the settings text
    bool code_page_1252;      // "É" as the one byte of code page 1252
    Skip skip = {};
  };
  const Case cases[] = {
      {"settings saved as UTF-8", "", false},
      {"settings saved as UTF-8 with a byte-order mark", "\xEF\xBB\xBF", false},
      {"settings saved in code page 1252",
       "",
       true,
       {kOnLinux,
        "Linux takes a tool path's bytes as they stand, and the folder's name is in UTF-8"}},
  };
  const fs::path folder = root_ / "Éditeur";
  fs::create_directory(folder);
  fs::copy_file(recorder_, folder / kRecorderName);
  const std::string tool = settings_path(folder / kRecorderName);
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (left_out(c.name, c.skip)) {
      continue;
    }
    std::error_code ignored;
    fs::remove(record_, ignored);
    const std::string line = "ZUD_OVOD_TOLV = " + tool + " tolv\r\n";
    write_file(app_ / "ZERUDUD.ini",
               std::string(c.before) + (c.code_page_1252 ? replace_all(line, "É", "\xC9") : line));
    const Outcome got = run(like_explorer("p.prj"));
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read_record(record_), record_of({tool, "tolv", "p.prj"}));
  }
}

// UTF-8 `text` (well-formed) as UTF-16 code units, in little-endian or big-endian bytes.
std::string utf16_bytes(std::string_view text, bool little_endian) {
  std::string out;
  const auto put = [&](unsigned unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    out += little_endian ? std::string{low, high} : std::string{high, low};
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned code_point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += length;
    if (code_point >= 0x10000) {
      put(0xD800 + ((code_point - 0x10000) >> 10));
      put(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      put(code_point);
    }
  }
  return out;
}

// A settings file that Notepad ("Unicode") or PowerShell 5.1 (">") saves, UTF-16 little-endian
// after its byte-order mark with CR LF, starts the tool with the same line messages as the same
// text saved as UTF-8; the line limit counts the bytes of a line in UTF-8. Big-endian UTF-16, and
// UTF-16 without a mark, are read as bytes: no line reads as written, and zerudud-check says to
// save the file as UTF-8.
TEST_F(E2e, SettingsFileInUtf16) {
  const fs::path folder = root_ / "Éditeur😀";
  fs::create_directory(folder);
  fs::copy_file(recorder_, folder / kRecorderName);
  const std::string tool = settings_path(folder / kRecorderName);
  std::string accents;
  for (int i = 0; i < 116; ++i) {
    accents += "é";
  }
  // 22 + 232 bytes and CR LF, read as one line feed: 255 characters, the most a line may have;
  // one byte more is too long. In UTF-16 each is 141 characters or fewer.
  const std::string longest = "ZUD_OVOD_UNKNOWN = abc" + accents + "\r\n";
  const std::string too_long = "ZUD_OVOD_UNKNOWN = abcd" + accents + "\r\n";
  const std::string text =
      "# tools\r\n\r\n" + longest + too_long + "ZUD_OVOD_TOLV = " + tool + " tolv\r\n";
  const std::string messages = lines("bad line (#2) in INI File\nLine too long (#4) in INI File\n");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  struct Case {
    const char* name;
    std::string settings;
  };
  const Case read[] = {
      {"UTF-8", text},
      {"UTF-16 little-endian with its mark", "\xFF\xFE" + utf16_bytes(text, true)},
  };
  for (const Case& c : read) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(record_, ignored);
    write_file(app_ / "ZERUDUD.ini", c.settings);
    const Outcome got = run(like_explorer("p.prj"));
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, messages);
    EXPECT_EQ(read_record(record_), record_of({tool, "tolv", "p.prj"}));
  }
  const Case unread[] = {
      {"UTF-16 big-endian with its mark", "\xFE\xFF" + utf16_bytes(text, false)},
      {"UTF-16 little-endian without a mark", utf16_bytes(text, true)},
  };
  for (const Case& c : unread) {
    SCOPED_TRACE(c.name);
    write_file(app_ / "ZERUDUD.ini", c.settings);
    const Outcome got = run(like_explorer("p.prj"));
    EXPECT_EQ(got.status, exit_code(-6));
    const Outcome report = run_program(checker_, Launch({"p.prj"}));
    EXPECT_NE(report.out.find("hint: save the file as UTF-8"), std::string::npos) << report.out;
  }
}

}  // namespace
}  // namespace zerudud_e2e
