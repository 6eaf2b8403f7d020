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

}  // namespace zerudud::check
