// Golden reports of zerudud-check, run as a user runs it beside the launcher: they pin the
// report's wording. The status it predicts is compared with the launcher's in every other
// end-to-end case (see E2e::run).
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pty.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/family_lists.hpp"
#include "e2e_harness.hpp"
#include "launcher/launcher.hpp"

namespace zerudud_e2e {
namespace {

// Where the test runs as root, which ignores limits of processes and may change any file, has
// `launch` run as the user "nobody", with `folders` open to it and `files` readable by it.
// Returns false, the case left out for `why`, where there is no such user.
bool as_nobody_where_root(Launch& launch, Account& nobody, const std::vector<fs::path>& folders,
                          const std::vector<fs::path>& files, const char* why) {
  if (::geteuid() != 0) {
    return true;
  }
  const passwd* const user = ::getpwnam("nobody");
  if (user == nullptr) {
    test_left_out({conditions(), why});
    return false;
  }
  nobody = {user->pw_uid, user->pw_gid};
  launch.account = &nobody;
  using fs::perms;
  const perms readable =
      perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  for (const fs::path& folder : folders) {
    fs::permissions(folder, readable | perms::owner_exec | perms::group_exec | perms::others_exec);
  }
  for (const fs::path& file : files) {
    fs::permissions(file, readable);
  }
  return true;
}

// Runs a command where ptrace only pretends, or refuses, and seccomp filters may be refused too;
// see confine.cpp.
constexpr const char* kConfineFile = ZERUDUD_E2E_CONFINE;
// The leak check at the end of a sanitized build traces the process from a process of its own,
// which neither a sandbox without ptrace nor the limit of processes allows.
constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// zerudud-check's report on a terminal `columns` wide, with the folders of the case as
// run_program gives them, its line ends as line feeds.
std::string report_on_terminal(const fs::path& checker, const fs::path& root,
                               const std::vector<std::string>& args, unsigned short columns) {
  winsize size = {};
  size.ws_row = 50;
  size.ws_col = columns;
  int master = -1;
  const std::string program = checker.string();
  std::vector<const char*> argv = {program.c_str()};
  for (const std::string& arg : args) {
    argv.push_back(arg.c_str());
  }
  argv.push_back(nullptr);
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    ::unsetenv("XDG_CURRENT_DESKTOP");
    for (const auto& [name, folder] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CONFIG_DIRS", "xdg"},
          std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_DATA_DIRS", "share"}}) {
      ::setenv(name, (root / folder).c_str(), 1);
    }
    if (::chdir((root / "work").c_str()) == 0) {
      ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
    }
    ::_exit(127);
  }
  std::string screen;
  char buffer[4096];
  for (long got = 0; pid > 0 && (got = ::read(master, buffer, sizeof buffer)) > 0;) {
    screen.append(buffer, static_cast<std::size_t>(got));
  }
  if (master >= 0) {
    ::close(master);
  }
  int status = 0;
  if (pid > 0) {
    ::waitpid(pid, &status, 0);
  }
  return replace_all(screen, "\r\n", "\n");
}

struct GoldenCase {
  const char* name;
  const char* settings;  // app/ZERUDUD.ini
  std::string project;   // work/p.prj
  int status;
  std::string report;                       // @APP@ stands for the launcher's folder
  void (*make)(const fs::path& root) = {};  // makes more of the case's folder
};

// A program path with a blank in it: "My Tools/tool", the recorder.
void make_tool_in_folder_with_blank(const fs::path& root) {
  fs::create_directory(root / "My Tools");
  fs::create_symlink(root / "recorder", root / "My Tools" / "tool");
}

// The settings file kept elsewhere, with a link to it beside the launcher, as the Debian
// package has it.
void make_settings_link(const fs::path& root) {
  fs::create_directory(root / "etc");
  fs::rename(root / "app" / "ZERUDUD.ini", root / "etc" / "ZERUDUD.ini");
  fs::create_symlink(root / "etc" / "ZERUDUD.ini", root / "app" / "ZERUDUD.ini");
}

// The Double-click part of a report on a project that the case's folders hold no desktop for,
// whose first bytes are text or not: the goldens below write @NO_DESKTOP_TEXT@ and
// @NO_DESKTOP_BINARY@ for it.
std::string no_desktop(bool text) {
  const std::string type = text ? "text/plain" : "application/octet-stream";
  return "Double-click\n"
         "  content type: " +
         type +
         ": no MIME database in XDG_DATA_HOME or \n"
         "      XDG_DATA_DIRS, and its first bytes are " +
         (text ? "text" : "not text") +
         "\n"
         "  default application: none; no mimeapps.list, defaults.list or installed \n"
         "      desktop entry names one for " +
         type +
         "\n"
         "  a double-click opens this project with nothing\n"
         "  help: run \"zerudud-associate .prj\": it makes .prj files zerudud projects and \n"
         "      zerudud their default application";
}

TEST_F(E2e, CheckReports) {
  using namespace std::string_literals;
  const GoldenCase cases[] = {
      {"a clean run", "ZUD_OVOD_TOLV = @TOOL@ --open\n", "<proj>\n  <cpu>TOLV\n", 0,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for TOLV: "@ROOT@/recorder --open"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "@ROOT@/recorder --open"}}) +
           R"(
Project: "p.prj"
  deciding tag: <cpu>TOLV at line 2, column 3 (piece 1 of that line; a piece 
      is a line, or @PIECE@ characters of a longer one)
  it is the only tag in the first piece that holds one

@NO_DESKTOP_TEXT@

Start
  command line: @ROOT@/recorder --open "p.prj"
  argument vector: [@ROOT@/recorder] [--open] [p.prj]
  the system starts "@ROOT@/recorder"

status 0: the tool is started
settings file: @APP@/ZERUDUD.ini
)"},
      {"every kind of settings line",
       "# tools\n"
       "ZUD_OVOD_TOLV = first\n"
       "\n"
       "  ZUD_OVOD_MUK = m\n"
       "ZUD_OVOD_MUK=m\n"
       "ZUD_OVOD_FOO = f\n"
       "ZUD_OVOD_TOLV = a\tb\n"
       "Zud_Ovod_PEXO = p\n"
       "ZUD_OVOD_PEXO = \n"
       "ZUD_OVOD_\n",
       "<cpu>PEXO\n", -6,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: comment
  line 2: tool command for TOLV: "first"
  line 3: bad line, reported
          hint: a blank line is a bad line; delete it, or start it with "#"
          zerudud prints on standard error: "bad line (#3) in INI File\n"
  line 4: bad line, reported
          hint: a path line begins in the first column; remove the blanks 
              before "ZUD_OVOD_"
          zerudud prints on standard error: "bad line (#4) in INI File\n"
  line 5: path line without the separator " = ", passed over without a word
          hint: the separator is a blank, "=" and a blank, exactly: write 
              "ZUD_OVOD_MUK = m"
  line 6: path line for the unknown key "FOO", passed over without a word (the 
      keys are @KEYS@, in capitals)
  line 7: tool command for TOLV: "a"
          the command ends at the control character "\t"; the rest of the 
              line, "b", is not part of it
          replaces line 2, which set TOLV before
  line 8: bad line, reported
          hint: the prefix is "ZUD_OVOD_" in capitals
          zerudud prints on standard error: "bad line (#8) in INI File\n"
  line 9: tool command for PEXO: ""
          an empty command: no tool is configured for this family
  line 10: bad line, reported
          hint: a key must follow "ZUD_OVOD_"
          zerudud prints on standard error: "bad line (#10) in INI File\n"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "a"}}) +
           R"(
Project: "p.prj"
  deciding tag: <cpu>PEXO at line 1, column 1 (piece 1 of that line; a piece 
      is a line, or @PIECE@ characters of a longer one)
  it is the only tag in the first piece that holds one

@NO_DESKTOP_TEXT@

What zerudud does
  zerudud prints on standard output: "TOOL NOT IDENTIFIED, CAN'T LAUNCH 
      PROJECT\n"
  then it waits for a key on the terminal

