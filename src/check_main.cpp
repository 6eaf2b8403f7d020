// zerudud-check; the platform's entry point runs it with the program's arguments
// (platform/program.hpp).
#include "check/check.hpp"
#include "platform/platform.hpp"
#include "platform/program.hpp"

int zerudud::platform::program(int argc, char** argv) {
  const int status = zerudud::check::run(argc, argv);
  // Double-clicked, or with a project dropped on it, it has a console of its own, which would
  // close with the report unread.
  if (owns_console()) {
    write(Stream::out, "\nPress a key to close.\n");
    wait_for_key();
  }
  return status;
}
