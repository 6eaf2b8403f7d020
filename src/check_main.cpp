// zerudud-check; the platform's entry point runs it with the program's arguments
// (platform/program.hpp).
#include "check/check.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "platform/program.hpp"

int zerudud::platform::program(int argc, char** argv) {
  bool wait = false;
  const int status = zerudud::check::run(argc, argv, wait);
  // Double-clicked, or with a project dropped on it, it has a console of its own, which would
  // close with the report unread; so would the terminal that a desktop entry opens for it, which
  // asks for the wait with --wait.
  if (wait || owns_console()) {
    write(Stream::out, "\nPress a key to close.\n");
    wait_for_key();
  }
  return status;
}
