// End-to-end tests of the launcher's outcomes and behaviour, through the harness in
// e2e_harness.hpp.
#include <fstream>

#include "e2e_harness.hpp"

namespace zerudud_e2e {
namespace {

// Every outcome with its status and exact output, in the fixed order of the checks: argument,
// project file, settings file, tag, tool path, process start.
TEST_F(E2e, EachOutcomeHasItsStatusAndOutput) {
  // posix_spawn starts the tool with a clone that shares the launcher's memory, through which
  // the child reports an exec that fails; valgrind turns that clone into a plain fork, so such a
  // start looks successful to the launcher.
  constexpr Skip kFailedExec = {kUnderRunPrefix,
                                "under a run prefix such as valgrind, an exec that fails in "
                                "posix_spawn's child is not reported back, and the start looks "
                                "successful"};
  // clang-format off
  const RunCase cases[] = {
      // name, settings, project, arguments, make, environment, status, standard output,
      // standard error, tool, skip
      {"a TOLV project starts the TOLV tool", kSettings, "<cpu>TOLV\n", {"p.prj"}, nullptr, {},
       0, "", "", {"@TOOL@", "tolv", "p.prj"}},
      {"a MUK project starts the MUK tool", kSettings, "x\n<cpu>MUK1\n", {"p.prj"}, nullptr, {},
       0, "", "", {"@TOOL@", "muk", "p.prj"}},
      {"a PEXO project starts the PEXO tool", kSettings, "<cpu>PEXO\n", {"p.prj"}, nullptr, {},
       0, "", "", {"@TOOL@", "pexo", "p.prj"}},
      {"arguments after the project change nothing", kSettings, "<cpu>TOLV\n",
       {"p.prj", "q.prj", "--help"}, nullptr, {}, 0, "", "", {"@TOOL@", "tolv", "p.prj"}},
      {"a project without a tag", kSettings, "<cpu>tolv\n<cpu> MUK\n", {"p.prj"}, nullptr, {},
       1, "", "", {}},
      {"an empty project", kSettings, "", {"p.prj"}, nullptr, {}, 1, "", "", {}},
      {"no project argument", kSettings, "<cpu>TOLV\n", {}, nullptr, {},
       -1, "", "No file specified...\n", {}},
      {"a missing project", kSettings, std::nullopt, {"p.prj"}, nullptr, {}, -2, "",
       "Error opening file ''p.prj''\n", {}},
      {"a missing project and missing settings", std::nullopt, std::nullopt, {"p.prj"},
       nullptr, {}, -2, "", "Error opening file ''p.prj''\n", {}},
      {"missing settings, a project with a tag", std::nullopt, "<cpu>TOLV\n", {"p.prj"},
       nullptr, {}, -5, "", kNoSettingsLines, {}},
      {"missing settings, a project without a tag", std::nullopt, "none\n", {"p.prj"},
       nullptr, {}, -5, "", kNoSettingsLines, {}},
      {"a tool path naming a missing program", "ZUD_OVOD_TOLV = @ROOT@/absent\n", "<cpu>TOLV\n",
       {"p.prj"}, nullptr, {}, -3, "", "", {}, kFailedExec},
      {"a bare tool name not on PATH", "ZUD_OVOD_TOLV = zerudud-absent-tool\n", "<cpu>TOLV\n",
       {"p.prj"}, nullptr, {}, -3, "", "", {}, kFailedExec},
      {"a tool path naming a folder", "ZUD_OVOD_TOLV = @ROOT@\n", "<cpu>TOLV\n",
       {"p.prj"}, nullptr, {}, -3, "", "", {}, kFailedExec},
      {"a tool path of blanks only", "ZUD_OVOD_TOLV =    \n", "<cpu>TOLV\n",
       {"p.prj"}, nullptr, {}, -3, "", "", {}},
      // No controlling terminal to wait on, so the run ends at once after the message.
      {"no tool for the family", "ZUD_OVOD_MUK = @TOOL@\n", "<cpu>TOLV\n", {"p.prj"}, nullptr,
       {}, -6, "TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n", "", {}},
      {"faulty settings lines, then a start", "\nZUD_OVOD_TOLV = @TOOL@\nnot a path line\n",
       "<cpu>TOLV\n", {"p.prj"}, nullptr, {}, 0, "",
       "bad line (#1) in INI File\nbad line (#3) in INI File\n", {"@TOOL@", "p.prj"}},
      {"faulty settings lines, then no tool", " ZUD_OVOD_TOLV = @TOOL@\n", "<cpu>TOLV\n",
       {"p.prj"}, nullptr, {}, -6, "TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n",
       "bad line (#1) in INI File\n", {}},
      {"faulty settings lines, then no tag", "zud_ovod_TOLV = @TOOL@\n", "\n",
       {"p.prj"}, nullptr, {}, 1, "", "bad line (#1) in INI File\n", {}},
  };
  // clang-format on
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!left_out(c.name, c.skip)) {
      check_run(c);
    }
  }
}

