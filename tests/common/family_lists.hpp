// The families as the reports and sentences list them, built from the family table by a loop of
// the tests' own: a golden that lists the families follows kFamilies, so a family added to the
// table is added to every such golden.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace family_lists
