/*
 * Tests the double-click lookup, first its pieces (glob matching, file extensions, the program of
 * an Exec or Windows command line) and then find_double_click as a whole, against a desktop held
 * in memory. Desktop answers environment lookups and file reads through the callbacks of
 * DesktopSources, with itself as context; a path absent from its map reads as missing, and a file
 * whose text is "(unreadable)" reads as unreadable. Each case of the whole lookup checks the type
 * found, the application chosen and which file decided, passed over or removed it.
 */
#include "check/double_click.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace zerudud::check {
namespace {

TEST(DoubleClickPieces, Globs) {
  struct Case {
    const char* pattern;
    const char* name;
    bool case_sensitive;
    bool matches;
  };
  // Worked cases: "*a*b" matches "xaxxbxb" only if the star can reach past the first "b" to the
  // last; "*.[!ch]" rejects "a.h"; "*.tar.*" rejects "x.tar", which lacks the dot after "tar".
  const Case cases[] = {
      {"*.prj", "p.prj", false, true},      {"*.prj", "P.PRJ", false, true},
      {"*.prj", "P.PRJ", true, false},      {"*.prj", "p.prj.bak", false, false},
      {"Makefile", "Makefile", true, true}, {"*.[ch]", "a.h", false, true},
      {"*.[!ch]", "a.h", false, false},     {"a?c*", "abcdef", false, true},
      {"*a*b", "xaxxbxb", false, true},     {"*.tar.*", "x.tar", false, false},
  };
  for (const Case& c : cases) {
    // The trace names the failing pattern and name, since every case goes through the same EXPECT.
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(glob_matches(c.pattern, c.name, c.case_sensitive), c.matches);
  }
}

TEST(DoubleClickPieces, ExtensionAndExecProgram) {
  // Expected: the extension comes only from the last part of the path, so the dot in "work.d" or
  // "a.b" yields none, and ".profile", whose only dot opens the name, has none.
  EXPECT_EQ(file_extension("work/p.prj", false), ".prj");
  EXPECT_EQ(file_extension("work.d/p", false), "");
  EXPECT_EQ(file_extension(".profile", false), "");
  EXPECT_EQ(file_extension("C:\\a.b\\p", true), "");
  struct Case {
    const char* exec;
    const char* program;  // empty: none, or too long
  };
  // Quotes keep a program's blanks; inside them the text \\" yields a bare quote, giving /a "b"; a
  // command of blanks alone has no program.
  const Case cases[] = {
      {"zerudud-check --open %f", "zerudud-check"},
      {"\"/opt/My Tools/zerudud-check\" --open %f", "/opt/My Tools/zerudud-check"},
      {"/opt/My\\sTools/x %f", "/opt/My"},  // a blank from \s still separates
      {"\"/a \\\\\"b\\\\\"\" %f", "/a \"b\""},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    char out[64];
    const long length = exec_program(c.exec, out, sizeof out);
    EXPECT_EQ(std::string(out), c.program);
    // The length is -1 exactly when the expected program is empty, else its byte count:
    // "zerudud-check" gives 13.
    EXPECT_EQ(length, c.program[0] == '\0' ? -1 : static_cast<long>(std::strlen(c.program)));
  }
  // Four bytes cannot hold "toolong" and its zero, so the expected result is -1 with an empty text
  // left in the buffer.
  char small[4];
  EXPECT_EQ(exec_program("toolong %f", small, sizeof small), -1);
  EXPECT_EQ(std::string(small), "");
  EXPECT_EQ(command_program("\"C:\\Program Files\\z\\zerududw.exe\" \"%1\""),
            "C:\\Program Files\\z\\zerududw.exe");
  EXPECT_EQ(command_program("notepad.exe %1"), "notepad.exe");
}

// A desktop held in memory: its environment and its files.
struct Desktop {
  std::map<std::string, std::string> environment;
  std::map<std::string, std::string> files;

