// zerudud-check: explains what the launcher beside it would do with a project, from the same
// decisions the launcher makes, without starting anything.
#pragma once

namespace zerudud::check {

/// The whole explainer: reads its arguments, writes the report on standard output and returns
/// the status the launcher would return (0 or -5 without a project; 64 for a usage error).
int run(int argc, char** argv);

}  // namespace zerudud::check
