// zerudud-check; the platform's entry point runs it with the program's arguments
// (platform/program.hpp).
#include "check/check.hpp"
#include "platform/program.hpp"

int zerudud::platform::program(int argc, char** argv) {
  return zerudud::check::run(argc, argv);
}