status -6: no tool is configured for the project's family
settings file: @APP@/ZERUDUD.ini
)"},
      {"competing tags in one piece, near misses before them", "ZUD_OVOD_MUK = @TOOL@\n",
       "<cpu>muk <cpu> TOLV\n<x> <cpu>PEXO <cpu>MUK <cpu>PEXO\n<cpu>TOLV\n", 0,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for MUK: "@ROOT@/recorder"

Tool commands
)" + family_lists::tool_commands({{"MUK", "@ROOT@/recorder"}}) +
           R"(
Project: "p.prj"
  deciding tag: <cpu>MUK at line 2, column 15 (piece 1 of that line; a piece 
      is a line, or @PIECE@ characters of a longer one)
  also in that piece: <cpu>PEXO at column 5, <cpu>PEXO at column 24
  MUK wins: within the first piece that holds a tag, TOLV before MUK before 
      PEXO
  later, never looked at: <cpu>TOLV at line 3, column 1

@NO_DESKTOP_TEXT@

Start
  command line: @ROOT@/recorder "p.prj"
  argument vector: [@ROOT@/recorder] [p.prj]
  the system starts "@ROOT@/recorder"

status 0: the tool is started
settings file: @APP@/ZERUDUD.ini
)"},
      {"no tag, and a tool that does not resolve", "ZUD_OVOD_TOLV = zerudud-no-such-tool --x\n",
       "<cpu>tolv\n<cpu>\tMUK\nab\0<cpu>PEXO\n\x1a<cpu>TOLV\n"s, 1,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for TOLV: "zerudud-no-such-tool --x"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "zerudud-no-such-tool --x"}}) +
           R"(
Project: "p.prj"
  no family tag: looked for @TAGS@, matched exactly
  hidden: <cpu>PEXO at line 3, column 4: the zero byte at column 3 ends its 
      piece for the tag tests
  after the Ctrl-Z at offset 33, which ends the file: <cpu>TOLV at line 4, 
      column 2
  guess: "<cpu>tolv" at line 1, column 1 may be meant as a tag: tags match 
      only in their exact letter case
  guess: "<cpu>\tMUK" at line 2, column 1 may be meant as a tag: a blank after 
      "<cpu>" makes no tag

@NO_DESKTOP_BINARY@

What zerudud does
  prints nothing

status 1: the project holds no family tag
settings file: @APP@/ZERUDUD.ini
)"},
      {"a tool that does not resolve", "ZUD_OVOD_TOLV = zerudud-no-such-tool --x\n", "<cpu>TOLV\n",
       -3,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for TOLV: "zerudud-no-such-tool --x"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "zerudud-no-such-tool --x"}}) +
           R"(
Project: "p.prj"
  deciding tag: <cpu>TOLV at line 1, column 1 (piece 1 of that line; a piece 
      is a line, or @PIECE@ characters of a longer one)
  it is the only tag in the first piece that holds one

@NO_DESKTOP_TEXT@

Start
  command line: zerudud-no-such-tool --x "p.prj"
  argument vector: [zerudud-no-such-tool] [--x] [p.prj]
  the system refuses to start it: No such file or directory 
      ("zerudud-no-such-tool" is in no folder of the search path)
  hint: "zerudud-no-such-tool" is in no folder of the search path; write the 
      program's full path

status -3: the tool fails to start
settings file: @APP@/ZERUDUD.ini
)"},
      {"a zero byte hides a tag that runs into the next piece", "ZUD_OVOD_MUK = @TOOL@\n",
       "x\0"s + std::string(zerudud::kProjectPieceLimit - 5, 'y') + "<cpu>TOLV\n<cpu>MUK\n", 0,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for MUK: "@ROOT@/recorder"

Tool commands
)" + family_lists::tool_commands({{"MUK", "@ROOT@/recorder"}}) +
           R"(
Project: "p.prj"
  deciding tag: <cpu>MUK at line 2, column 1 (piece 1 of that line; a piece is 
      a line, or @PIECE@ characters of a longer one)
  it is the only tag in the first piece that holds one
  hidden: <cpu>TOLV at line 1, column @PIECE-2@: the zero byte at column 2 ends its 
      piece for the tag tests

@NO_DESKTOP_BINARY@

Start
  command line: @ROOT@/recorder "p.prj"
  argument vector: [@ROOT@/recorder] [p.prj]
  the system starts "@ROOT@/recorder"

status 0: the tool is started
settings file: @APP@/ZERUDUD.ini
)"},
      {"an unquoted program path with a blank", "ZUD_OVOD_TOLV = @ROOT@/My Tools/tool --x\n",
       "<cpu>TOLV\n", -3,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for TOLV: "@ROOT@/My Tools/tool --x"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "@ROOT@/My Tools/tool --x"}}) +
           R"(
Project: "p.prj"
  deciding tag: <cpu>TOLV at line 1, column 1 (piece 1 of that line; a piece 
      is a line, or @PIECE@ characters of a longer one)
  it is the only tag in the first piece that holds one

@NO_DESKTOP_TEXT@

Start
  command line: @ROOT@/My Tools/tool --x "p.prj"
  argument vector: [@ROOT@/My] [Tools/tool] [--x] [p.prj]
  the system refuses to start it: No such file or directory 
      ("@ROOT@/My")
  hint: the program's path holds a blank and is not in double quotes, so the 
      system takes its first word for the program; write: ZUD_OVOD_TOLV = 
      "@ROOT@/My Tools/tool" --x

status -3: the tool fails to start
settings file: @APP@/ZERUDUD.ini
)",
       make_tool_in_folder_with_blank},
      {"commands as a shell would take them, a separator without its blanks",
       "ZUD_OVOD_TOLV = ~/bin/tolv $HOME/x\n"
       "ZUD_OVOD_MUK = 'muk studio' --x\n"
       "ZUD_OVOD_PEXO\t=\tpexo\n"
       "ZUD_OVOD_PEXO =pexo\n",
       "<cpu>MUK\n", -3,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for TOLV: "~/bin/tolv $HOME/x"
          hint: zerudud runs no shell, so ~, $NAME and %NAME% are passed on as 
              they stand; write the path in full
  line 2: tool command for MUK: "'muk studio' --x"
          hint: single quotes are no quotes for zerudud; group a path that 
              holds blanks in double quotes
  line 3: path line without the separator " = ", passed over without a word
          hint: the separator is a blank, "=" and a blank, exactly: write 
              "ZUD_OVOD_PEXO = pexo"
  line 4: path line without the separator " = ", passed over without a word
          hint: the separator is a blank, "=" and a blank, exactly: write 
              "ZUD_OVOD_PEXO = pexo"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "~/bin/tolv $HOME/x"}, {"MUK", "'muk studio' --x"}}) +
           R"(
Project: "p.prj"
  deciding tag: <cpu>MUK at line 1, column 1 (piece 1 of that line; a piece is 
      a line, or @PIECE@ characters of a longer one)
  it is the only tag in the first piece that holds one

@NO_DESKTOP_TEXT@

Start
  command line: 'muk studio' --x "p.prj"
  argument vector: ['muk] [studio'] [--x] [p.prj]
  the system refuses to start it: No such file or directory ("'muk" is in no 
      folder of the search path)
  hint: "'muk" is in no folder of the search path; write the program's full 
      path

status -3: the tool fails to start
settings file: @APP@/ZERUDUD.ini
)"},
      {"a project saved as UTF-16", "ZUD_OVOD_TOLV = @TOOL@\n",
       "\xFF\xFE<\0c\0p\0u\0>\0T\0O\0L\0V\0\n\0"s, 1,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for TOLV: "@ROOT@/recorder"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "@ROOT@/recorder"}}) +
           R"(
Project: "p.prj"
  no family tag: looked for @TAGS@, matched exactly
  guess: the file looks like UTF-16 text, whose zero bytes hide every tag from 
      the scan; save it as UTF-8

@NO_DESKTOP_BINARY@

What zerudud does
  prints nothing

