// The launcher; the platform's entry point runs it with the program's arguments
// (platform/program.hpp).
#include "launcher/launcher.hpp"
#include "platform/program.hpp"

int zerudud::platform::program(int argc, char** argv) {
  return zerudud::run(argc, argv);
}
