// The association questions on Linux: the environment; no registry.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/association.hpp"

namespace zerudud::platform {

std::size_t output_columns() {
  if (::isatty(STDOUT_FILENO) != 1) {
    return 0;
  }
  winsize size = {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return 80;
  }
  return size.ws_col;
}

const char* environment_value(const char* name) {
  return std::getenv(name);
}

RegistryRead read_registry_text(RegistryRoot /*root*/, const char* /*key*/,
                                const char* /*value_name*/, char* out, std::size_t size) {
  if (size > 0) {
    out[0] = '\0';
  }
  return RegistryRead::missing;
}

RegistryRead registry_value_exists(RegistryRoot /*root*/, const char* /*key*/,
                                   const char* /*value_name*/) {
  return RegistryRead::missing;
}

}  // namespace zerudud::platform
