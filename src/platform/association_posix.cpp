// The association questions on Linux: the environment and the MIME database's age; no registry.
#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool mime_database_stale(const char* mime_folder) {
  char path[4096];
  struct stat cache = {};
  const bool cached = std::snprintf(path, sizeof path, "%s/mime.cache", mime_folder) <
                          static_cast<int>(sizeof path) &&
                      ::stat(path, &cache) == 0;
  if (std::snprintf(path, sizeof path, "%s/packages", mime_folder) >=
      static_cast<int>(sizeof path)) {
    return false;
  }
  DIR* const packages = ::opendir(path);
  if (packages == nullptr) {
    return false;
  }
  bool stale = false;
  while (const dirent* const entry = ::readdir(packages)) {
    const std::size_t length = std::strlen(entry->d_name);
    struct stat package = {};
    if (length < 5 || std::strcmp(entry->d_name + length - 4, ".xml") != 0 ||
        std::snprintf(path, sizeof path, "%s/packages/%s", mime_folder, entry->d_name) >=
            static_cast<int>(sizeof path) ||
        ::stat(path, &package) != 0) {
      continue;
    }
    // update-mime-database compares whole seconds too.
    if (!cached || package.st_mtime > cache.st_mtime) {
      stale = true;
      break;
    }
  }
  ::closedir(packages);
  return stale;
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
