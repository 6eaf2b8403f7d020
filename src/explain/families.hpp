// The families named in a sentence or a report, in the order of the family table: adding a
// family to the table adds it to every list that the explanations write.
#pragma once

#include <cstddef>
#include <string_view>

#include "settings/settings.hpp"

namespace zerudud {

/// Which name of a family a list shows.
enum class FamilyName { key, tag };

/// Hands `put` each family's `name` in table order, with `joint` between two of them and
/// `last_joint` before the last: (key, ", ", " and ") gives "TOLV, MUK and PEXO".
template <typename Put>
void list_families(FamilyName name, std::string_view joint, std::string_view last_joint, Put put) {
  for (std::size_t i = 0; i < kFamilyCount; ++i) {
    if (i > 0) {
      put(i + 1 == kFamilyCount ? last_joint : joint);
    }
    put(name == FamilyName::tag ? kFamilies[i].tag : kFamilies[i].key);
  }
}

}  // namespace zerudud