status 1: the project holds no family tag
settings file: @APP@/ZERUDUD.ini
)"},
      {"a settings file that is a link", "ZUD_OVOD_TOLV = @TOOL@\n", "<cpu>TOLV\n", 0,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini
  a symbolic link to @ROOT@/etc/ZERUDUD.ini: that is the file 
      to edit

Settings lines
  line 1: tool command for TOLV: "@ROOT@/recorder"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "@ROOT@/recorder"}}) +
           R"(
Project: "p.prj"
  deciding tag: <cpu>TOLV at line 1, column 1 (piece 1 of that line; a piece 
      is a line, or @PIECE@ characters of a longer one)
  it is the only tag in the first piece that holds one

@NO_DESKTOP_TEXT@

Start
  command line: @ROOT@/recorder "p.prj"
  argument vector: [@ROOT@/recorder] [p.prj]
  the system starts "@ROOT@/recorder"

status 0: the tool is started
settings file: @ROOT@/etc/ZERUDUD.ini
)",
       make_settings_link},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(app_ / "ZERUDUD.ini", ignored);
    fs::remove_all(root_ / "etc", ignored);
    fs::remove_all(root_ / "My Tools", ignored);
    write_settings(c.settings);
    write_file(work_ / "p.prj", c.project);
    if (c.make != nullptr) {
      c.make(root_);
    }
    Launch launch({"p.prj"});
    launch.argv0 = checker_.string();
    const Outcome got = run_program(checker_, launch);
    EXPECT_EQ(got.status, exit_code(c.status));
    // The goldens break their lines where a report on a terminal of 80 columns, made in
    // /tmp/zerudud-e2e-XXXXXX, breaks them; into a pipe each line goes whole.
    std::string want = replace_all(fill(c.report), "@APP@", app_.string());
    want = replace_all(want, "@NO_DESKTOP_TEXT@", no_desktop(true));
    want = replace_all(want, "@NO_DESKTOP_BINARY@", no_desktop(false));
    EXPECT_EQ(got.out, unwrapped_report(want));
    if (settings_path(root_).size() == std::string_view("/tmp/zerudud-e2e-XXXXXX").size()) {
      EXPECT_EQ(report_on_terminal(checker_, root_, launch.args, 80), want);
    }
    EXPECT_EQ(got.err, "");
  }
}

// A file's bytes.
std::string read_bytes(const fs::path& path) {
  std::string bytes;
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  if (file != nullptr) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(file);
  }
  return bytes;
}

// Points a dynamically linked program at a loader (its PT_INTERP) that is not there.
void lose_loader(std::string& program) {
  ElfW(Ehdr) header;
  ASSERT_GE(program.size(), sizeof header);
  std::memcpy(&header, program.data(), sizeof header);
  const std::string missing("/zerudud-no-such-loader\0", 24);
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) entry;
    const std::size_t at = header.e_phoff + i * header.e_phentsize;
    ASSERT_LE(at + sizeof entry, program.size());
    std::memcpy(&entry, program.data() + at, sizeof entry);
    if (entry.p_type == PT_INTERP) {
      ASSERT_GE(entry.p_filesz, missing.size()) << "the loader's path is too short to replace";
      program.replace(entry.p_offset, missing.size(), missing);
      return;
    }
  }
  ADD_FAILURE() << "the recorder names no loader: it is not dynamically linked";
}

// Where ptrace does not answer truly, the check runs nothing of the tool's. It asks the system
// through a child that a seccomp filter kills at its first system call after execve; where
// seccomp filters are refused too, it judges the start from the files as the system would: the
// launcher's own search, each file by its format (a program's program headers and loader
// too), a "#!" line's interpreter too, at most five of them in a row. Each case runs both ways.
TEST_F(E2e, CheckWherePtraceDoesNotAnswer) {
  struct Case {
    const char* name;
    const char* ptrace;  // how ptrace answers: "fake" (0, doing nothing) or "refuse" (EPERM)
    const char* tool;    // @ROOT@/tool's text; null: the recorder, itself or changed by `change`
    int status;
    const char* asked;              // the report's line on the start where seccomp answers
    const char* judged;             // where seccomp is refused too and the files are judged
    std::vector<std::string> args;  // what the recorder received; empty: it never ran
    void (*change)(std::string& program) = {};  // makes @ROOT@/tool from the recorder's bytes
    bool held_for_writing = false;  // this process holds @ROOT@/tool open for writing meanwhile
    Skip skip = {};
  };
  constexpr Skip kLateFailure = {kUnderRunPrefix,
                                 "valgrind ends a process whose exec the system refuses after "
                                 "valgrind's own checks passed, and the start looks successful"};
  constexpr Skip kFilterUnderValgrind = {
      kUnderRunPrefix,
      "valgrind's own system calls meet the probe's seccomp filter before its exec, so the check "
      "judges from the files"};
  const char* const to_recorder = "#!/bin/sh\nexec @TOOL@ \"$@\"\n";
  const Case cases[] = {
      {"a ptrace that only pretends to trace",
       "fake",
       nullptr,
       0,
       "the system starts \"@ROOT@/recorder\"",
       "judged from the files, the system would start \"@ROOT@/recorder\"",
       {"@TOOL@", "p.prj"}},
      {"neither a program nor a script",
       "refuse",
       "text\n",
       -3,
       "the system refuses to start it: Exec format error (\"@ROOT@/tool\")",
       "judged from the files, the system would refuse to start it: Exec format error "
       "(\"@ROOT@/tool\")",
       {}},
      {"a missing interpreter",
       "refuse",
       "#!/zerudud-no-such-interpreter -x\n",
       -3,
       "the system refuses to start it: No such file or directory (\"@ROOT@/tool\")",
       "judged from the files, the system would refuse to start it: No such file or directory "
       "(\"@ROOT@/tool\")",
       {},
       {},
       false,
       kLateFailure},
      {"a script whose interpreter runs",
       "refuse",
       to_recorder,
       0,
       "the system starts \"@ROOT@/tool\"",
       "judged from the files, the system would start \"@ROOT@/tool\"",
       {"@TOOL@", "p.prj"}},
      {"scripts each the interpreter of the one before, five in a row",
       "refuse",
       "#! \t@ROOT@/s2\n",
       0,
       "the system starts \"@ROOT@/tool\"",
       "judged from the files, the system would start \"@ROOT@/tool\"",
       {"@TOOL@", "@ROOT@/s4", "@ROOT@/s3", "@ROOT@/s2", "@ROOT@/tool", "p.prj"}},
      {"six in a row",
       "refuse",
       "#!@ROOT@/s1\n",
       -3,
       "the system refuses to start it: Too many levels of symbolic links (\"@ROOT@/tool\")",
       "judged from the files, the system would refuse to start it: Too many levels of symbolic "
       "links (\"@ROOT@/tool\")",
       {},
       {},
       false,
       kLateFailure},
      // The program headers must be in the file; an ELF header of 64 bytes names them, 20 bytes
      // hold not even their size.
      {"a program cut after its first 64 bytes",
       "refuse",
       nullptr,
       -3,
       "the system refuses to start it: Exec format error (\"@ROOT@/tool\")",
       "judged from the files, the system would refuse to start it: Exec format error "
       "(\"@ROOT@/tool\")",
       {},
       [](std::string& program) { program.resize(64); }},
      {"a program cut after its first 20 bytes",
       "refuse",
       nullptr,
       -3,
       "the system refuses to start it: Exec format error (\"@ROOT@/tool\")",
       "judged from the files, the system would refuse to start it: Exec format error "
       "(\"@ROOT@/tool\")",
       {},
       [](std::string& program) { program.resize(20); }},
      {"a program whose loader is not there",
       "refuse",
       nullptr,
       -3,
       "the system refuses to start it: No such file or directory (\"@ROOT@/tool\")",
       "judged from the files, the system would refuse to start it: No such file or directory "
       "(\"@ROOT@/tool\")",
       {},
       lose_loader,
       false,
       kLateFailure},
      // Linux reads the fields in its own byte order, whatever e_ident says.
      {"a program marked big-endian",
       "refuse",
       nullptr,
       0,
       "the system starts \"@ROOT@/tool\"",
       "judged from the files, the system would start \"@ROOT@/tool\"",
       {"@ROOT@/tool", "p.prj"},
       [](std::string& program) { program[5] = 2; }},
      {"a program held open for writing",
       "refuse",
       nullptr,
       -3,
       "the system refuses to start it: Text file busy (\"@ROOT@/tool\")",
       "judged from the files, the system would refuse to start it: Text file busy "
       "(\"@ROOT@/tool\")",
       {},
       [](std::string&) {},
       true,
       kLateFailure},
  };
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  write_file(root_ / "s1", fill("#!@ROOT@/s2\n"));
  write_file(root_ / "s2", fill("#!@ROOT@/s3\n"));
  write_file(root_ / "s3", fill("#!@ROOT@/s4\n"));
  write_file(root_ / "s4", fill("#!@ROOT@/s5\n"));
  write_file(root_ / "s5", fill(to_recorder));
  const std::string recorder = read_bytes(recorder_);
  for (const Case& c : cases) {
    std::error_code ignored;
    const bool own_tool = c.tool != nullptr || c.change != nullptr;
    write_settings(own_tool ? "ZUD_OVOD_TOLV = @ROOT@/tool\n" : "ZUD_OVOD_TOLV = @TOOL@\n");
    if (c.tool != nullptr) {
      write_file(root_ / "tool", fill(c.tool));
    } else if (c.change != nullptr) {
      std::string program = recorder;
      c.change(program);
      write_file(root_ / "tool", program);
    }
    for (const char* const name : {"tool", "s1", "s2", "s3", "s4", "s5"}) {
      fs::permissions(root_ / name, fs::perms::owner_all, ignored);
    }
    const int writer =
        c.held_for_writing ? ::open((root_ / "tool").c_str(), O_WRONLY | O_CLOEXEC) : -1;
    ASSERT_EQ(writer >= 0, c.held_for_writing) << std::strerror(errno);
    // Seccomp answers, or is refused too and the files are judged.
    for (const bool filters : {true, false}) {
      const std::string name = std::string(c.name) + (filters ? "" : ", seccomp refused too");
      SCOPED_TRACE(name);
      const char* const start = filters ? c.asked : c.judged;
      if (left_out(name, filters ? kFilterUnderValgrind : c.skip)) {
        continue;
      }
      fs::remove(record_, ignored);
      Launch launch({"p.prj"});
      launch.within = {kConfineFile, c.ptrace, filters ? "allowed" : "refused"};
      launch.env = {kNoLeakCheck};
      const Outcome predicted = run_program(checker_, launch);
      EXPECT_EQ(read_record(record_), record_of({})) << "zerudud-check ran the tool";
      EXPECT_EQ(predicted.status, exit_code(c.status));
      const std::string report = unwrapped_report(predicted.out);
      EXPECT_NE(report.find("\n  " + fill(start) + "\n"), std::string::npos) << predicted.out;
      EXPECT_EQ(report.find("\n(likely: ") != std::string::npos, !filters) << predicted.out;
      const Outcome got = run_program(launcher_, launch);
      EXPECT_EQ(got.status, exit_code(c.status));
      EXPECT_EQ(read_record(record_), record_of(c.args));
    }
    if (writer >= 0) {
      ::close(writer);
    }
  }
}

