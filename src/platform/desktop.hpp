// The Windows desktop launcher's part of the platform seam. It runs without a console: a failed
// run ends in a message box.
#pragma once

#include <string_view>

#include "platform/platform.hpp"

namespace zerudud::platform {

/// Shows `text` in a message box titled "zerudud", with the warning icon when `warning`, else
/// the error icon, and returns when the user has closed it. `text` is read as write() reads its
/// parts: as UTF-8, a run of bytes that is no UTF-8 in the ANSI code page.
void show_failure(std::string_view text, bool warning);

}  // namespace zerudud::platform
