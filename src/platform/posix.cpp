// The Linux (POSIX) side of the platform seam.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/command_line.hpp"
#include "platform/platform.hpp"
#include "text/slice.hpp"

extern char** environ;

namespace zerudud::platform {

namespace {

// The tool's arguments for start_process.
ArgumentVector tool_arguments;

int descriptor(File file) {
  return static_cast<int>(file.handle);
}

// Set once SIGPIPE is ignored: from then on a write to a pipe whose reader has gone fails with
// EPIPE instead of killing the process, so a lost message never costs the run its outcome.
// Done at the first message only, so that a run that prints nothing makes no extra call.
bool sigpipe_ignored = false;

// Reads one byte from the terminal, waiting as its modes say: until one comes (VMIN 1), or a
// tenth of a second at most (VMIN 0, VTIME 1). Returns the byte, or -1 when none came.
int read_key_byte(int tty) {
  unsigned char byte = 0;
  ssize_t got = 0;
  do {
    got = ::read(tty, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 ? byte : -1;
}

// After an escape byte, takes the rest of the key's sequence and nothing more, each byte
// within a tenth of a second of the one before: CSI (ESC [, parameter and intermediate bytes,
// one final byte from 0x40 to 0x7E), SS3 (ESC O and one byte), or ESC and one other byte
// (Alt with a key). A lone escape byte is the Escape key. A sequence never ends only after
// kLongestSequence bytes, so a stream of parameter bytes cannot hold the wait.
void take_rest_of_sequence(int tty) {
  constexpr int kLongestSequence = 32;
  const int second = read_key_byte(tty);
  if (second == '[') {
    for (int i = 0; i < kLongestSequence; ++i) {
      const int next = read_key_byte(tty);
      if (next < 0x20 || next > 0x3F) {
        return;
      }
    }
  } else if (second == 'O') {
    read_key_byte(tty);
  }
}

}  // namespace

int open_for_reading(const char* path, File& file) {
  // Non-blocking for the open only, so that a FIFO without a writer cannot hang it.
  const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return -1;
  }
  struct stat status;
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.handle = fd;
  return 0;
}

long read(File file, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(descriptor(file), buffer, size);
    if (got >= 0 || errno != EINTR) {
      return static_cast<long>(got);
    }
  }
}

void close(File& file) {
  if (file.handle >= 0) {
    ::close(descriptor(file));
    file.handle = -1;
  }
}

std::size_t directory_length(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool looks_beside_executable_second() {
  return true;
}

int executable_path(char* buffer, std::size_t size) {
  const ssize_t length = ::readlink("/proc/self/exe", buffer, size);
  if (length <= 0 || static_cast<std::size_t>(length) >= size) {
    return -1;
  }
  buffer[length] = '\0';
  return 0;
}

std::size_t text_length(std::string_view text) {
  return text.size();
}

std::size_t command_line_length(std::string_view tool_command, std::string_view project_path) {
  return tool_command.size() + 2 + project_path.size() + 1;
}

int argument_vector(std::string_view command_line, const char* project_path, ArgumentVector& out) {
  // The command line ends with a blank and the project path in double quotes; the tool command
  // is what comes before. It is shorter than the command line, so the text always has room, and
  // every word but the last ends at a blank, so the slots do too.
  const std::size_t project_part = std::strlen(project_path) + 3;
  const std::string_view tool = text::slice(
      command_line, 0, command_line.size() - std::min(command_line.size(), project_part));
  constexpr std::size_t kSlots = sizeof out.args / sizeof out.args[0];
  // One slot stays free for the project path.
  const int count = split_command_line(tool, out.text, sizeof out.text, out.args, kSlots - 1);
  if (count <= 0) {
    out.count = 0;
    return 0;
  }
  out.args[count] = project_path;
  out.args[count + 1] = nullptr;
  out.count = count + 1;
  return out.count;
}

int start_process(std::string_view command_line, const char* project_path) {
  if (argument_vector(command_line, project_path, tool_arguments) <= 0) {
    return -1;
  }
  const char* const* const arguments = tool_arguments.args;
  // The tool starts with SIGPIPE at its default action, like any program started from a
  // shell, whatever the launcher did with it for its own messages.
  posix_spawnattr_t attributes;
  sigset_t defaults;
  if (::posix_spawnattr_init(&attributes) != 0) {
    return -1;
  }
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // posix_spawnp reports a program that cannot be executed as a failure, and looks a bare name
  // up on PATH; no shell ever sees the project path.
  const int failed = ::posix_spawnp(&child, arguments[0], nullptr, &attributes,
                                    const_cast<char* const*>(arguments), environ);
  ::posix_spawnattr_destroy(&attributes);
  return failed == 0 ? 0 : -1;
}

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
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return kNotRun;
    }
  }
  if (!WIFEXITED(status)) {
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
      const std::size_t length = std::strlen(resolved);
      resolved[length] = '/';
      std::memcpy(resolved + length + 1, name.data(), name.size());
      resolved[length + 1 + name.size()] = '\0';
      got = resolved;
    }
  }
  const char* const text = got != nullptr ? got : path;
  const std::size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return got != nullptr && length == std::strlen(text) ? 0 : -1;
}

bool owns_console() {
  return false;
}

bool windows_conventions() {
  return false;
}

void wait_for_key() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    return;
  }
  termios saved;
  if (::tcgetattr(tty, &saved) != 0) {
    ::close(tty);
    return;
  }
  // No line input, no echo, no signal keys and no flow control: every key, Ctrl+C and Ctrl+S
  // included, is one ordinary byte that ends the wait.
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(tty, TCSANOW, &raw) == 0) {
    // Exactly one key is taken; whatever was typed after it stays for the shell.
    if (read_key_byte(tty) == 0x1b) {
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 1;
      if (::tcsetattr(tty, TCSANOW, &raw) == 0) {
        take_rest_of_sequence(tty);
      }
    }
    ::tcsetattr(tty, TCSANOW, &saved);
  }
  ::close(tty);
}

void write(Stream stream, std::string_view a, std::string_view b, std::string_view c) {
  if (!sigpipe_ignored) {
    ::signal(SIGPIPE, SIG_IGN);
    sigpipe_ignored = true;
  }
  const int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  iovec parts[3] = {{const_cast<char*>(a.data()), a.size()},
                    {const_cast<char*>(b.data()), b.size()},
                    {const_cast<char*>(c.data()), c.size()}};
  iovec* next = parts;
  int left = 3;
  // One writev keeps a message whole; a short write (a full pipe) carries on where it ended.
  while (left > 0) {
    const ssize_t done = ::writev(fd, next, left);
    if (done < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // a closed pipe, a full disk: the message is lost and the run goes on
    }
    std::size_t rest = static_cast<std::size_t>(done);
    while (left > 0 && rest >= next->iov_len) {
      rest -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + rest;
      next->iov_len -= rest;
    }
  }
}

}  // namespace zerudud::platform
