// The Linux (POSIX) side of the launcher's platform seam: its files, paths, start, key wait and
// messages. zerudud-check's own questions to the system are inspect_posix.cpp's and
// probe_posix.cpp's.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/start_posix.hpp"
#include "platform/start_words.hpp"
#include "text/slice.hpp"
#include "text/utf8.hpp"

extern char** environ;

namespace zerudud::platform {

namespace {

// The prepared start's words (Start::words): the tool command's, zero-terminated one after
// another, and the slots that point to them, to the project path after them, and to the null
// that ends them.
char start_text[kCommandLineSize];
const char* start_words[kCommandLineSize / 2 + 2];

int descriptor(File file) {
  return static_cast<int>(file.handle);
}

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

// After the lead byte of a UTF-8 character, takes its `following` continuation bytes, each
// within a tenth of a second of the one before. A character cut short ends the key where it
// stops; a byte that is no continuation byte cannot be left unread, since a terminal cannot
// be read ahead, so a sequence broken by one takes that byte with it.
void take_rest_of_character(int tty, std::size_t following) {
  for (std::size_t i = 0; i < following; ++i) {
    const int next = read_key_byte(tty);
    if (next < 0x80 || next > 0xBF) {
      return;
    }
  }
}

// In a child that tells its parent each file it tries (a probe's), tells it the file about to
// be tried.
void tell_parent(const posix::ChildReport& report, const char* file, std::size_t length) {
  if (report.tells_files && length < kPathBytes) {
    const int word = static_cast<int>(length);
    (void)!::write(report.pipe, &word, sizeof word);
    (void)!::write(report.pipe, file, length);
  }
}

}  // namespace

namespace posix {

bool read_all(int fd, void* into, std::size_t size) {
  auto* at = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = ::read(fd, at, size);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool wait_for(pid_t child, int& status, int options) {
  while (::waitpid(child, &status, options) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

void prepare_tool_process(const ChildReport& report) {
  ::signal(SIGPIPE, SIG_DFL);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (report.pipe < 0) {
    ::close_range(3, ~0U, 0);
    return;
  }
  ::close_range(3, static_cast<unsigned>(report.pipe) - 1, 0);
  ::close_range(static_cast<unsigned>(report.pipe) + 1, ~0U, 0);
#else
  const long most = ::sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (most > 0 ? most : 1024); ++fd) {
    if (fd != report.pipe) {
      ::close(fd);
    }
  }
#endif
}

int exec_search(const char* const* args, ExecFunction exec, const ChildReport& report) {
  char* const* const argv = const_cast<char* const*>(args);
  const char* const name = args[0];
  const std::size_t name_length = std::strlen(name);
  if (name_length == 0) {
    return ENOENT;
  }
  if (std::strchr(name, '/') != nullptr) {
    tell_parent(report, name, name_length);
    return exec(name, argv, environ) == 0 ? 0 : errno;
  }
  const char* const path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  static char candidate[kPathSize];
  bool denied = false;
  for (;;) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = text::slice(folders, 0, colon);
    const std::size_t slash = folder.empty() ? 0 : 1;
    if (folder.size() + slash + name_length < sizeof candidate) {
      std::memcpy(candidate, folder.data(), folder.size());
      candidate[folder.size()] = '/';
      std::memcpy(candidate + folder.size() + slash, name, name_length + 1);
      tell_parent(report, candidate, folder.size() + slash + name_length);
      if (exec(candidate, argv, environ) == 0) {
        return 0;
      }
      switch (errno) {
        case EACCES:
          denied = true;
          break;
        case ENOENT:
        case ESTALE:
        case ENOTDIR:
        case ENODEV:
        case ETIMEDOUT:
          break;
        default:
          return errno;
      }
    }
    if (colon == std::string_view::npos) {
      return denied ? EACCES : ENOENT;
    }
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace posix

int open_for_reading(const char* path, File& file) {
  // Non-blocking for the open only, so that a FIFO without a writer cannot hang it.
  const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? kNoSuchFile : -1;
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

bool is_regular_file(File file) {
  struct stat status;
  return ::fstat(descriptor(file), &status) == 0 && S_ISREG(status.st_mode);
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

int user_settings_folder(char* buffer, std::size_t size) {
  std::string_view base;
  std::string_view below = "";
  const char* const config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* const home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = home;
    below = "/.config";
  } else {
    return -1;
  }
  constexpr std::string_view kFolder = "/zerudud/";
  if (base.size() + below.size() + kFolder.size() >= size) {
    return -1;
  }
  char* at = buffer;
  for (const std::string_view part : {base, below, kFolder}) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  *at = '\0';
  return 0;
}

std::size_t text_length(std::string_view text) {
  return text.size();
}

void prepare_start(std::string_view tool_command, const char* project_path, Start& out) {
  out = Start{};
  out.length = tool_command.size() + 2 + std::strlen(project_path) + 1;
  if (out.length >= kCommandLineSize) {
    return;
  }
  // The tool command is shorter than the length, so its words always fit the text, and every
  // word but the last ends at a blank, so they fit the slots too, with two to spare for the
  // project path and the null.
  set_start_words(tool_command, project_path, start_text, sizeof start_text, start_words,
                  sizeof start_words / sizeof start_words[0], out);
}

int start_process(const Start& start) {
  if (start.word_count <= 0) {
    return -1;
  }
  // The child writes its error into the pipe when no exec succeeds; a successful exec closes
  // the pipe unwritten. vfork keeps the parent waiting only until then.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return -1;
  }
  const posix::ChildReport child_report{report[1], false};
  const pid_t child = ::vfork();
  if (child == 0) {
    posix::prepare_tool_process(child_report);
    const int error = posix::exec_search(start.words, ::execve, child_report);
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  const bool failed = child < 0 || posix::read_all(report[0], &error, sizeof error);
  ::close(report[0]);
  if (failed && child > 0) {
    // The child has ended; reap it, so that no zombie waits for the launcher's end.
    int status = 0;
    posix::wait_for(child, status, 0);
  }
  return failed ? -1 : 0;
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
    // Exactly one key is taken; whatever was typed after it stays for the shell. A key is one
    // byte, an escape sequence, or a character of several bytes in UTF-8 (é, any Greek or
    // Cyrillic letter), whose lead byte says how many follow.
    const int first = read_key_byte(tty);
    const std::size_t following =
        first > 0 ? text::utf8_continuation_count(static_cast<unsigned char>(first)) : 0;
    if (first == 0x1b || following > 0) {
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 1;
      if (::tcsetattr(tty, TCSANOW, &raw) == 0) {
        if (first == 0x1b) {
          take_rest_of_sequence(tty);
        } else {
          take_rest_of_character(tty, following);
        }
      }
    }
    ::tcsetattr(tty, TCSANOW, &saved);
  }
  ::close(tty);
}

void write(Stream stream, std::string_view a, std::string_view b, std::string_view c) {
  // SIGPIPE is ignored from the first message on: a write to a pipe whose reader has gone then
  // fails with EPIPE instead of killing the process, so a lost message never costs the run its
  // outcome. Done at the first message only, so that a run that prints nothing makes no extra
  // call. The flag starts as a constant: a static set by a call when first met would need a
  // guard, which links the C++ exception runtime and its allocation at start into the launcher.
  static bool sigpipe_ignored = false;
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
