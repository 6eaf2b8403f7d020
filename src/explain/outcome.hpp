// The outcome of a run for its sentence, put together once from what the run's observers kept:
// zerudud-check's summary and the box of zerududw.exe both take it.
#pragma once

#include "explain/look_alikes.hpp"
#include "explain/start_fix.hpp"
#include "explain/summary.hpp"
#include "launcher/launcher.hpp"
#include "platform/platform.hpp"

namespace zerudud {

/// The outcome of a run of `facts` that ended with `status`, its start as `start` saw it: the
/// settings lines kept in `notes`, the file that the settings file read is a link to (resolved
/// into `settings_target`), why a file did not open (see_open_failures), what the settings
/// file's first bytes tell of UTF-16 and, for kNoFamilyTag, the look-alikes, their search
/// stopped. Asks the system for the link and the open failures; the outcome points into
/// `notes`, `look_alikes` and `settings_target`.
Outcome outcome_of(int status, const StartSeen& start, const Facts& facts,
                   const SettingsNotes& notes, const FileStart& settings_start,
                   LookAlikes& look_alikes, char (&settings_target)[platform::kPathBytes]);

}  // namespace zerudud