// Messages reach their streams in the order the checks make them: the settings file's lines
// before the missing-tool message.
TEST_F(E2e, SettingsLinesComeBeforeTheMissingToolMessage) {
  write_settings("bad\nZUD_OVOD_MUK = @TOOL@\n");
  write_file(work_ / "p.prj", "<cpu>PEXO\n");
  Launch launch({"p.prj"});
  launch.merged = true;
  const Outcome got = run(launch);
  EXPECT_EQ(got.status, exit_code(-6));
  EXPECT_EQ(got.out,
            lines("bad line (#1) in INI File\nTOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n"));
}

// The tool path is split into arguments by the Windows rules; the project path follows as one
// more argument exactly as it came. No shell ever sees either.
TEST_F(E2e, ToolReceivesItsSplitPathAndTheProject) {
  struct Case {
    const char* name;
    const char* tool;  // the value of the TOLV line
    std::vector<std::string> want;
    Skip skip = {};
  };
  const Case cases[] = {
      {"quotes, blanks and a backslash",
       R"("@TOOL@" --flag "two words" back\slash)",
       {"@TOOL@", "--flag", "two words", R"(back\slash)"}},
      {"backslashes before quotes",
       R"(@TOOL@ a\"b "c\\" d\\\"e x"y z"w)",
       {"@TOOL@", R"(a"b)", R"(c\)", R"(d\"e)", "xy zw"}},
      {"an empty quoted argument", R"(@TOOL@ "" x)", {"@TOOL@", "", "x"}},
      {"shell syntax is plain text",
       "@TOOL@ $(touch x) ; `touch x` 'q'",
       {"@TOOL@", "$(touch", "x)", ";", "`touch", "x`", "'q'"}},
      {"a quoted program path with a blank",
       R"("@ROOT@/with blank/recorder" x)",
       {"@ROOT@/with blank/recorder", "x"}},
      {"two quotes within quotes are one quote",
       R"(@TOOL@ "a""b" "say ""hi""")",
       {"@TOOL@", R"(a"b)", R"(say "hi")"}},
      // The program name has no backslash rule: its quote closes after the backslash.
      {"a quoted program path ending in a backslash",
       R"("@ROOT@/r\" x)",
       {R"(@ROOT@/r\)", "x"},
       {kUnderWine, "a Windows file name cannot end in a backslash, which separates folders"}},
  };
  fs::create_directory_symlink(root_, root_ / "with blank");
  fs::create_symlink(recorder_, root_ / "r\\");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (left_out(c.name, c.skip)) {
      continue;
    }
    std::error_code ignored;
    fs::remove(record_, ignored);
    write_settings((std::string("ZUD_OVOD_TOLV = ") + c.tool + "\n").c_str());
    const Outcome got = run(std::vector<std::string>{"p.prj"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    std::vector<std::string> want = c.want;
    want.push_back("p.prj");
    EXPECT_EQ(read_record(record_), record_of(want, c.tool));
    EXPECT_FALSE(fs::exists(work_ / "x"));
  }
}

TEST_F(E2e, ProjectPathReachesTheToolUnchanged) {
  struct Case {
    const char* name;
    Skip skip = {};
  };
  const Case cases[] = {
      {"two words.prj"},
      {R"(say "hi".prj)", {kUnderWine, "a Windows file name cannot hold a double quote"}},
      {"$(touch x);touch x;`touch x`.prj"},
      {R"(back\slash\\" \.prj)",
       {kUnderWine,
        "a Windows file name cannot hold a double quote, and its backslashes separate folders"}},
      {" -leading blank.prj"},
      {"@WORK@/an absolute path.prj"},
  };
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  for (const auto& [name, skip] : cases) {
    SCOPED_TRACE(name);
    if (left_out(name, skip)) {
      continue;
    }
    std::error_code ignored;
    fs::remove(record_, ignored);
    const std::string project = fill(name);
    write_file(work_ / host_path(project), "<cpu>TOLV\n");
    const Outcome got = run(std::vector<std::string>{project});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read_record(record_), record_of({"@TOOL@", project}));
    EXPECT_FALSE(fs::exists(work_ / "x"));
  }
}

// The settings file is the one beside the launcher, however it was started, and never the one
// in the current directory (the decoy).
TEST_F(E2e, SettingsAreFoundBesideTheLauncher) {
  struct Case {
    const char* name;
    std::string argv0;
    bool through_path;
    Skip skip = {};
  };
  constexpr Skip kLinkUnderWine = {
      kUnderWine, "the folder lengths are those of the Linux path; Wine's drive Z: path is longer"};
  // A folder under the case's root whose path is `bytes` long, holding links to the launcher
  // and the checker; returns the launcher link's path.
  const auto link_in_folder_of = [this](std::size_t bytes) {
    fs::path folder = root_;
    while (folder.string().size() < bytes) {
      const std::size_t left = bytes - folder.string().size() - 1;
      folder /= std::string(std::min<std::size_t>(left, 200), 'd');
    }
    if (folder.string().size() == bytes) {
      fs::create_directories(folder);
      fs::create_symlink(launcher_, folder / kLauncherName);
      fs::create_symlink(checker_, folder / kCheckerName);
    }
    return (folder / kLauncherName).string();
  };
  // A run prefix starts the launcher by the path or name that it is given, and that is argument
  // 0 too, so argument 0 cannot name another file.
  constexpr Skip kArgument0 = {
      kUnderRunPrefix,
      "argument 0 names another file than the launcher's, which a run prefix cannot start"};
  const Case cases[] = {
      {"by its full path", "", false},
      {"by a relative path from another folder",
       std::string("..") + kSeparator + "app" + kSeparator + kLauncherName, false},
      {"by its bare name through PATH", kLauncherName, true},
      {"by a bare name that is not its own", "launch", false, kArgument0},
      // Its directory is the current folder: the settings file would be the decoy if this
      // argument 0 were cut to fit and used.
      {"by an argument 0 of more than 511 characters",
       [] {
         std::string up;
         while (up.size() < 600) {
           up += '.';
           up += kSeparator;
         }
         return up + kLauncherName;
       }(),
       false, kArgument0},
      // A symbolic link in a folder without settings, started by its path: the settings beside
      // the file it links to.
      {"by a symbolic link in another folder", "@ROOT@/bin/" + std::string(kLauncherName), false},
      // Folders whose path leaves no room for the settings file's name beside argument 0's
      // own (a folder of 501 to 504 bytes, its slash and "ZERUDUD.ini" make 512 or more), on
      // either side of where argument 0 itself gets too long.
      {"by a symbolic link in a folder of 500 bytes", link_in_folder_of(500), false,
       kLinkUnderWine},
      {"by a symbolic link in a folder of 501 bytes", link_in_folder_of(501), false,
       kLinkUnderWine},
      {"by a symbolic link in a folder of 504 bytes", link_in_folder_of(504), false,
       kLinkUnderWine},
      {"by a symbolic link in a folder of 505 bytes", link_in_folder_of(505), false,
       kLinkUnderWine},
      // Too long for the buffer, but it names the launcher's copy itself.
      {"by a full path of 4,000 characters",
       [this] {
         std::string path = argument_path(app_);
         const std::string name = kSeparator + std::string(kLauncherName);
         while (path.size() + name.size() < 4000) {
           path += path.size() + name.size() == 3999 ? std::string{kSeparator}
                                                     : std::string{kSeparator, '.'};
         }
         return path + name;
       }(),
       false},
  };
  write_settings(kSettings);
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  fs::create_directory(root_ / "bin");
  fs::create_symlink(launcher_, root_ / "bin" / kLauncherName);
  fs::create_symlink(checker_, root_ / "bin" / kCheckerName);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (left_out(c.name, c.skip)) {
      continue;
    }
    std::error_code ignored;
    fs::remove(record_, ignored);
    Launch launch({"p.prj"});
    launch.argv0 = fill(c.argv0);
    launch.through_path = c.through_path;
    const Outcome got = run(launch);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read_record(record_), record_of({"@TOOL@", "tolv", "p.prj"}));
  }
}

// Argument 0's folder ends at its last separator, on Windows a slash as well as a backslash; when
// that folder holds no settings, those beside the running executable, links resolved, are read.
// Each launcher run goes with a run of zerudud-check started the same way, which must predict it.
TEST_F(E2e, SettingsBesideArgument0OrTheRealExecutable) {
  struct Case {
    const char* name;
    fs::path program;   // the file started: the launcher's copy, or a link to it
    std::string argv0;  // as the launcher gets it
    const char* tool_word;
  };
  // "other" holds settings of its own, which only argument 0 names; the launcher is in "app".
  fs::create_directory(root_ / "other");
  write_file(root_ / "other" / "ZERUDUD.ini", fill("ZUD_OVOD_TOLV = @TOOL@ other\n"));
  fs::create_directory(root_ / "bin");
  fs::create_symlink(launcher_, root_ / "bin" / kLauncherName);
  fs::create_symlink(checker_, root_ / "bin" / kCheckerName);
  const std::string other = argument_path(root_ / "other");
  const std::string bin = argument_path(root_ / "bin");
  const Case cases[] = {
      {"argument 0 with a slash before the name", launcher_, other + "/" + kLauncherName, "other"},
      {"argument 0 with slashes only", launcher_,
       replace_all(other, "\\", "/") + "/" + kLauncherName, "other"},
      {"a link in a folder without settings, started by its path", root_ / "bin" / kLauncherName,
       bin + kSeparator + kLauncherName, "tolv"},
  };
  write_settings(kSettings);
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (left_out(c.name, {kUnderRunPrefix,
                          "argument 0 names another file than the one started, "
                          "which a run prefix cannot start"})) {
      continue;
    }
    std::error_code ignored;
    fs::remove(record_, ignored);
    Launch check({"p.prj"});
    check.argv0 =
        c.argv0.substr(0, c.argv0.size() - std::string_view(kLauncherName).size()) + kCheckerName;
    const fs::path checker = c.program.parent_path() / kCheckerName;
    const Outcome predicted = run_program(checker, check);
    EXPECT_EQ(predicted.status, 0) << predicted.out;
    EXPECT_TRUE(fs::exists(record_) == false) << "zerudud-check started something";
    Launch launch({"p.prj"});
    launch.argv0 = c.argv0;
    const Outcome got = run_program(c.program, launch);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read_record(record_), record_of({"@TOOL@", c.tool_word, "p.prj"}));
  }
}

// The start probe asks the system whether the launcher would start the tool, and which file it
// would run, and never runs the tool's code: the recorder, which writes its record as soon as it
// runs, writes none. An unquoted path with blanks starts the longer name that exists.
TEST_F(E2e, StartProbe) {
  if (test_left_out({kOnLinux,
                     "Windows cases; on Linux zerudud-check asks the probe in "
                     "Hostile.TheSystemDecidesTheStart"})) {
    return;
  }
  const fs::path pexo = root_ / "Program Files" / "Pexo Tools" / "pexo.exe";
  fs::create_directories(pexo.parent_path());
  fs::copy_file(recorder_, pexo);
  write_file(root_ / "tool.exe", "not a program\r\n");
  fs::create_directory(root_ / "folder.exe");
  struct Case {
    const char* name;
    std::string command;
    bool starts;
    std::string program;  // when it starts
  };
  const Case cases[] = {
      {"a working tool", settings_path(recorder_) + " --open", true, settings_path(recorder_)},
      {"a file named .exe that is no program", settings_path(root_ / "tool.exe"), false, ""},
      {"a blank before the program name", " " + settings_path(recorder_), false, ""},
      {"an unquoted path with blanks whose longer name exists", settings_path(pexo), true,
       settings_path(pexo)},
      {"a tool that is a folder", settings_path(root_ / "folder.exe"), false, ""},
  };
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = run_program(kProberFile, Launch({c.command, "p.prj"}));
    EXPECT_EQ(got.status, 0) << got.err;
    const std::string out = replace_all(got.out, "\r\n", "\n");
    EXPECT_EQ(out.substr(0, out.find("error ")),
              std::string("starts ") + (c.starts ? "1" : "0") + "\nasked 1\n");
    if (c.starts) {
      EXPECT_NE(out.find("\nerror 0\nprogram " + c.program + "\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("\nerror 0\n"), std::string::npos) << out;
    }
    EXPECT_FALSE(fs::exists(record_)) << "the tool ran";
    // The launcher with that command, zerudud-check's prediction checked before it (E2e::run).
    write_settings(("ZUD_OVOD_TOLV = " + c.command + "\n").c_str());
    const Outcome launched = run(Launch({"p.prj"}));
    EXPECT_EQ(launched.status, exit_code(c.starts ? 0 : -3));
    // The slip Windows forgives: zerudud-check shows the line to write instead.
    if (c.command == settings_path(pexo)) {
      Launch check({"p.prj"});
      check.argv0 = checker_.string();
      const std::string report = unwrapped_report(run_program(checker_, check).out);
      EXPECT_NE(report.find("write instead:\n          ZUD_OVOD_TOLV = \"" + settings_path(pexo) +
                            "\"\n"),
                std::string::npos)
          << report;
    }
    std::error_code ignored;
    fs::remove(record_, ignored);
  }
}

// The command line is the tool path, a blank and the project path in double quotes; one that
// does not fit in 511 characters is reported and nothing is started.
TEST_F(E2e, CommandLineLimit) {
  if (test_left_out({kUnderWine,
                     "slashes before a Windows path make it name no file, and Windows counts "
                     "UTF-16 characters: CommandLineLimitInUtf16Characters covers Windows"})) {
    GTEST_SKIP();
  }
  struct Case {
    std::size_t length;
    int status;
  };
  const Case cases[] = {{511, 0}, {512, -3}, {700, -3}};
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  const std::string name = argument_path(work_) + "/p.prj";
  const std::size_t shortest = settings_path(recorder_).size() + 2 + name.size() + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::error_code ignored;
    fs::remove(record_, ignored);
    // Extra slashes stretch the project path without changing the file it names.
    const std::string project = std::string(c.length - shortest, '/') + name;
    ASSERT_EQ(settings_path(recorder_).size() + 2 + project.size() + 1, c.length);
    const Outcome got = run(std::vector<std::string>{project});
    EXPECT_EQ(got.status, exit_code(c.status));
    EXPECT_EQ(got.out, "");
    if (c.status == 0) {
      EXPECT_EQ(got.err, "");
      EXPECT_EQ(read_record(record_), record_of({"@TOOL@", project}));
    } else {
      EXPECT_EQ(got.err, lines("Command line too long (" + std::to_string(c.length) +
                               " characters), tool not started\n"));
      EXPECT_EQ(read_record(record_), record_of({}));
    }
  }
}

// A message that cannot be written is lost: the run goes on and ends with its own status. The
// tool still starts with SIGPIPE at its default action, as from a shell.
TEST_F(E2e, ClosedOutputPipes) {
  if (test_left_out({kUnderWine,
                     "a POSIX test: SIGPIPE and /proc are Linux's, and a Windows "
                     "write to a closed pipe only fails"})) {
    GTEST_SKIP();
  }
  struct Case {
    const char* name;
    const char* settings;
    bool out_closed;
    bool err_closed;
    int status;
  };
  // The tool writes down which signals it ignores.
  const char* const sigign_tool =
      "\nZUD_OVOD_TOLV = /bin/sh -c \"grep ^SigIgn: /proc/self/status >@ROOT@/sigign\"\n";
  const Case cases[] = {
      {"standard error closed, a faulty settings line", sigign_tool, false, true, 0},
      {"standard output closed, no tool for the family", "ZUD_OVOD_MUK = @TOOL@\n", true, false,
       -6},
  };
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  const fs::path sigign = root_ / "sigign";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(sigign, ignored);
    write_settings(c.settings);
    Launch launch({"p.prj"});
    launch.out_closed = c.out_closed;
    launch.err_closed = c.err_closed;
    const Outcome got = run(launch);
    EXPECT_EQ(got.status, exit_code(c.status));
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(sigign)) << "a tool was started";
      continue;
    }
    std::FILE* const file = std::fopen(sigign.c_str(), "rb");
    if (file == nullptr) {
      ADD_FAILURE() << "the tool was not started";
      continue;
    }
    unsigned long long ignored_signals = 0;
    EXPECT_EQ(std::fscanf(file, "SigIgn: %llx", &ignored_signals), 1);
    std::fclose(file);
    EXPECT_EQ(ignored_signals & (1ULL << (SIGPIPE - 1)), 0u) << "the tool ignores SIGPIPE";
  }
}

// The tool gets the standard streams and no other descriptor of its caller's: one left open,
// such as the writing end of a pipe that the caller reads to its end, would hold the caller up
// for as long as the tool runs.
TEST_F(E2e, ToolGetsOnlyTheStandardStreams) {
  if (test_left_out({kUnderWine,
                     "a POSIX test: descriptors are Linux's, and the Windows start "
                     "passes no handles (bInheritHandles is FALSE)"})) {
    GTEST_SKIP();
  }
  write_settings(
      "ZUD_OVOD_TOLV = /bin/sh -c \"if [ -e /dev/fd/9 ]; then echo open; else echo closed; fi "
      ">@ROOT@/fd9\"\n");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  Launch launch({"p.prj"});
  launch.descriptor_9 = true;
  const Outcome got = run(launch);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "");
  std::ifstream answer(root_ / "fd9");
  std::string line;
  EXPECT_TRUE(std::getline(answer, line)) << "the tool was not started";
  EXPECT_EQ(line, "closed");
}

// The launcher ends as soon as the tool has started, not when the tool ends.
TEST_F(E2e, LauncherReturnsWhileTheToolRuns) {
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  const fs::path release = root_ / "release";
  const fs::path done = root_ / "record.done";
  Launch launch({"p.prj"});
  launch.keep_tool = true;
  launch.env = {"ZERUDUD_E2E_RELEASE=" + argument_path(release)};
  const Outcome got = run(launch);
  EXPECT_EQ(got.status, 0);
  EXPECT_FALSE(fs::exists(done)) << "the tool had already ended";
  write_file(release, "");
  EXPECT_TRUE(end_group(groups_.back(), kToolLimit)) << "the tool did not end";
  EXPECT_TRUE(fs::exists(done));
  EXPECT_EQ(read_record(record_), record_of({"@TOOL@", "p.prj"}));
}

// The key wait, in a pseudo-terminal: any key ends it, exactly one key is taken, the
// terminal's modes are restored and nothing is echoed.
TEST_F(E2e, KeyWaitInATerminal) {
  struct Case {
    const char* name;
    std::string_view key;
    std::string_view key_rest;  // typed 20 ms after `key`
    bool stdin_null;            // the wait must not read standard input
    std::string_view left;      // what stays unread for the shell
    Skip skip = {};
  };
  constexpr Skip kConsoleKeepsTheRest = {
      kUnderWine,
      "Wine's console host reads everything typed into its own input queue, which ends with it, "
      "so nothing typed after the key is left on the terminal"};
  const Case cases[] = {
      {"a letter", "a", "", false, ""},
      {"a letter, standard input from /dev/null",
       "a",
       "",
       true,
       "",
       {kUnderWine,
        "Wine's console reads the keys from the standard input of Linux, not from the terminal"}},
      {"an arrow key", "\x1b[A", "", false, ""},
      {"an arrow key arriving in two parts",
       "\x1b",
       "[A",
       false,
       "",
       {kUnderWine,
        "Wine's console takes an escape character that arrives alone for the Escape key, which "
        "ends the wait, and leaves the rest of the arrow's sequence unread on the terminal"}},
      {"Ctrl+C",
       "\x03",
       "",
       false,
       "",
       {kUnderWine,
        "Wine leaves the terminal's signal keys on: Ctrl+C raises SIGINT, which Wine turns into "
        "a console control event that ends the program whatever its console mode"}},
      {"Ctrl+S", "\x13", "", false, ""},
      {"two keys typed together", "xy", "", false, "y", kConsoleKeepsTheRest},
      {"a letter of two bytes in UTF-8, then a letter", "\xc3\xa9x", "", false, "x",
       kConsoleKeepsTheRest},
      {"a character of three bytes in UTF-8, then a letter", "\xe2\x82\xacx", "", false, "x",
       kConsoleKeepsTheRest},
      {"a function key, then a letter", "\x1b[15~z", "", false, "z", kConsoleKeepsTheRest},
      {"an SS3 arrow key, then a letter", "\x1bOAz", "", false, "z", kConsoleKeepsTheRest},
  };
  write_settings("ZUD_OVOD_MUK = @TOOL@\n");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (left_out(c.name, c.skip)) {
      continue;
    }
    const TerminalRun got = run_in_terminal("p.prj", c.key, c.key_rest, c.stdin_null);
    EXPECT_EQ(exit_code_of(got.wait_status), exit_code(-6));
    EXPECT_EQ(got.left, c.left) << "input left unread after the key";
    EXPECT_TRUE(got.modes_restored) << "terminal modes not restored";
    // The terminal turns the line feed into a carriage return and a line feed; the key is not
    // echoed.
    EXPECT_EQ(on_screen(got.screen), "TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\r\n");
  }
}

}  // namespace

}  // namespace zerudud_e2e
