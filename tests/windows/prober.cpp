// Asks the system, through platform::probe_start, whether the launcher would start a tool, and
// prints what it said, one "name value" line each, for the tests of the start probe:
//   prober TOOL_COMMAND PROJECT
// The command line is built as the launcher builds it. Exit code 0 when the system answered,
// 1 when it would not be asked and the start was judged from the files, 64 for a wrong use.
#include <cstdio>

#include "launcher/launcher.hpp"
#include "platform/platform.hpp"
#include "platform/program.hpp"

namespace {

char command_line[zerudud::platform::kCommandLineBytes];
zerudud::platform::StartProbe probe;

}  // namespace

int zerudud::platform::program(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: prober TOOL_COMMAND PROJECT\n");
    return 64;
  }
  if (build_command_line(argv[1], argv[2], command_line) >= kCommandLineSize) {
    std::fprintf(stderr, "prober: the command line is too long\n");
    return 64;
  }
  const int answered = probe_start(command_line, argv[2], probe);
  std::printf("starts %d\nasked %d\nerror %d\nprogram %s\nreason %s\n", probe.starts ? 1 : 0,
              probe.judged ? 0 : 1, probe.error, probe.program, probe.reason);
  return answered == 0 ? 0 : 1;
}
