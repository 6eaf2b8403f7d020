// The Linux side of the explainer's questions to the system (inspect.hpp), apart from the probe
// of a start (probe_posix.cpp): where a program is found, why a file does not open, full paths,
// links, the system log. The launcher links none of it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "platform/start_posix.hpp"
#include "text/slice.hpp"

extern char** environ;

namespace zerudud::platform {

void find_program(std::string_view name, std::string_view /*tool_command*/, ProgramLookup& out) {
  out = ProgramLookup{};
  out.certain = true;
  char candidate[kPathSize];
  // Judges one file; keeps the first that exists, and replaces it with one that would run.
  const auto consider = [&](std::string_view folder, std::string_view file) {
    const std::size_t slash = folder.empty() || folder.back() == '/' ? 0 : 1;
    if (folder.size() + slash + file.size() >= sizeof candidate) {
      return false;
    }
    if (!folder.empty()) {
      std::memcpy(candidate, folder.data(), folder.size());
    }
    if (slash != 0) {
      candidate[folder.size()] = '/';
    }
    std::memcpy(candidate + folder.size() + slash, file.data(), file.size());
    candidate[folder.size() + slash + file.size()] = '\0';
    struct stat status;
    if (::stat(candidate, &status) != 0) {
      return false;
    }
    const bool regular = S_ISREG(status.st_mode);
    const bool executable = regular && ::access(candidate, X_OK) == 0;
    if (!out.found || executable) {
      std::memcpy(out.path, candidate, std::strlen(candidate) + 1);
      out.found = true;
      out.regular = regular;
      out.executable = executable;
    }
    return executable;
  };
  if (name.empty()) {
    return;
  }
  if (name.find('/') != std::string_view::npos) {
    consider({}, name);
    return;
  }
  // The search of posix_spawnp: each folder of PATH in turn (an empty one is the current
  // folder), "/bin:/usr/bin" when PATH is not set; the first executable file wins.
  const char* const path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = text::slice(folders, 0, colon);
    if (consider(folder.empty() ? "." : folder, name) || colon == std::string_view::npos) {
      return;
    }
    folders.remove_prefix(colon + 1);
  }
}

int run_and_wait(const char* program, const char* const* args) {
  pid_t child = 0;
  if (::posix_spawnp(&child, program, nullptr, nullptr, const_cast<char* const*>(args), environ) !=
      0) {
    return kNotRun;
  }
  int status = 0;
  if (!posix::wait_for(child, status, 0) || !WIFEXITED(status)) {
    return kNotRun;
  }
  const int code = WEXITSTATUS(status);
  return code > 127 ? code - 256 : code;
}

OpenFailure why_not_opened(const char* path, char* reason, std::size_t size) {
  OpenFailure failure = OpenFailure::other;
  int error = 0;
  struct stat status;
  if (::stat(path, &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      failure = OpenFailure::folder;
      error = EISDIR;
    } else {
      const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      error = fd < 0 ? errno : 0;
      if (fd >= 0) {
        ::close(fd);
        failure = OpenFailure::none;
      }
    }
  } else {
    error = errno;
  }
  if (error == ENOENT || error == ENOTDIR) {
    failure = OpenFailure::missing;
  } else if (error == EACCES || error == EPERM) {
    failure = OpenFailure::no_permission;
  } else if (error == ENAMETOOLONG) {
    failure = OpenFailure::too_long;
  }
  const char* const text = error != 0 ? ::strerror(error) : "";
  const std::size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(reason, text, length);
  reason[length] = '\0';
  return failure;
}

int full_path(const char* path, char* out, std::size_t size) {
  char resolved[PATH_MAX];
  const char* got = ::realpath(path, resolved);
  // A file that is not there: its folder resolved, and its name after it.
  const std::string_view whole(path);
  const std::size_t folder = directory_length(whole);
  char parent[PATH_MAX];
  if (got == nullptr && folder > 0 && folder < sizeof parent) {
    std::memcpy(parent, path, folder);
    parent[folder] = '\0';
    const std::string_view name = text::slice(whole, folder);
    if (::realpath(parent, resolved) != nullptr &&
        std::strlen(resolved) + 1 + name.size() < sizeof resolved) {
      // The root folder is "/" already: no second slash after it.
      std::size_t length = std::strlen(resolved);
      if (resolved[length - 1] != '/') {
        resolved[length++] = '/';
      }
      std::memcpy(resolved + length, name.data(), name.size());
      resolved[length + name.size()] = '\0';
      got = resolved;
    }
  }
  const char* const text = got != nullptr ? got : path;
  const std::size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return got != nullptr && length == std::strlen(text) ? 0 : -1;
}

int link_target(const char* path, char* out, std::size_t size) {
  struct stat status;
  char resolved[PATH_MAX];
  if (::lstat(path, &status) != 0 || !S_ISLNK(status.st_mode) ||
      ::realpath(path, resolved) == nullptr || std::strlen(resolved) >= size) {
    return -1;
  }
  std::memcpy(out, resolved, std::strlen(resolved) + 1);
  return 0;
}

void log_to_system(std::string_view line) {
  ::openlog("zerudud-check", LOG_PID, LOG_USER);
  ::syslog(LOG_NOTICE, "%.*s", static_cast<int>(line.size()), line.data());
  ::closelog();
}

bool may_change(const char* path) {
  return ::access(path, W_OK) == 0;
}

bool owns_console() {
  return false;
}

void grow_console(std::size_t /*rows*/) {}

bool windows_conventions() {
  return false;
}

}  // namespace zerudud::platform