// Where the user has reached its limit of processes, the start fails: zerudud-check's probe
// cannot make its own process either, and says so with the system's reason. Root ignores the
// limit, so as root the programs run as the user "nobody".
TEST_F(E2e, CheckAtTheLimitOfProcesses) {
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  Launch launch({"p.prj"});
  launch.within = {"prlimit", "--nproc=1"};
  launch.env = {kNoLeakCheck};
  Account nobody = {};
  if (!as_nobody_where_root(launch, nobody, {root_, app_, work_},
                            {app_ / "ZERUDUD.ini", work_ / "p.prj"},
                            "root ignores the limit, and there is no user \"nobody\"")) {
    GTEST_SKIP();
  }
  const Outcome predicted = run_program(checker_, launch);
  EXPECT_EQ(predicted.status, exit_code(-3));
  EXPECT_NE(
      unwrapped_report(predicted.out)
          .find("\n  the system refuses to start it: " + std::string(std::strerror(EAGAIN)) +
                "\n  hint: no new process can be made now: the user's limit of processes (ulimit "
                "-u) or the system's memory is reached\n"),
      std::string::npos)
      << predicted.out;
  const Outcome got = run_program(launcher_, launch);
  EXPECT_EQ(got.status, exit_code(-3));
  EXPECT_EQ(read_record(record_), record_of({}));
}

// A project from a pipe whose writer stays open: the report reads it only as far as the
// launcher does (no tag after the one that makes the family certain, nothing past a Ctrl-Z,
// where the look-alikes end too), says so, and ends.
TEST_F(E2e, CheckReadsAPipeOnlyAsFarAsTheLauncher) {
  using namespace std::string_literals;
  const GoldenCase cases[] = {
      {"TOLV makes the family certain", "ZUD_OVOD_TOLV = @TOOL@\n",
       "x <cpu>MUK <cpu>TOLV <cpu>PEXO\n<cpu>MUK\n", 0,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for TOLV: "@ROOT@/recorder"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "@ROOT@/recorder"}}) +
           R"(
Project: "fifo.prj"
  deciding tag: <cpu>TOLV at line 1, column 12 (piece 1 of that line; a piece is a line, or @PIECE@ characters of a longer one)
  also in that piece: <cpu>MUK at column 3
  TOLV wins: within the first piece that holds a tag, @KEY_ORDER@
  the project is not a regular file: zerudud-check read it only as far as zerudud does

Double-click
  does not apply: the project is no file on a disk

Start
  command line: @ROOT@/recorder "fifo.prj"
  argument vector: [@ROOT@/recorder] [fifo.prj]
  the system starts "@ROOT@/recorder"

status 0: the tool is started
settings file: @APP@/ZERUDUD.ini
)"},
      {"a Ctrl-Z ends the text", "ZUD_OVOD_TOLV = @TOOL@\n", "abc\x1a<cpu>TOLV\n<cpu>tolv\n"s, 1,
       R"(Settings file: @APP@/ZERUDUD.ini
  in the folder of the path zerudud is started by, 
      "@APP@/zerudud"
  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini

Settings lines
  line 1: tool command for TOLV: "@ROOT@/recorder"

Tool commands
)" + family_lists::tool_commands({{"TOLV", "@ROOT@/recorder"}}) +
           R"(
Project: "fifo.prj"
  no family tag: looked for @TAGS@, matched exactly
  the project is not a regular file: zerudud-check read it only as far as zerudud does

Double-click
  does not apply: the project is no file on a disk

What zerudud does
  prints nothing

status 1: the project holds no family tag
settings file: @APP@/ZERUDUD.ini
)"},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(app_ / "ZERUDUD.ini", ignored);
    write_settings(c.settings);
    const OpenFifo fifo(work_ / "fifo.prj", c.project);
    Launch launch({"fifo.prj"});
    launch.argv0 = checker_.string();
    const Outcome got = run_program(checker_, launch);
    EXPECT_EQ(got.status, exit_code(c.status));
    EXPECT_EQ(got.out, unwrapped_report(replace_all(fill(c.report), "@APP@", app_.string())));
    EXPECT_EQ(got.err, "");
  }
}