  // Both callbacks get this Desktop as context, so it must outlive the sources; the read callback
  // points text into the map's own string.
  DesktopSources sources() {
    return {[](void* context, const char* name) -> const char* {
              auto& environment = static_cast<Desktop*>(context)->environment;
              const auto found = environment.find(name);
              return found == environment.end() ? nullptr : found->second.c_str();
            },
            [](void* context, const char* path, std::string_view& text) {
              auto& files = static_cast<Desktop*>(context)->files;
              const auto found = files.find(path);
              if (found == files.end()) {
                return SourceRead::missing;
              }
              if (found->second == "(unreadable)") {
                return SourceRead::unreadable;
              }
              text = found->second;
              return SourceRead::ok;
            },
            this};
  }
};

// The text holds zero bytes, so kMagic is built with an explicit length, sizeof less one, to keep
// them and drop only the terminator.
constexpr char kMagicText[] =
    "MIME-Magic\0\n[50:application/x-zerudud-project]\n>0=\0\11<cpu>TOLV+4096\n";
const std::string kMagic(kMagicText, sizeof kMagicText - 1);

TEST(DoubleClick, FollowsTheOrderOfTheFiles) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* desktop;  // XDG_CURRENT_DESKTOP
    const char* type;
    const char* application;
    const char* decided_by;
    const char* passed_over;  // a default that is not installed
    const char* removed_by;
  };
  const std::string project = "/d/mime/globs2";
  // With no files the type falls back to text/plain and no application is named; a glob pattern
  // wins over magic; with XDG_CURRENT_DESKTOP "ubuntu:GNOME" the gnome list wins over the user's;
  // an uninstalled default goes into passed_over and the next file decides; a removal in /c hides
  // both defaults.list and the cache's first entry, leaving v.desktop; an entry with Hidden=true
  // counts as not installed.
  const Case cases[] = {
      {"no database, no default", {}, "", "text/plain", "", "", "", ""},
      {"the magic finds the type, the user's list the default",
       {{"/d/mime/magic", kMagic},
        {"/c/mimeapps.list", "[Default Applications]\napplication/x-zerudud-project=z.desktop\n"},
        {"/d/applications/z.desktop", "[Desktop Entry]\nExec=zerudud-check --open %f\n"}},
       "",
       "application/x-zerudud-project",
       "z.desktop",
       "/c/mimeapps.list",
       "",
       ""},
      {"a pattern wins over the magic; the desktop's own list over the user's",
       {{"/d/mime/magic", kMagic},
        {"/d/mime/globs2", "50:text/x-other:*.prj\n"},
        {"/c/mimeapps.list", "[Default Applications]\ntext/x-other=a.desktop\n"},
        {"/c/gnome-mimeapps.list", "[Default Applications]\ntext/x-other=b.desktop\n"},
        {"/d/applications/a.desktop", "[Desktop Entry]\nExec=a\n"},
        {"/d/applications/b.desktop", "[Desktop Entry]\nExec=b\n"}},
       "ubuntu:GNOME",
       "text/x-other",
       "b.desktop",
       "/c/gnome-mimeapps.list",
       "",
       ""},
      {"a default that is not installed is passed over for the next file",
       {{"/c/mimeapps.list", "[Default Applications]\ntext/plain=gone.desktop;\n"},
        {"/x/mimeapps.list", "[Default Applications]\ntext/plain=a.desktop\n"},
        {"/d/applications/a.desktop", "[Desktop Entry]\nExec=a\n"}},
       "",
       "text/plain",
       "a.desktop",
       "/x/mimeapps.list",
       "gone.desktop",
       ""},
      {"a removed association hides later defaults and the cache",
       {{"/c/mimeapps.list", "[Removed Associations]\ntext/plain=zerudud.desktop;\n"},
        {"/d/applications/defaults.list", "[Default Applications]\ntext/plain=zerudud.desktop\n"},
        {"/d/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=zerudud.desktop;v.desktop;\n"},
        {"/d/applications/zerudud.desktop", "[Desktop Entry]\nExec=zerudud-check --open %f\n"},
        {"/d/applications/v.desktop", "[Desktop Entry]\nExec=vim %f\n"}},
       "",
       "text/plain",
       "v.desktop",
       "/d/applications/mimeinfo.cache",
       "",
       "/c/mimeapps.list"},
      {"an added association before the cache; a hidden entry is not installed",
       {{"/x/mimeapps.list", "[Added Associations]\ntext/plain=h.desktop;a.desktop\n"},
        {"/d/applications/h.desktop", "[Desktop Entry]\nHidden=true\n"},
        {"/d/applications/a.desktop", "[Desktop Entry]\nExec=a\n"},
        {"/d/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=v.desktop;\n"},
        {"/d/applications/v.desktop", "[Desktop Entry]\nExec=vim %f\n"}},
       "",
       "text/plain",
       "a.desktop",
       "/x/mimeapps.list",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop desktop;
    // Every path in the cases sits under /d or /c, the data and config homes, or /x, the first of
    // the config dirs.
    desktop.environment = {{"XDG_DATA_HOME", "/d"},
                           {"XDG_DATA_DIRS", "/e/"},
                           {"XDG_CONFIG_HOME", "/c"},
                           {"XDG_CONFIG_DIRS", "/x:relative"},
                           {"XDG_CURRENT_DESKTOP", c.desktop}};
    desktop.files = c.files;
    const DesktopSources sources = desktop.sources();
    // Static, so one room and one result serve all cases; each check then depends on the call
    // setting the field it reads.
    static DoubleClickRoom room;
    static DoubleClick found;
    find_double_click(
        sources, "p.prj", "  <cpu>TOLV\n", room, found, [](void*, const SourceNote&) {}, nullptr);
    EXPECT_EQ(std::string(found.type), c.type);
    EXPECT_EQ(std::string(found.application), c.application);
    EXPECT_EQ(std::string(found.decided_by), c.decided_by);
    EXPECT_EQ(std::string(found.passed_over), c.passed_over);
    EXPECT_EQ(std::string(found.removed_by), c.removed_by);
  }
}

// The unreadable user list must be reported by its path through the note callback, which appends
// to notes via its context; the glob line whose pattern runs past 300 characters must not stop the
// next line, a/b for *.prj, from giving the type.
TEST(DoubleClick, SaysWhatCouldNotBeRead) {
  Desktop desktop;
  desktop.environment = {{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}};
  desktop.files = {
      {"/c/mimeapps.list", "(unreadable)"},
      {"/d/mime/globs2", "50:text/x-long:*." + std::string(300, 'p') + "\n50:a/b:*.prj\n"}};
  const DesktopSources sources = desktop.sources();
  static DoubleClickRoom room;
  static DoubleClick found;
  std::string notes;
  find_double_click(
      sources, "p.prj", "x", room, found,
      [](void* context, const SourceNote& note) {
        *static_cast<std::string*>(context) += note.path;
      },
      &notes);
  EXPECT_EQ(notes, "/c/mimeapps.list");
  EXPECT_EQ(std::string(found.type), "a/b");
  // Here the over-long pattern is the one that matches the name, so the lookup is expected to flag
  // the glob as too long and fall back to text/plain.
  desktop.files["/d/mime/globs2"] = "50:text/x-long:*.p" + std::string(300, 'r') + "j\n";
  find_double_click(
      sources, "p.p" + std::string(300, 'r') + "j", "x", room, found,
      [](void*, const SourceNote&) {}, nullptr);
  EXPECT_TRUE(found.glob.too_long);
  EXPECT_EQ(std::string(found.type), "text/plain");
}

}  // namespace
}  // namespace zerudud::check
