// What the fuzz targets share: how an input picks the reader's block size, and how a failed
// check ends the run so that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "launcher/launcher.hpp"
#include "settings/settings.hpp"
#include "text/text_reader.hpp"

namespace fuzz {

/// The reader's block size for an input whose first byte is `byte`: 1 to 240 bytes directly,
/// so that block boundaries fall everywhere within short inputs, or one of the sizes around the
/// piece lengths (the project's and the settings file's) and the carry-over, up to the full
/// block.
inline std::size_t block_size(std::uint8_t byte) {
  constexpr std::size_t kProject = zerudud::kProjectPieceLimit;
  constexpr std::size_t kSettings = zerudud::kSettingsPieceLimit;
  constexpr std::size_t kCarryOver = zerudud::text::kCarryOver;
  constexpr std::size_t kLarger[] = {kProject - 1,
                                     kProject,
                                     kProject + 1,
                                     kProject + 2,
                                     kProject + 3,
                                     300,
                                     kSettings - 2,
                                     kSettings - 1,
                                     kSettings,
                                     kCarryOver,
                                     kCarryOver + 1,
                                     1024,
                                     1025,
                                     4096,
                                     zerudud::text::kBlockSize - 1,
                                     zerudud::text::kBlockSize};
  static_assert(sizeof kLarger / sizeof kLarger[0] == 256 - 240);
  return byte < 240 ? std::size_t{byte} + 1 : kLarger[byte - 240];
}

/// Ends the run with `what` on standard error when `ok` is false.
inline void expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz
