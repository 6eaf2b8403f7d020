// zerudud-check --open (open.cpp), which runs the launcher and explains its outcome with the
// explainer's run (check.hpp).
#pragma once

#include "check/report.hpp"

namespace zerudud::check {

/// Opens `project` as a double-click does: runs the launcher beside this program (found from
/// `argument0`), and when it does not start the tool, says why on standard error and in a
/// desktop notification. Returns the launcher's status, or 127 when it cannot be run.
int open_project(State& state, const char* argument0, const char* project);

}  // namespace zerudud::check
