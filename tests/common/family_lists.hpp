// The families as the reports and sentences list them, built from the family table by a loop of
// the tests' own: a golden that lists the families follows kFamilies, so a family added to the
// table is added to every such golden.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "settings/settings.hpp"

namespace family_lists {

/// Each family's tag (`tags`) or key in table order, `joint` between two of them and
/// `last_joint` before the last: (false, ", ", " and ") gives "TOLV, MUK and PEXO".
inline std::string listed(bool tags, std::string_view joint, std::string_view last_joint) {
  std::string out;
  for (std::size_t i = 0; i < zerudud::kFamilyCount; ++i) {
    if (i > 0) {
      out += i + 1 == zerudud::kFamilyCount ? last_joint : joint;
    }
    out += tags ? zerudud::kFamilies[i].tag : zerudud::kFamilies[i].key;
  }
  return out;
}

/// The lines under "Tool commands" in zerudud-check's report: one for each family in table
/// order, its key and a colon padded to one width, then the command that `set` gives that key,
/// or "none configured".
inline std::string tool_commands(
    std::initializer_list<std::pair<std::string_view, std::string_view>> set) {
  std::size_t width = 0;
  for (const zerudud::FamilyEntry& entry : zerudud::kFamilies) {
    width = entry.key.size() > width ? entry.key.size() : width;
  }
  std::string out;
  for (const zerudud::FamilyEntry& entry : zerudud::kFamilies) {
    std::string_view command = "none configured";
    for (const auto& [key, value] : set) {
      command = key == entry.key ? value : command;
    }
    out += "  " + std::string(entry.key) + ":" + std::string(width + 1 - entry.key.size(), ' ') +
           std::string(command) + "\n";
  }
  return out;
}

}  // namespace family_lists
