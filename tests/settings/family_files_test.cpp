// The files outside the code that name every family: the project type's magic, the manual
// pages, the sample settings, the package's description, the user's README and the shell tests.
// A family added to kFamilies fails here until each of them names it too; so does a piece length
// that the manual and the README do not quote.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../common/family_lists.hpp"
#include "launcher/launcher.hpp"
#include "settings/settings.hpp"

namespace zerudud {
namespace {

std::string source_file(const std::string& path) {
  std::ifstream file(std::string(ZERUDUD_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The strings in a file: `pattern` once for each family (@KEY@ its key), or once with @KEYS_OR@
// and @TAGS_OR@ as the whole list ("TOLV, MUK or PEXO").
std::vector<std::string> wanted(const std::string& pattern) {
  if (pattern.find("@KEY@") == std::string::npos) {
    return {replaced(replaced(pattern, "@KEYS_OR@", family_lists::listed(false, ", ", " or ")),
                     "@TAGS_OR@", family_lists::listed(true, ", ", " or "))};
  }
  std::vector<std::string> each;
  for (const FamilyEntry& entry : kFamilies) {
    each.push_back(replaced(pattern, "@KEY@", std::string(entry.key)));
  }
  return each;
}

TEST(FamilyFiles, EveryFileThatListsTheFamiliesNamesEachOne) {
  struct Case {
    const char* file;
    const char* pattern;
  };
  const Case cases[] = {
      {"man/zerudud.1", "Li <cpu>@KEY@"},
      {"man/zerudud.1", "Li @KEY@"},
      {"man/ZERUDUD.ini.5", "Li @KEY@"},
      {"man/zerudud-associate.1", "Li <cpu>@KEY@"},
      {"packaging/linux/ZERUDUD.ini", "The key is @KEYS_OR@, in capitals"},
      {"packaging/linux/ZERUDUD.ini", "\nZUD_OVOD_@KEY@ ="},
      {"packaging/windows/ZERUDUD.ini", "The key is @KEYS_OR@, in capitals"},
      {"packaging/windows/ZERUDUD.ini", "\nZUD_OVOD_@KEY@ ="},
      {"example/ZERUDUD.ini", "The key is @KEYS_OR@, in capitals"},
      {"example/ZERUDUD.ini", "\nZUD_OVOD_@KEY@ ="},
      {"packaging/windows/README.txt", "(@TAGS_OR@)"},
      {"scripts/package", "(@TAGS_OR@)"},
      {"README.md", "`<cpu>@KEY@`"},
      {"tests/install/data_files.sh", "<cpu>@KEY@"},
      {"tests/install/desktop.sh", "\"&lt;cpu&gt;@KEY@\""},
  };
  for (const Case& c : cases) {
    const std::string text = source_file(c.file);
    for (const std::string& want : wanted(c.pattern)) {
      EXPECT_NE(text.find(want), std::string::npos) << c.file << " does not name " << want;
    }
  }
}

// The project type knows a project by exactly the families' tags, in the table's order.
TEST(FamilyFiles, TheProjectTypesMagicMatchesEachTag) {
  const std::string xml = source_file("desktop/zerudud.xml");
  const std::string match = "<match type=\"string\" value=\"";
  std::vector<std::string> values;
  for (std::size_t at = xml.find(match); at != std::string::npos; at = xml.find(match, at + 1)) {
    const std::size_t from = at + match.size();
    values.push_back(
        replaced(replaced(xml.substr(from, xml.find('"', from) - from), "&lt;", "<"), "&gt;", ">"));
  }
  std::vector<std::string> tags;
  for (const FamilyEntry& entry : kFamilies) {
    tags.emplace_back(entry.tag);
  }
  EXPECT_EQ(values, tags);
}

// The manual and the README say how long a piece of the project is.
TEST(PieceLengthFiles, TheManualAndTheReadmeQuoteThePieceLength) {
  const std::string length = std::to_string(kProjectPieceLimit);
  const std::pair<const char*, std::string> cases[] = {
      {"man/zerudud.1", "\n" + length + " characters within a longer line"},
      {"README.md", "or after " + length + "\n"},
      {"README.md", "or " + length + " characters of a longer one)"},
  };
  for (const auto& [file, want] : cases) {
    EXPECT_NE(source_file(file).find(want), std::string::npos) << file << " does not say " << want;
  }
}

}  // namespace
}  // namespace zerudud
