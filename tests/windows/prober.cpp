// Asks the system, through platform::probe_start, whether the launcher would start a tool, and
// prints what it said, one "name value" line each, for the tests of the start probe:
//   prober TOOL_COMMAND PROJECT
// The start is prepared as the launcher prepares it. Exit code 0 when the system answered,
// 1 when it would not be asked and the start was judged from the files, 64 for a wrong use.
#include <cstdio>

#include "launcher/launcher.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "platform/program.hpp"

namespace {

zerudud::platform::Start start;
zerudud::platform::StartProbe probe;

}  // namespace

int zerudud::platform::program(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: prober TOOL_COMMAND PROJECT\n");
    return 64;
  }
  prepare_start(argv[1], argv[2], start);
  if (start.length >= kCommandLineSize) {
    std::fprintf(stderr, "prober: the command line is too long\n");
    return 64;
  }
  const int answered = probe_start(start, probe);
  std::printf("starts %d\nasked %d\nerror %d\nprogram %s\nreason %s\n", probe.starts ? 1 : 0,
              probe.judged ? 0 : 1, probe.error, probe.program, probe.reason);
  return answered == 0 ? 0 : 1;
}