// The settings file alone, and the usage.
TEST_F(E2e, CheckWithoutAProject) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool settings;
    int status;
    const char* out_starts;  // the first bytes of standard output
    const char* err;
    const char* ends = "";  // the last bytes of standard output: the status, the settings file
  };
  std::string accents;
  for (int i = 0; i < 100; ++i) {
    accents += "\xC3\xA9";  // é
  }
  const std::string cut_name = "Project: \n    \"" + accents.substr(0, 2 * 74) + "\n    " +
                               accents.substr(2 * 74) + ".prj\"\n  cannot be opened";
  std::string faces;
  for (int i = 0; i < 40; ++i) {
    faces += "\xF0\x9F\x98\x80";  // U+1F600, two columns as two UTF-16 characters
  }
  const std::string cut_faces = "Project: \n    \"" + faces.substr(0, 4 * 37) + "\n    " +
                                faces.substr(4 * 37) + ".prj\"\n  cannot be opened";
  const Case cases[] = {
      {"settings that can be read",
       {},
       true,
       0,
       "Settings file: @ROOT@/app/ZERUDUD.ini\n",
       "",
       "\nstatus 0: the settings file can be read\nsettings file: @ROOT@/app/ZERUDUD.ini\n"},
      {"settings that cannot be read",
       {},
       false,
       -5,
       "Settings file: ",
       "",
       "\nstatus -5: the settings file fails to open\nsettings file (missing or unreadable): "
       "@ROOT@/app/ZERUDUD.ini\n"},
      {"another settings file",
       {"--settings", "@ROOT@/none.ini"},
       true,
       -5,
       "Settings file: @ROOT@/none.ini\n  given with --settings\n  cannot be read: there is no "
       "such file (No such file or directory)\n",
       "",
       "\nstatus -5: the settings file fails to open\nsettings file (missing or unreadable): "
       "@ROOT@/none.ini\n"},
      {"another settings file in the root folder",
       {"--settings", "/zerudud-none.ini"},
       true,
       -5,
       "Settings file: /zerudud-none.ini\n",
       ""},
      {"arguments after the project",
       {"none.prj", "and", "more.prj"},
       true,
       -2,
       "Only the first argument is the project: zerudud ignores the 2 after it, \n"
       "    beginning with \"and\"; quote a path that holds blanks\n\nProject: \"none.prj\"\n"
       "  cannot be opened",
       "",
       "\nstatus -2: the project file fails to open\nsettings file: @ROOT@/app/ZERUDUD.ini\n"},
      // A line breaks after its last blank; a part with none is cut after 79 characters, never
      // inside one.
      {"a long name without blanks, in two-byte characters",
       {accents + ".prj"},
       true,
       -2,
       cut_name.c_str(),
       ""},
      {"a long name of characters from U+10000 on",
       {faces + ".prj"},
       true,
       -2,
       cut_faces.c_str(),
       ""},
      {"a project that does not open, with a settings file given",
       {"--settings", "@ROOT@/none.ini", "none.prj"},
       true,
       -2,
       "Project: \"none.prj\"\n  cannot be opened",
       "",
       "\nstatus -2: the project file fails to open\nsettings file: @ROOT@/none.ini\n"},
      {"--help", {"--help"}, true, 0, "usage: zerudud-check", ""},
      {"--version", {"--version"}, true, 0, "zerudud-check 1.0\n", ""},
      {"an unknown option",
       {"--frobnicate", "p.prj"},
       true,
       64,
       "",
       "zerudud-check: unknown option --frobnicate\nzerudud-check: for a project of that name, "
       "write \"--\" first: zerudud-check -- --frobnicate\nusage: zerudud-check"},
      {"a project whose name begins with a dash",
       {"-dash.proj"},
       true,
       64,
       "",
       "zerudud-check: unknown option -dash.proj\nzerudud-check: for a project of that name, "
       "write \"--\" first: zerudud-check -- -dash.proj\nusage: zerudud-check"},
      {"--settings without its file",
       {"--settings"},
       true,
       64,
       "",
       "zerudud-check: --settings needs a FILE\nusage: zerudud-check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(app_ / "ZERUDUD.ini", ignored);
    if (c.settings) {
      write_settings(kSettings);
    }
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(fill(arg));
    }
    const Outcome got = run_program(checker_, Launch(args));
    EXPECT_EQ(got.status, exit_code(c.status));
    const std::string starts = unwrapped_report(fill(c.out_starts));
    EXPECT_EQ(got.out.substr(0, starts.size()), starts) << got.out;
    EXPECT_EQ(got.err.substr(0, std::string_view(c.err).size()), c.err);
    const std::string ends = unwrapped_report(fill(c.ends));
    EXPECT_EQ(got.out.substr(got.out.size() - std::min(got.out.size(), ends.size())), ends)
        << got.out;
    if (c.status != 64 && (c.args.empty() || c.args[0] == "--settings")) {
      const std::string last = "status " + std::to_string(c.status) + ": ";
      EXPECT_NE(got.out.rfind(last), std::string::npos) << "no status line:\n" << got.out;
    }
  }
}

// --wait, as the explain entry's terminal runs it: the report ends by asking for a key. Each
// run here has a session of its own and so no terminal, where the wait returns at once.
TEST_F(E2e, CheckAsksForAKeyWithWait) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    bool asks;
  };
  const Case cases[] = {
      {"--wait and a project", {"--wait", "none.prj"}, -2, true},
      {"--wait and the settings alone", {"--wait"}, 0, true},
      {"--wait among the options",
       {"--settings", "@APP@/ZERUDUD.ini", "--wait", "none.prj"},
       -2,
       true},
      {"no --wait", {"none.prj"}, -2, false},
      {"--wait after the project, which zerudud ignores", {"none.prj", "--wait"}, -2, false},
  };
  write_settings(kSettings);
  const std::string closing = "\n\nPress a key to close.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(replace_all(arg, "@APP@", app_.string()));
    }
    const Outcome got = run_program(checker_, Launch(args));
    EXPECT_EQ(got.status, exit_code(c.status));
    const std::size_t asked = got.out.find("Press a key");
    if (c.asks) {
      ASSERT_GE(got.out.size(), closing.size()) << got.out;
      EXPECT_EQ(got.out.substr(got.out.size() - closing.size()), closing) << got.out;
      EXPECT_EQ(asked, got.out.size() - closing.size() + 2) << "asked more than once";
    } else {
      EXPECT_EQ(asked, std::string::npos) << got.out;
    }
    EXPECT_EQ(got.err, "");
  }
}

