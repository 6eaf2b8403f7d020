// zerudud-check: explains what the launcher beside it would do with a project, from the same
// decisions the launcher makes, without starting anything.
#pragma once

#include "check/report.hpp"

namespace zerudud::check {

/// The whole explainer: reads its arguments, writes the report on standard output and returns
/// the status the launcher would return (0 or -5 without a project; 64 for a usage error).
/// Sets `wait` when the arguments before the one that ended the run asked, with --wait, for a
/// key press after the report: a terminal opened for the report alone closes with it. The report
/// goes to `out`; each run starts afresh, so one process may run it as often as it likes.
int run(int argc, char** argv, bool& wait, const Writer& out = {});

/// What the launcher started as `argument0` would do with `project` (with the settings file
/// `given_settings`, or null to look for it), reading through `files`, reported through
/// `state`; leaves in state.summary the sentence for its outcome. Returns the status it would
/// end with.
int explain(State& state, const char* argument0, const char* given_settings, const char* project,
            const platform::Files& files = platform::kSystemFiles);

/// The launcher's own argument 0 for a run of zerudud-check started as `argument0`: the same
/// folder, and the file name without "-check", written into `out`; `argument0` itself when it
/// has none.
const char* launcher_argument0_of(const char* argument0, char (&out)[platform::kPathBytes]);

}  // namespace zerudud::check
