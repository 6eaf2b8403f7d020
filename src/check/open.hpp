// zerudud-check --open (open.cpp), and what it takes from the explainer's run (check.cpp).
#pragma once

#include "check/report.hpp"

namespace zerudud::check {

/// Opens `project` as a double-click does: runs the launcher beside this program (found from
/// `argument0`), and when it does not start the tool, says why on standard error and in a
/// desktop notification. Returns the launcher's status, or 127 when it cannot be run.
int open_project(State& state, const char* argument0, const char* project);

/// What the launcher started as `argument0` would do with `project` (with the settings file
/// `given_settings`, or null to look for it), reading through `files`, reported through
/// `state`; leaves in state.summary the sentence for its outcome. Returns the status it would
/// end with.
int explain(State& state, const char* argument0, const char* given_settings, const char* project,
            const platform::Files& files = platform::kSystemFiles);

/// The launcher's own argument 0 for a run of zerudud-check started as `argument0`: the same
/// folder, and the file name without "-check"; `argument0` itself when it has none.
const char* launcher_argument0_of(const char* argument0);

}  // namespace zerudud::check