// --open, as the desktop entry runs it: the launcher beside the checker opens the project and
// its status is the checker's; when it starts no tool, a notification says why, through
// notify-send, else gdbus, else standard error alone.
TEST_F(E2e, CheckOpensAsADoubleClickDoes) {
  struct Case {
    const char* name;
    const char* project;
    std::vector<const char*> stand_ins;  // notifiers on the search path, which has nothing else
    int status;
    std::vector<std::string> tool;  // what the tool received; empty: not started
    const char* err;                // what the checker and the launcher write on standard error
    const char* notified;           // the arguments a stand-in received, each ended by '|'
  };
  const char* const no_tag =
      "zerudud: The project p.prj names no tool: zerudud looks in its text for @TAGS_OR@, "
      "written exactly so, and found none; add the one for its tool\n"
      "zerudud: For the whole story, open the project with \"Explain with zerudud-check\" "
      "(under Open With)\n";
  const Case cases[] = {
      {"a project that starts its tool",
       "<cpu>TOLV\n",
       {"notify-send"},
       0,
       {"@TOOL@", "p.prj"},
       "",
       ""},
      {"no tag, through notify-send",
       "none\n",
       {"notify-send", "gdbus"},
       1,
       {},
       no_tag,
       "notify-send|--app-name=zerudud|zerudud|The project p.prj names no tool: zerudud looks "
       "in its text for @XML_TAGS_OR@, written exactly so, "
       "and found none; add the one for its tool\nFor the whole story, open the project with "
       "\"Explain with zerudud-check\" (under Open With)|"},
      {"no tag, through gdbus",
       "none\n",
       {"gdbus"},
       1,
       {},
       no_tag,
       "gdbus|call|--session|--dest|org.freedesktop.Notifications|--object-path|"
       "/org/freedesktop/Notifications|--method|org.freedesktop.Notifications.Notify|--|"
       "'zerudud'|0|''|'zerudud'|'The project p.prj names no tool: zerudud looks in its text "
       "for @XML_TAGS_OR@, written exactly so, and found "
       "none; add the one for its tool\nFor the whole story, open the project with \"Explain "
       "with zerudud-check\" (under Open With)'|[]|{}|-1|"},
      {"no tag, standard error alone", "none\n", {}, 1, {}, no_tag, ""},
      {"no tool for the family",
       "<cpu>PEXO\n",
       {"notify-send"},
       -6,
       {},
       "zerudud: No tool is set for PEXO projects such as p.prj: add a line \"ZUD_OVOD_PEXO = \" "
       "followed by the tool's command to @APP@/ZERUDUD.ini\n"
       "zerudud: For the whole story, open the project with \"Explain with zerudud-check\" "
       "(under Open With)\n",
       "notify-send|--app-name=zerudud|zerudud|No tool is set for PEXO projects such as p.prj: "
       "add a line \"ZUD_OVOD_PEXO = \" followed by the tool's command to @APP@/ZERUDUD.ini\n"
       "For the whole story, open the project with \"Explain with zerudud-check\" (under Open "
       "With)|"},
      {"the family's line passed over: its number and the fix",
       "<cpu>MUK\n",
       {"notify-send"},
       -6,
       {},
       "zerudud: Line 2 of @APP@/ZERUDUD.ini was passed over: write a blank on each side of '=', "
       "as in ZUD_OVOD_MUK = muk --new\n"
       "zerudud: For the whole story, open the project with \"Explain with zerudud-check\" "
       "(under Open With)\n",
       "notify-send|--app-name=zerudud|zerudud|Line 2 of @APP@/ZERUDUD.ini was passed over: write "
       "a blank on each side of '=', as in ZUD_OVOD_MUK = muk --new\nFor the whole story, open "
       "the project with \"Explain with zerudud-check\" (under Open With)|"},
  };
  write_settings("ZUD_OVOD_TOLV = @TOOL@\nZUD_OVOD_MUK=muk --new\n");
  const fs::path notified = root_ / "notified";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(root_ / "notifiers", ignored);
    fs::remove(notified, ignored);
    fs::remove(record_, ignored);
    fs::create_directory(root_ / "notifiers");
    for (const char* const name : c.stand_ins) {
      const fs::path stand_in = root_ / "notifiers" / name;
      write_file(stand_in,
                 "#!/bin/sh\nprintf '%s|' \"${0##*/}\" \"$@\" >" + notified.string() + "\n");
      fs::permissions(stand_in, fs::perms::owner_all);
    }
    write_file(work_ / "p.prj", c.project);
    Launch launch({"--open", "p.prj"});
    launch.env = {"PATH=" + (root_ / "notifiers").string()};
    const Outcome got = run_program(checker_, launch);
    const std::string app = app_.string();
    EXPECT_EQ(got.status, exit_code(c.status));
    EXPECT_EQ(got.out, c.status == -6 ? "TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n" : "");
    EXPECT_EQ(got.err, replace_all(with_families(c.err), "@APP@", app));
    EXPECT_EQ(read_record(record_), record_of(c.tool));
    std::FILE* const file = std::fopen(notified.c_str(), "rb");
    std::string text;
    if (file != nullptr) {
      char buffer[1024];
      text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
      std::fclose(file);
    }
    EXPECT_EQ(text, replace_all(with_families(c.notified), "@APP@", app));
  }
}

// A tool that does not start: the sentence of --open names the settings line that sets its
// command and the fix, in the words of the report's hint.
TEST_F(E2e, TheSentenceOfAToolThatDidNotStartSaysTheFix) {
  struct Case {
    const char* name;
    const char* command;
    const char* program;  // as the sentence names it, before the system's words
    int error;            // the system's error
    const char* fix;
  };
  const Case cases[] = {
      {"a program path with a blank, not in quotes", "@ROOT@/My Tools/tool --x", "@ROOT@/My",
       ENOENT,
       "the program's path holds a blank and is not in double quotes, so the system takes its "
       "first word for the program; write: ZUD_OVOD_TOLV = \"@ROOT@/My Tools/tool\" --x"},
      {"a bare name in no folder", "zerudud-no-such-tool", "zerudud-no-such-tool", ENOENT,
       "\"zerudud-no-such-tool\" is in no folder of the search path; write the program's full "
       "path"},
      {"a script without the execute bit", "@ROOT@/plain.sh", "@ROOT@/plain.sh", EACCES,
       "you may not run \"@ROOT@/plain.sh\"; let yourself run it (chmod +x), or write its "
       "interpreter before it"},
      {"a script without \"#!\"", "@ROOT@/lines", "@ROOT@/lines", ENOEXEC,
       "\"@ROOT@/lines\" is neither a program nor a script that begins with a \"#!\" line; make "
       "its first line one, such as #!/bin/sh, or write its interpreter before it"},
      {"a folder as the program", "@ROOT@/work", "@ROOT@/work", EACCES,
       "\"@ROOT@/work\" is a folder, not a program; write the path of the program in it"},
  };
  make_tool_in_folder_with_blank(root_);
  write_file(root_ / "plain.sh", "#!/bin/sh\n");
  fs::permissions(root_ / "plain.sh", fs::perms::owner_read | fs::perms::owner_write);
  write_file(root_ / "lines", "echo no interpreter line\n");
  fs::permissions(root_ / "lines", fs::perms::owner_all);
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_settings(("# tools\nZUD_OVOD_TOLV = " + std::string(c.command) + "\n").c_str());
    const Outcome report = run_program(checker_, Launch({"p.prj"}));
    EXPECT_EQ(report.status, exit_code(-3));
    EXPECT_NE(unwrapped_report(report.out).find("\n  hint: " + fill(c.fix) + "\n"),
              std::string::npos)
        << report.out;
    Launch launch({"--open", "p.prj"});
    launch.env = {"PATH=" + (root_ / "no-notifiers").string()};
    const Outcome opened = run_program(checker_, launch);
    EXPECT_EQ(opened.status, exit_code(-3));
    const std::string sentence = opened.err.substr(0, opened.err.find('\n') + 1);
    EXPECT_EQ(sentence,
              fill("zerudud: The TOLV tool for p.prj did not start: " + std::string(c.program) +
                   ": " + std::strerror(c.error) + ". Line 2 of ") +
                  app_.string() + "/ZERUDUD.ini (ZUD_OVOD_TOLV): " + fill(c.fix) + "\n");
  }
}

// --open with a project from a pipe whose writer stays open: the launcher takes the bytes, so
// the summary names its status alone rather than read the pipe again, and the check ends.
TEST_F(E2e, CheckOpensAPipeOnce) {
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  const OpenFifo fifo(work_ / "fifo.prj", "<cpu>MUK\n");
  Launch launch({"--open", "fifo.prj"});
  launch.env = {"PATH=" + (root_ / "no-notifiers").string()};
  const Outcome got = run_program(checker_, launch);
  EXPECT_EQ(got.status, exit_code(-6));
  EXPECT_EQ(got.out, "TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT\n");
  EXPECT_EQ(got.err,
            "zerudud: The run of zerudud ended with status -6 for fifo.prj: no tool is configured "
            "for the project's family\n"
            "zerudud: For the whole story, open the project with \"Explain with zerudud-check\" "
            "(under Open With)\n");
}

