// The Windows desktop launcher's part of the platform seam. It runs without a console, so the
// launcher's messages are collected instead of written, and a failed run ends in a message box.
#pragma once

#include <string_view>

#include "platform/platform.hpp"

namespace zerudud::platform {

/// Takes the parts of one message, in place of write().
using WriteSink = void (*)(Stream stream, std::string_view a, std::string_view b,
                           std::string_view c);

/// From now on write() hands its parts to `sink` and writes nothing to the standard streams.
void divert_writes(WriteSink sink);

/// Shows `text` in a message box titled "zerudud", with the warning icon when `warning`, else
/// the error icon, and returns when the user has closed it. `text` is read as write() reads its
/// parts: as UTF-8, a run of bytes that is no UTF-8 in the ANSI code page.
void show_failure(std::string_view text, bool warning);

}  // namespace zerudud::platform
