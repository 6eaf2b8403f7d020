#include "check/check.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../common/family_lists.hpp"
#include "launcher/launcher.hpp"
#include "text/text_reader.hpp"

namespace zerudud::check {
namespace {

// A folder of its own with a settings file and projects, removed at the end.
class ProjectsFolder : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zcheck.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    write("ZERUDUD.ini", "ZUD_OVOD_TOLV = \n# tools\n");
    write("a.proj", "x <cpu>TOLV <cpu>MUK\n");
    write("b.proj", "nothing <CPU>muk\n");
    // The desktop's folders are this one, which holds no MIME database and no application, so
    // that the double-click part reads none of the machine's own files.
    for (const char* name : kDesktopVariables) {
      const char* const value = std::getenv(name);
      saved_.emplace_back(value == nullptr ? "" : value, value != nullptr);
      setenv(name, dir_.c_str(), 1);
    }
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].second) {
        setenv(kDesktopVariables[i], saved_[i].first.c_str(), 1);
      } else {
        unsetenv(kDesktopVariables[i]);
      }
    }
    for (const char* name : {"ZERUDUD.ini", "a.proj", "b.proj", "c.proj"}) {
      std::remove((dir_ + "/" + name).c_str());
    }
    std::remove(dir_.c_str());
  }

  void write(const char* name, const std::string& text) {
    FILE* file = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  // The report and status of zerudud-check on `project`, with the settings file given; the
  // folder shows as DIR.
  std::string report_of(const char* project, int& status) {
    const std::string settings = dir_ + "/ZERUDUD.ini";
    const std::string path = dir_ + "/" + project;
    std::vector<std::string> words = {dir_ + "/zerudud-check", "--settings", settings, path};
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    bool wait = false;
    std::string report;
    const Writer out = {[](void* context, std::string_view text) {
                          static_cast<std::string*>(context)->append(text);
                        },
                        &report, 80};
    status = run(static_cast<int>(argv.size()), argv.data(), wait, out);
    for (std::size_t at = report.find(dir_); at != std::string::npos; at = report.find(dir_)) {
      report.replace(at, dir_.size(), "DIR");
    }
    return report;
  }

  static constexpr const char* kDesktopVariables[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS",
                                                      "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
  std::string dir_;
  std::vector<std::pair<std::string, bool>> saved_;
};

const std::string kSettingsPart =
    "Settings file: DIR/ZERUDUD.ini\n"
    "  given with --settings\n"
    "\n"
    "Settings lines\n"
    "  line 1: tool command for TOLV: \"\"\n"
    "          an empty command: no tool is configured for this family\n"
    "  line 2: comment\n"
    "\n"
    "Tool commands\n" +
    family_lists::tool_commands({});

// The Double-click part of both projects' reports: the test's folders hold no desktop.
const std::string kDoubleClickPart =
    "Double-click\n"
    "  content type: text/plain: no MIME database in XDG_DATA_HOME or \n"
    "      XDG_DATA_DIRS, and its first bytes are text\n"
    "  default application: none; no mimeapps.list, defaults.list or installed \n"
    "      desktop entry names one for text/plain\n"
    "  a double-click opens this project with nothing\n"
    "  help: run \"zerudud-associate .proj\": it makes .proj files zerudud projects \n"
    "      and zerudud their default application\n";

// Each explanation starts afresh: what one project's report saw (its settings lines, its tags)
// shows in no later report of the same process.
TEST_F(ProjectsFolder, ExplainedInOneProcessEachGetsItsOwnReport) {
  const std::string report_a = kSettingsPart +
                               "\n"
                               "Project: \"DIR/a.proj\"\n"
                               "  deciding tag: <cpu>TOLV at line 1, column 3 (piece 1 of that "
                               "line; a piece \n"
                               "      is a line, or " +
                               std::to_string(kProjectPieceLimit) +
                               " characters of a longer one)\n"
                               "  also in that piece: <cpu>MUK at column 13\n"
                               "  TOLV wins: within the first piece that holds a tag, TOLV "
                               "before MUK before \n"
                               "      PEXO\n"
                               "\n" +
                               kDoubleClickPart +
                               "\n"
                               "What zerudud does\n"
                               "  zerudud prints on standard output: \"TOOL NOT IDENTIFIED, "
                               "CAN'T LAUNCH \n"
                               "      PROJECT\\n\"\n"
                               "  then it waits for a key on the terminal\n"
                               "\n"
                               "status -6: no tool is configured for the project's family\n"
                               "settings file: DIR/ZERUDUD.ini\n";
  const std::string report_b = kSettingsPart +
                               "\n"
                               "Project: \"DIR/b.proj\"\n"
                               "  no family tag: looked for <cpu>TOLV, <cpu>MUK and <cpu>PEXO, "
                               "matched exactly\n"
                               "  guess: \"<CPU>muk\" at line 1, column 9 may be meant as a tag: "
                               "tags match only \n"
                               "      in their exact letter case\n"
                               "\n" +
                               kDoubleClickPart +
                               "\n"
                               "What zerudud does\n"
                               "  prints nothing\n"
                               "\n"
                               "status 1: the project holds no family tag\n"
                               "settings file: DIR/ZERUDUD.ini\n";
  int status = 0;
  EXPECT_EQ(report_of("a.proj", status), report_a);
  EXPECT_EQ(status, -6);
  EXPECT_EQ(report_of("b.proj", status), report_b);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(report_of("a.proj", status), report_a);
  EXPECT_EQ(status, -6);
}

// The report reads no file again: it looks at the bytes of the run's own reads, which a
// look-alike may straddle, by the scan's rules (a carriage return before a line feed dropped,
// pieces of kProjectPieceLimit characters); and a settings file's first bytes tell UTF-16 as
// they were read.
TEST_F(ProjectsFolder, ExplainsFromTheBytesTheRunRead) {
  // The look-alike straddles the end of the run's first read and starts a piece of line 2: the
  // first line (a CR LF at its end) is as long as it takes for that.
  const std::size_t tag_at = text::kBlockSize - 4;
  std::size_t first_line = tag_at % kProjectPieceLimit;
  if (first_line < 3)
    first_line += kProjectPieceLimit;
  write("c.proj", std::string(first_line - 2, 'x') + "\r\n" +
                      std::string(tag_at - first_line, 'y') + "<CPU>tolv\n");
  int status = 0;
  const std::string project = report_of("c.proj", status);
  EXPECT_NE(project.find("guess: \"<CPU>tolv\" at line 2, column " +
                         std::to_string(tag_at - first_line + 1) + " may be meant"),
            std::string::npos)
      << project;
  write("ZERUDUD.ini", std::string("\xFE\xFF\0#\0 \0t\0o\0o\0l\0s\0\n", 18));
  const std::string settings = report_of("a.proj", status);
  const std::size_t form = settings.find("the file looks like UTF-16 big-endian");
  EXPECT_NE(form, std::string::npos) << settings;
  EXPECT_LT(form, settings.find("\nSettings lines\n"));
}

}  // namespace
}  // namespace zerudud::check