// The user's own settings file ($XDG_CONFIG_HOME/zerudud/ZERUDUD.ini) comes before the one beside
// the launcher: the launcher reads it, the report heads with it, and one that is there but does
// not open ends the run, told, rather than passed over for the other file.
TEST_F(E2e, TheUsersOwnSettingsComeFirst) {
  struct Case {
    const char* name;
    const char* own;  // the user's own file; null: a folder in its place
    int status;
    const char* err;                // the launcher's standard error
    std::vector<std::string> tool;  // what the tool received; empty: not started
    const char* report_part;        // a part of the report, its lines joined
    const char* report_end;
  };
  const Case cases[] = {
      {"the user's own file wins",
       "ZUD_OVOD_TOLV = @TOOL@ mine\n",
       0,
       "",
       {"@TOOL@", "mine", "p.prj"},
       "Settings file: @ROOT@/config/zerudud/ZERUDUD.ini\n"
       "  your own settings file, which zerudud reads before any other\n\nSettings lines\n",
       "settings file: @ROOT@/config/zerudud/ZERUDUD.ini\n"},
      {"a folder in its place",
       nullptr,
       -5,
       kNoSettingsLines,
       {},
       "Settings file: @ROOT@/config/zerudud/ZERUDUD.ini\n"
       "  your own settings file, which zerudud reads before any other\n"
       "  cannot be read: it is a folder\n"
       "  hint: zerudud reads no other settings file while this one is there; let yourself read "
       "it, or remove it\n",
       "settings file (missing or unreadable): @ROOT@/config/zerudud/ZERUDUD.ini\n"},
  };
  write_settings(kSettings);
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  const fs::path own = root_ / "config" / "zerudud" / "ZERUDUD.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(root_ / "config", ignored);
    fs::remove(record_, ignored);
    fs::create_directories(c.own != nullptr ? own.parent_path() : own);
    if (c.own != nullptr) {
      write_file(own, fill(c.own));
    }
    const Outcome report = run_program(checker_, Launch({"p.prj"}));
    EXPECT_EQ(report.status, exit_code(c.status));
    const std::string joined = unwrapped_report(report.out);
    EXPECT_NE(joined.find(fill(c.report_part)), std::string::npos) << report.out;
    EXPECT_EQ(joined.substr(joined.size() - std::min(joined.size(), fill(c.report_end).size())),
              fill(c.report_end));
    const Outcome got = run_program(launcher_, Launch({"p.prj"}));
    EXPECT_EQ(got.status, exit_code(c.status));
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(read_record(record_), record_of(c.tool));
  }
}

// A settings file that the user may not change, as a package's in /etc: the report and the
// sentence of --open say where the user's own copy goes. As root, which may change any file, the
// programs run as the user "nobody".
TEST_F(E2e, ASettingsFileTheUserMayNotChange) {
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  write_file(work_ / "p.prj", "<cpu>MUK\n");
  Launch launch({"p.prj"});
  Account nobody = {};
  if (!as_nobody_where_root(launch, nobody, {root_, app_, work_}, {work_ / "p.prj"},
                            "root may change any file, and there is no user \"nobody\"")) {
    GTEST_SKIP();
  }
  fs::permissions(app_ / "ZERUDUD.ini",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Outcome report = run_program(checker_, launch);
  EXPECT_EQ(report.status, exit_code(-6));
  EXPECT_NE(unwrapped_report(report.out)
                .find(fill("\n  hint: you may not change this file; copy it to "
                           "@ROOT@/config/zerudud/ZERUDUD.ini and edit the copy, which zerudud "
                           "reads first\n")),
            std::string::npos)
      << report.out;
  launch.args = {"--open", "p.prj"};
  launch.env = {"PATH=" + (root_ / "no-notifiers").string()};
  const Outcome opened = run_program(checker_, launch);
  EXPECT_EQ(opened.status, exit_code(-6));
  EXPECT_NE(opened.err.find(fill("; you may not change that file: copy it to "
                                 "@ROOT@/config/zerudud/ZERUDUD.ini and edit the copy, which "
                                 "zerudud reads first\n")),
            std::string::npos)
      << opened.err;
}

// Started through a link in a folder without settings (the tar's bin/), the report heads with
// the file read beside the running executable, or the one there that does not open, and names
// the folder of argument 0 after it as a place looked at first.
TEST_F(E2e, TheReportThroughALinkHeadsWithTheFileRead) {
  fs::create_directory(root_ / "bin");
  fs::create_symlink(launcher_, root_ / "bin" / "zerudud");
  fs::create_symlink(checker_, root_ / "bin" / "zerudud-check");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  const std::string looked =
      "  in the running executable's own folder: the path zerudud is started by, "
      "\"@ROOT@/bin/zerudud\", is a link to it, or names another folder\n";
  const std::string passed_over =
      "  no file of your own at @ROOT@/config/zerudud/ZERUDUD.ini\n"
      "  before it, zerudud looked in the folder of the path it is started by: "
      "@ROOT@/bin/ZERUDUD.ini: there is "
      "no such file (No such file or directory)\n";
  Launch launch({"p.prj"});
  launch.argv0 = (root_ / "bin" / "zerudud-check").string();
  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "the file beside the executable is read" : "it is a folder");
    std::error_code ignored;
    fs::remove(app_ / "ZERUDUD.ini", ignored);
    write_settings(readable ? kSettings : nullptr);
    if (!readable) {
      fs::create_directory(app_ / "ZERUDUD.ini");
    }
    const Outcome got = run_program(root_ / "bin" / "zerudud-check", launch);
    EXPECT_EQ(got.status, exit_code(readable ? 0 : -5));
    const std::string report = unwrapped_report(got.out);
    const std::string heading =
        replace_all(fill("Settings file: @APP@/ZERUDUD.ini\n" + looked +
                         (readable ? "" : "  cannot be read: it is a folder\n") + passed_over),
                    "@APP@", app_.string());
    EXPECT_EQ(report.substr(0, heading.size()), heading) << got.out;
    const std::string ending =
        replace_all(readable ? "settings file: @APP@/ZERUDUD.ini\n"
                             : "settings file (missing or unreadable): @APP@/ZERUDUD.ini\n",
                    "@APP@", app_.string());
    EXPECT_EQ(report.substr(report.size() - std::min(report.size(), ending.size())), ending);
  }
}

// The Double-click part against desktops built in the case's folders: the MIME database with
// zerudud's package (update-mime-database, where installed) or none, mimeapps.list files, desktop
// entries and a mimeinfo.cache. Where gio is installed, GLib's own answer for the same folders
// names the same content type and default application.
TEST_F(E2e, CheckSaysWhatADoubleClickOpens) {
  // zerudud's package: in no MIME database, in one built from it, or only in data/mime/packages,
  // where no database was built.
  enum class Database { none, built, not_built };
  struct Case {
    const char* name;
    Database database;
    const char* exec;         // Exec of data/applications/zerudud.desktop
    const char* desktop;      // XDG_CURRENT_DESKTOP; empty: none
    const char* mimeapps;     // config/mimeapps.list
    const char* per_desktop;  // config/x-test-mimeapps.list; null: none
    const char* part;         // the Double-click part after its content type
  };
  constexpr const char* kOwn = "application/x-zerudud-project";
  constexpr const char* kFound =
      "  content type: application/x-zerudud-project, by its content (a magic rule of priority "
      "50)\n";
  const Case cases[] = {
      {"zerudud's type, this copy the default", Database::built, "@APP@/zerudud-check --open %f",
       "", "[Default Applications]\napplication/x-zerudud-project=zerudud.desktop\n", nullptr,
       "  default application: zerudud.desktop, by [Default Applications] in "
       "@ROOT@/config/mimeapps.list, line 2\n"
       "  desktop entry: @ROOT@/data/applications/zerudud.desktop\n"
       "  its Exec starts: \"@APP@/zerudud-check\" (@APP@/zerudud-check)\n"
       "  a double-click opens this project with zerudud (this copy)\n"},
      {"another copy of zerudud", Database::built, "@ROOT@/other/zerudud-check --open %f", "",
       "[Default Applications]\napplication/x-zerudud-project=zerudud.desktop\n", nullptr,
       "  default application: zerudud.desktop, by [Default Applications] in "
       "@ROOT@/config/mimeapps.list, line 2\n"
       "  desktop entry: @ROOT@/data/applications/zerudud.desktop\n"
       "  its Exec starts: \"@ROOT@/other/zerudud-check\" (@ROOT@/other/zerudud-check)\n"
       "  a double-click opens this project with zerudud, but another copy: "
       "@ROOT@/other/zerudud-check\n"
       "  help: run this copy's \"zerudud-associate .prj\" to have double-clicks start it\n"},
      {"the current desktop's own list wins", Database::built, "@APP@/zerudud-check --open %f",
       "X-Test", "[Default Applications]\napplication/x-zerudud-project=zerudud.desktop\n",
       "[Default Applications]\napplication/x-zerudud-project=other.desktop\n",
       "  default application: other.desktop, by [Default Applications] in "
       "@ROOT@/config/x-test-mimeapps.list, line 2\n"
       "  desktop entry: @ROOT@/share/applications/other.desktop\n"
       "  its Exec starts: \"@ROOT@/other-app\" (@ROOT@/other-app)\n"
       "  a double-click opens this project with other.desktop (@ROOT@/other-app)\n"
       "  help: run \"gio mime application/x-zerudud-project zerudud.desktop\" to make zerudud "
       "the default\n"},
      {"zerudud's entry removed for the type", Database::built, "@APP@/zerudud-check --open %f", "",
       "[Removed Associations]\napplication/x-zerudud-project=zerudud.desktop;\n", nullptr,
       "  zerudud.desktop is taken away from application/x-zerudud-project by [Removed "
       "Associations] in @ROOT@/config/mimeapps.list, line 2\n"
       "  default application: none; no mimeapps.list, defaults.list or installed desktop entry "
       "names one for application/x-zerudud-project\n"
       "  a double-click opens this project with nothing\n"
       "  help: delete \"zerudud.desktop;\" from that line of @ROOT@/config/mimeapps.list\n"},
      {"a default that names a missing entry", Database::built, "@APP@/zerudud-check --open %f", "",
       "[Default Applications]\napplication/x-zerudud-project=gone.desktop\n", nullptr,
       "  passed over: gone.desktop, the default in @ROOT@/config/mimeapps.list, line 2, is not "
       "installed\n"
       "  default application: zerudud.desktop, the first installed entry for the type in "
       "@ROOT@/data/applications/mimeinfo.cache, line 2\n"
       "  desktop entry: @ROOT@/data/applications/zerudud.desktop\n"
       "  its Exec starts: \"@APP@/zerudud-check\" (@APP@/zerudud-check)\n"
       "  a double-click opens this project with zerudud (this copy)\n"},
      {"zerudud's type not installed", Database::none, "@APP@/zerudud-check --open %f", "",
       "[Default Applications]\ntext/plain=other.desktop\n", nullptr,
       "  default application: other.desktop, by [Default Applications] in "
       "@ROOT@/config/mimeapps.list, line 2\n"
       "  desktop entry: @ROOT@/share/applications/other.desktop\n"
       "  its Exec starts: \"@ROOT@/other-app\" (@ROOT@/other-app)\n"
       "  a double-click opens this project with other.desktop (@ROOT@/other-app)\n"
       "  help: run \"zerudud-associate .prj\": it makes .prj files zerudud projects and "
       "zerudud their default application\n"},
      {"zerudud's package where no database was built from it", Database::not_built,
       "@APP@/zerudud-check --open %f", "", "", nullptr,
       "  hint: the MIME database in @ROOT@/data/mime is older than a file of its packages "
       "folder, whose types it leaves out; run \"update-mime-database @ROOT@/data/mime\"\n"
       "  default application: none; no mimeapps.list, defaults.list or installed desktop entry "
       "names one for text/plain\n"
       "  a double-click opens this project with nothing\n"
       "  help: run \"zerudud-associate .prj\": it makes .prj files zerudud projects and "
       "zerudud their default application\n"},
  };
  // The MIME database with zerudud's package, in a folder that a case puts on XDG_DATA_DIRS.
  const fs::path database = root_ / "database" / "mime";
  fs::create_directories(database / "packages");
  fs::copy_file(ZERUDUD_E2E_MIME_PACKAGE, database / "packages" / "zerudud.xml");
  const bool built =
      std::system(("update-mime-database '" + database.string() + "' >/dev/null 2>&1").c_str()) ==
      0;
  const bool have_gio = std::system("command -v gio >/dev/null 2>&1") == 0;
  for (const char* program : {"other-app", "other/zerudud-check"}) {
    fs::create_directories((root_ / program).parent_path());
    write_file(root_ / program, "#!/bin/sh\n");
    fs::permissions(root_ / program, fs::perms::owner_all);
  }
  write_settings("ZUD_OVOD_TOLV = @TOOL@\n");
  write_file(work_ / "p.prj", "<cpu>TOLV\n");
  for (const char* folder : {"share/applications", "data/applications"}) {
    fs::create_directories(root_ / folder);
  }
  write_file(root_ / "share" / "applications" / "other.desktop",
             fill("[Desktop Entry]\nType=Application\nName=Other\nExec=@ROOT@/other-app %f\n"));
  write_file(root_ / "data" / "applications" / "mimeinfo.cache",
             "[MIME Cache]\napplication/x-zerudud-project=zerudud.desktop;\n");
  const auto filled = [&](std::string_view text) {
    return replace_all(fill(text), "@APP@", app_.string());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.database == Database::built && !built &&
        left_out(c.name, {kOnLinux, "update-mime-database (shared-mime-info) is not installed"})) {
      continue;
    }
    std::error_code ignored;
    fs::remove_all(root_ / "config", ignored);
    fs::create_directories(root_ / "config");
    write_file(root_ / "config" / "mimeapps.list", c.mimeapps);
    if (c.per_desktop != nullptr) {
      write_file(root_ / "config" / "x-test-mimeapps.list", c.per_desktop);
    }
    write_file(root_ / "data" / "applications" / "zerudud.desktop",
               filled("[Desktop Entry]\nType=Application\nName=zerudud\nExec=" +
                      std::string(c.exec) + "\nMimeType=application/x-zerudud-project;\n"));
    const std::string data_dirs =
        (root_ / "share").string() +
        (c.database == Database::built ? ":" + database.parent_path().string() : "");
    fs::remove_all(root_ / "data" / "mime", ignored);
    if (c.database == Database::not_built) {
      fs::create_directories(root_ / "data" / "mime" / "packages");
      fs::copy_file(ZERUDUD_E2E_MIME_PACKAGE, root_ / "data" / "mime" / "packages" / "zerudud.xml");
    }
    Launch launch({"p.prj"});
    launch.env = {"XDG_DATA_DIRS=" + data_dirs, "XDG_CURRENT_DESKTOP=" + std::string(c.desktop)};
    const Outcome got = run_program(checker_, launch);
    EXPECT_EQ(got.status, 0) << got.err;
    const std::size_t from = got.out.find("\nDouble-click\n");
    const std::string part =
        from == std::string::npos
            ? got.out
            : got.out.substr(from + 14, got.out.find("\n\n", from + 1) - from - 13);
    const bool own_type = c.database == Database::built;
    const std::string type_line =
        own_type ? kFound
                 : "  content type: text/plain: no MIME database in XDG_DATA_HOME or "
                   "XDG_DATA_DIRS, and its first bytes are text\n";
    EXPECT_EQ(part, type_line + filled(c.part));
    if (!have_gio) {
      continue;
    }
    // GLib's answer, asked with the same folders.
    const std::string type = own_type ? kOwn : "text/plain";
    const std::string gio = "env -u XDG_CURRENT_DESKTOP LC_ALL=C.UTF-8 GIO_USE_VFS=local " +
                            std::string(c.desktop[0] != '\0' ? "XDG_CURRENT_DESKTOP=X-Test " : "") +
                            "XDG_CONFIG_HOME='" + (root_ / "config").string() +
                            "' XDG_CONFIG_DIRS='" + (root_ / "xdg").string() + "' XDG_DATA_HOME='" +
                            (root_ / "data").string() + "' XDG_DATA_DIRS='" + data_dirs + "' gio ";
    std::string said;
    for (const std::string& question :
         {"info -a standard::content-type '" + (work_ / "p.prj").string() + "'", "mime " + type}) {
      if (std::FILE* const pipe = ::popen((gio + question + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got_bytes; (got_bytes = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
          said.append(buffer, got_bytes);
        }
        ::pclose(pipe);
      }
    }
    EXPECT_NE(said.find("standard::content-type: " + type + "\n"), std::string::npos) << said;
    const std::size_t named = part.find("  default application: ");
    const std::string application =
        part.substr(named + 23, part.find_first_of(",;", named) - named - 23);
    EXPECT_NE(said.find(application == "none"
                            ? "No default applications for “" + type + "”"
                            : "Default application for “" + type + "”: " + application + "\n"),
              std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace zerudud_e2e
