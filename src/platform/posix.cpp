// The Linux (POSIX) side of the platform seam.
#include <elf.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/platform.hpp"
#include "platform/start_words.hpp"
#include "system_rules/exec_format.hpp"
#include "text/slice.hpp"
#include "text/utf8.hpp"

extern char** environ;

namespace zerudud::platform {

namespace {

using namespace system_rules;

// The prepared start's words (Start::words): the tool command's, zero-terminated one after
// another, and the slots that point to them, to the project path after them, and to the null
// that ends them.
char start_text[kCommandLineSize];
const char* start_words[kCommandLineSize / 2 + 2];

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

// The descriptor through which the child reports to the launcher or the probe, kept open
// until the exec; -1 elsewhere.
int probe_pipe = -1;
// Whether the child is a probe's, which also tells which files it tries.
bool probing = false;

// In a probing child, tells the parent the file about to be tried.
void tell_probe(const char* file, std::size_t length) {
  if (probing && length < kPathBytes) {
    const int word = static_cast<int>(length);
    (void)!::write(probe_pipe, &word, sizeof word);
    (void)!::write(probe_pipe, file, length);
  }
}

// Reads exactly `size` bytes; false at the end of the pipe or on an error.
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

// Records that the start would fail with `error`, in the system's own words.
void fail_probe(int error, StartProbe& out) {
  out.error = error;
  out.not_found = error == ENOENT || error == ENOTDIR;
  out.denied = error == EACCES;
  out.format_error = error == ENOEXEC;
  const char* const text = ::strerror(error);
  const std::size_t length = std::min(std::strlen(text), sizeof out.reason - 1);
  std::memcpy(out.reason, text, length);
  out.reason[length] = '\0';
}

// Waits for `child` to end, or to stop as `options` (0 or WUNTRACED) have it, retrying a wait
// that a signal interrupted. Returns false when it cannot be waited for; `status` then says
// nothing.
bool wait_for(pid_t child, int& status, int options) {
  while (::waitpid(child, &status, options) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Sets up the child that becomes the tool: SIGPIPE at its default action, like any program
// started from a shell, whatever the launcher did with it for its own messages; and the
// standard streams but no other descriptor, since one that the caller left open (a pipe it
// reads to its end, say) would stay open as long as the tool runs.
void prepare_tool_process() {
  ::signal(SIGPIPE, SIG_DFL);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (probe_pipe < 0) {
    ::close_range(3, ~0U, 0);
    return;
  }
  ::close_range(3, static_cast<unsigned>(probe_pipe) - 1, 0);
  ::close_range(static_cast<unsigned>(probe_pipe) + 1, ~0U, 0);
#else
  const long most = ::sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (most > 0 ? most : 1024); ++fd) {
    if (fd != probe_pipe) {
      ::close(fd);
    }
  }
#endif
}

// Replaces this process with the program `file`, as execve does: returns only when that fails,
// with errno set. A stand-in that judges instead returns 0 where execve would have started it.
using ExecFunction = int (*)(const char* file, char* const argv[], char* const envp[]);

// Runs `args[0]` with `args` through `exec`, replacing this process; returns only when that
// fails, with the error, or with 0 when a stand-in for execve judged that it would start. A name
// with a '/' is the file itself; a bare name is looked up in each folder of PATH in turn
// ("/bin:/usr/bin" when PATH is not set; an empty folder is the current one), going on past a
// folder where it is missing or not permitted, as posix_spawnp does. A file that the system
// cannot execute (no program, no "#!" line) is never handed to a shell. The launcher and
// zerudud-check's probe both start through this one search, and the probe judges through it
// where the system will not be asked.
int exec_search(const char* const* args, ExecFunction exec) {
  char* const* const argv = const_cast<char* const*>(args);
  const char* const name = args[0];
  const std::size_t name_length = std::strlen(name);
  if (name_length == 0) {
    return ENOENT;
  }
  if (std::strchr(name, '/') != nullptr) {
    tell_probe(name, name_length);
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
      tell_probe(candidate, folder.size() + slash + name_length);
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

// How this build's system loads ELF programs (see ElfKind): in its own class, byte order and
// machine, with the class looked at where its loader does that too, within its page size.
ElfKind native_elf() {
#if defined(__x86_64__)
  constexpr std::uint16_t kMachine = EM_X86_64;
  constexpr bool kChecksClass = false;
#elif defined(__i386__)
  constexpr std::uint16_t kMachine = EM_386;
  constexpr bool kChecksClass = false;
#elif defined(__aarch64__)
  constexpr std::uint16_t kMachine = EM_AARCH64;
  constexpr bool kChecksClass = false;
#elif defined(__arm__)
  constexpr std::uint16_t kMachine = EM_ARM;
  constexpr bool kChecksClass = false;
#elif defined(__riscv)
  constexpr std::uint16_t kMachine = EM_RISCV;
  constexpr bool kChecksClass = true;
#elif defined(__powerpc64__)
  constexpr std::uint16_t kMachine = EM_PPC64;
  constexpr bool kChecksClass = false;
#elif defined(__powerpc__)
  constexpr std::uint16_t kMachine = EM_PPC;
  constexpr bool kChecksClass = false;
#elif defined(__s390x__)
  constexpr std::uint16_t kMachine = EM_S390;
  constexpr bool kChecksClass = true;
#elif defined(__mips__)
  constexpr std::uint16_t kMachine = EM_MIPS;
  constexpr bool kChecksClass = true;
#else
#error "the ELF machine of this system is not known here"
#endif
  const long page_size = ::sysconf(_SC_PAGESIZE);
  return {sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32,
          __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ELFDATA2MSB : ELFDATA2LSB, kMachine,
          kChecksClass, page_size > 0 ? static_cast<std::size_t>(page_size) : 4096};
}

// The most "#!" interpreters that execve follows, each named by the one before; it fails with
// ELOOP past them.
constexpr int kMostInterpreters = 5;

// The file that a judged start tried last; the header of the file judged; the interpreter that
// its "#!" line names, which is judged next; a program's loader (its PT_INTERP), the header of
// that, and one program header entry (of either), at most 64 bytes in any layout.
char judged_file[kPathBytes];
char exec_header[kExecHeaderSize];
char interpreter[kExecHeaderSize];
char elf_loader[kPathSize];
char elf_loader_header[64];
char elf_entry[64];

// Reads up to `size` bytes at `offset` of `fd`, retrying reads that a signal interrupted or cut
// short. Returns the number read, or -1 with errno set.
long read_at(int fd, char* into, std::size_t size, std::uint64_t offset) {
  // An offset that is no file position fails, as the system's own reads of it do.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - size) {
    errno = EINVAL;
    return -1;
  }
  std::size_t got = 0;
  while (got < size) {
    const ssize_t part = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (part < 0 && errno == EINTR) {
      continue;
    }
    if (part < 0) {
      return -1;
    }
    if (part == 0) {
      break;
    }
    got += static_cast<std::size_t>(part);
  }
  return static_cast<long>(got);
}

// Whether a process holds the open file `fd` (read only) open for writing, as execve refuses
// with ETXTBSY. The system grants a read lease only on a file that nobody has open for writing
// (the count that execve looks at), so taking one and giving it back at once asks without
// writing anything. Meanwhile a writer's open waits, or fails where it asked not to wait, for
// that instant; its lease break is told with SIGURG, which is ignored, rather than the SIGIO that
// would end this process. Where no lease can be had (a file of another user, leases turned off)
// the answer is no.
bool held_for_writing(int fd) {
  ::fcntl(fd, F_SETSIG, SIGURG);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;
}

// Opens `file` as execve opens a program or an interpreter: a regular file with execute
// permission, not on a file system mounted noexec (faccessat sees that too), not held open for
// writing. Returns 0 with `fd` open for reading, or -1 there when it may be executed but not
// read (execve reads it all the same: what it holds is unknown here); else execve's error.
int open_as_execve(const char* file, int& fd) {
  fd = -1;
  struct stat status;
  if (::stat(file, &status) != 0) {
    return errno;
  }
  if (!S_ISREG(status.st_mode)) {
    return EACCES;
  }
  if (::faccessat(AT_FDCWD, file, X_OK, AT_EACCESS) != 0) {
    return errno;
  }
  fd = ::open(file, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && held_for_writing(fd)) {
    ::close(fd);
    fd = -1;
    return ETXTBSY;
  }
  return 0;
}

// Reads the program headers `headers` of `fd` as the loader of `kind` does. Returns false when
// one of them is not in the file; else true, with the first that names a loader (PT_INTERP) in
// `loader`, whose type stays 0 where none does.
bool read_program_headers(int fd, const ElfProgramHeaders& headers, ElfKind kind,
                          ElfSegment& loader) {
  loader = ElfSegment{};
  for (std::size_t i = 0; i < headers.count; ++i) {
    if (headers.entry_size > sizeof elf_entry ||
        read_at(fd, elf_entry, headers.entry_size, headers.offset + i * headers.entry_size) !=
            static_cast<long>(headers.entry_size)) {
      return false;
    }
    const ElfSegment segment = elf_segment({elf_entry, headers.entry_size}, kind);
    if (segment.type == kElfInterpreterSegment && loader.type == 0) {
      loader = segment;
    }
  }
  return true;
}

// Judges the ELF program `fd`, whose header `header` the loader takes, past its header, as
// execve does before it gives up the calling program: its program headers must all be in the
// file, and the loader that its first PT_INTERP names must open as a program does and be an ELF
// file of this machine whose own program headers are in it. Returns 0 or execve's error.
int judge_elf_program(int fd, const ExecHeader& header, ElfKind kind) {
  ElfSegment loader;
  if (!read_program_headers(fd, header.program_headers, kind, loader)) {
    return ENOEXEC;
  }
  if (loader.type != kElfInterpreterSegment) {
    return 0;
  }
  if (!elf_interpreter_path_size_allowed(loader.file_size)) {
    return ENOEXEC;
  }
  const auto path_size = static_cast<std::size_t>(loader.file_size);
  const long got = read_at(fd, elf_loader, path_size, loader.offset);
  if (got < 0) {
    return errno;
  }
  if (static_cast<std::size_t>(got) != path_size) {
    return EIO;
  }
  if (elf_loader[path_size - 1] != '\0') {
    return ENOEXEC;
  }
  int loader_fd = -1;
  int error = open_as_execve(elf_loader, loader_fd);
  if (error != 0 || loader_fd < 0) {
    return error;
  }
  const std::size_t header_size = elf_header_size(kind);
  const long header_got = read_at(loader_fd, elf_loader_header, header_size, 0);
  if (header_got < 0 || static_cast<std::size_t>(header_got) != header_size) {
    error = header_got < 0 ? errno : EIO;
  } else {
    const ElfProgramHeaders headers = elf_interpreter({elf_loader_header, header_size}, kind);
    ElfSegment its_loader;
    error = headers.count == 0 || !read_program_headers(loader_fd, headers, kind, its_loader)
                ? ELIBBAD
                : 0;
  }
  ::close(loader_fd);
  return error;
}

// A stand-in for execve that runs nothing: judges `file` as execve would. Returns 0 when execve
// would start it, else -1 with errno set to execve's error.
int judge_exec(const char* file, char* const* /*argv*/, char* const* /*envp*/) {
  const std::size_t length = std::min(std::strlen(file), sizeof judged_file - 1);
  std::memcpy(judged_file, file, length);
  judged_file[length] = '\0';
  const ElfKind native = native_elf();
  const char* next = file;
  for (int interpreters = 0;; ++interpreters) {
    int fd = -1;
    int error = open_as_execve(next, fd);
    // execve opens each interpreter before it counts it.
    if (error == 0 && interpreters > kMostInterpreters) {
      error = ELOOP;
    }
    if (error != 0 || fd < 0) {
      if (fd >= 0) {
        ::close(fd);
      }
      errno = error;
      return error == 0 ? 0 : -1;
    }
    const long got = read_at(fd, exec_header, sizeof exec_header, 0);
    const ExecHeader header =
        judge_exec_header({exec_header, got > 0 ? static_cast<std::size_t>(got) : 0}, native);
    if (header.format == ExecFormat::program) {
      error = judge_elf_program(fd, header, native);
    } else if (header.format == ExecFormat::unknown) {
      error = ENOEXEC;
    }
    ::close(fd);
    if (error != 0 || header.format == ExecFormat::program) {
      errno = error;
      return error == 0 ? 0 : -1;
    }
    // The name lies within the header, so it fits.
    std::memcpy(interpreter, header.interpreter.data(), header.interpreter.size());
    interpreter[header.interpreter.size()] = '\0';
    next = interpreter;
  }
}

// The start judged where the system will not be asked: the launcher's own search, with each file
// judged as execve judges it. Returns -1, with `out` filled.
int judge_start(const Start& start, StartProbe& out) {
  out = StartProbe{};
  out.judged = true;
  judged_file[0] = '\0';
  const int error = exec_search(start.words, judge_exec);
  std::memcpy(out.program, judged_file, sizeof out.program);
  if (error == 0) {
    out.starts = true;
  } else {
    fail_probe(error, out);
  }
  return -1;
}

// Waits for `child`, which asked to be traced and then stopped itself, to stop, and lets it go on
// when this process really traces it. Under a filter that makes ptrace pretend, PTRACE_TRACEME
// returned 0 without a trace, the stop is an ordinary one (seen only with WUNTRACED), and
// PTRACE_GETSIGINFO fills nothing. Returns false when the trace is not confirmed; the child has
// then ended and been waited for.
bool trace_confirmed(pid_t child) {
  int status = 0;
  if (wait_for(child, status, WUNTRACED) && !WIFSTOPPED(status)) {
    return false;
  }
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  if (WIFSTOPPED(status) && WSTOPSIG(status) == SIGSTOP &&
      ::ptrace(PTRACE_GETSIGINFO, child, nullptr, &info) == 0 && info.si_signo == SIGSTOP &&
      ::ptrace(PTRACE_CONT, child, nullptr, nullptr) == 0) {
    return true;
  }
  ::kill(child, SIGKILL);
  wait_for(child, status, 0);
  return false;
}

// What a probing child said through its pipe, read by read_probe.
enum class ProbeEnd {
  closed,     // the pipe closed without an error: an exec succeeded, or the child ended otherwise
  gave_up,    // no exec succeeded, for the error given
  no_filter,  // the child could not install its system call filter
};

// The word that a filtered probe's child writes when it cannot install its filter: neither a
// path's length nor an error, which the child writes negated.
constexpr int kNoFilter = INT_MIN;

// Reads what a probing child writes into `pipe` until it closes: for each file tried its path's
// length and bytes (the last kept in out.program), then, when no exec succeeded, the error as a
// negative number, or kNoFilter. Fills `error` when the child gave up. Closes the pipe.
ProbeEnd read_probe(int pipe, StartProbe& out, int& error) {
  ProbeEnd end = ProbeEnd::closed;
  int word = 0;
  while (read_all(pipe, &word, sizeof word)) {
    if (word == kNoFilter) {
      end = ProbeEnd::no_filter;
      break;
    }
    if (word < 0) {
      end = ProbeEnd::gave_up;
      error = -word;
      break;
    }
    if (word >= static_cast<int>(sizeof out.program) ||
        !read_all(pipe, out.program, static_cast<std::size_t>(word))) {
      break;
    }
    out.program[word] = '\0';
  }
  ::close(pipe);
  return end;
}

// Forks a probing child that reports through the pipe `report` (see read_probe): it runs `ready`,
// which returns false when the child must end at once, then tries the start with the launcher's
// own search. Returns the child's process id as fork does.
template <typename Ready>
pid_t fork_probe(const Start& start, const int (&report)[2], Ready ready) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    probe_pipe = report[1];
    probing = true;
    if (!ready()) {
      ::_exit(127);
    }
    const int gave_up_with = -exec_search(start.words, ::execve);
    (void)!::write(report[1], &gave_up_with, sizeof gave_up_with);
    ::_exit(127);
  }
  return child;
}

// After a probe's fork failed with `error`: a process that cannot be made at all, at a limit of
// processes or of memory, is the launcher's failure too, since its own start makes one. Returns
// whether that answers the probe, with `out` filled.
bool answered_without_process(int error, StartProbe& out) {
  if (error != EAGAIN && error != ENOMEM) {
    return false;
  }
  out = StartProbe{};
  out.no_process = true;
  fail_probe(error, out);
  return true;
}

// Asks through a child that the probe traces: the child stops itself before its exec and goes on
// only once the probe has seen that stop as a trace's, and a successful exec stops it again
// before the tool's first instruction. Returns whether the system answered, with `out` filled;
// false where the trace cannot be had (refused, or a ptrace that only pretends).
bool ask_through_trace(const Start& start, StartProbe& out) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return false;
  }
  const pid_t child = fork_probe(start, report, [] {
    // The stop lets the parent confirm the trace before anything of the tool's can run.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || ::raise(SIGSTOP) != 0) {
      return false;
    }
    prepare_tool_process();
    return true;
  });
  const int fork_error = errno;
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return answered_without_process(fork_error, out);
  }
  if (!trace_confirmed(child)) {
    ::close(report[0]);
    return false;
  }
  int error = 0;
  const ProbeEnd end = read_probe(report[0], out, error);
  int status = 0;
  const bool stopped = wait_for(child, status, 0) && WIFSTOPPED(status);
  if (stopped) {
    ::kill(child, SIGKILL);
    wait_for(child, status, 0);
  }
  if (end == ProbeEnd::gave_up) {
    fail_probe(error, out);
    return true;
  }
  if (!stopped) {
    return false;
  }
  out.starts = true;
  return true;
}

// The audit architecture of this build's system calls, which a seccomp filter checks before it
// reads a call's number; 0 where it is not known here, and no filter is installed.
constexpr std::uint32_t kAuditArch =
#if defined(__x86_64__)
    AUDIT_ARCH_X86_64;
#elif defined(__i386__)
    AUDIT_ARCH_I386;
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
    AUDIT_ARCH_AARCH64;
#elif defined(__arm__) && !defined(__ARMEB__)
    AUDIT_ARCH_ARM;
#elif defined(__riscv) && __riscv_xlen == 64
    AUDIT_ARCH_RISCV64;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    AUDIT_ARCH_PPC64LE;
#elif defined(__s390x__)
    AUDIT_ARCH_S390X;
#else
    0;
#endif

// Installs a seccomp filter on this process, kept across exec, that lets it call execve, write to
// `descriptor` alone, and end (exit, exit_group), and kills it at any other system call: a new
// image dies at its first one, the loader's or the program's, before it can touch anything
// outside its own memory. An unprivileged filter needs PR_SET_NO_NEW_PRIVS first; a setuid tool
// then starts without its privileges, which does not change whether execve succeeds. Returns
// false when the system refuses either, or where the architecture is not known here.
bool install_exec_filter(int descriptor) {
  if (kAuditArch == 0) {
    return false;
  }
#ifdef SECCOMP_RET_KILL_PROCESS
  constexpr std::uint32_t kKill = SECCOMP_RET_KILL_PROCESS;
#else
  constexpr std::uint32_t kKill = SECCOMP_RET_KILL;
#endif
  // The two halves of the first argument, the descriptor that write is handed.
  constexpr bool kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
  constexpr std::uint32_t kFirstLow = offsetof(seccomp_data, args) + (kBigEndian ? 4 : 0);
  constexpr std::uint32_t kFirstHigh = offsetof(seccomp_data, args) + (kBigEndian ? 0 : 4);
  // A jump's offsets count the instructions that it skips; the last two are the verdicts.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 0, 10),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execve, 7, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 6, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 5, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFirstLow),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(descriptor), 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFirstHigh),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, kKill),
  };
  const sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The name that a filtered probe's child takes before its filter. An exec names the process
// after the last part of its file's path, which holds no '/', so the child's name once it has
// ended says whether it got as far as an exec.
constexpr char kProbeName[] = "zerudud/probe";

// Whether `child`, killed and not yet reaped, got as far as an exec. Its name is read once it
// has ended, never while an exec may still be renaming it. Where the name cannot be read, the
// pipe that closed is taken at its word.
bool reached_exec(pid_t child) {
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) {
      return true;
    }
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/comm", static_cast<int>(child));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return true;
  }
  // The name and a line feed.
  char name[sizeof kProbeName + 1];
  const long got = read_at(fd, name, sizeof name, 0);
  ::close(fd);
  return got != static_cast<long>(sizeof kProbeName) ||
         std::memcmp(name, kProbeName, sizeof kProbeName - 1) != 0;
}

// Asks through a child whose seccomp filter lets it call execve and kills it at the first
// system call after (see install_exec_filter), where the trace cannot be had: the system's own
// answer again. The child closes descriptors as the tool's process does, and leaves no core
// behind when it is killed. Returns whether the system answered, with `out` filled; false where
// the filter cannot be had (refused, or not known for this architecture) or where something
// killed the child before its exec (a run under valgrind, whose own system calls the filter
// forbids).
bool ask_through_filter(const Start& start, StartProbe& out) {
  out = StartProbe{};
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return false;
  }
  const pid_t child = fork_probe(start, report, [&report] {
    prepare_tool_process();
    const rlimit no_core = {0, 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0 || ::prctl(PR_SET_NAME, kProbeName) != 0 ||
        !install_exec_filter(report[1])) {
      (void)!::write(report[1], &kNoFilter, sizeof kNoFilter);
      return false;
    }
    return true;
  });
  const int fork_error = errno;
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return answered_without_process(fork_error, out);
  }
  int error = 0;
  const ProbeEnd end = read_probe(report[0], out, error);
  // The new image may run on without a system call: it is never waited for to end by itself.
  ::kill(child, SIGKILL);
  const bool executed = end == ProbeEnd::closed && reached_exec(child);
  int status = 0;
  wait_for(child, status, 0);
  if (end == ProbeEnd::gave_up) {
    fail_probe(error, out);
    return true;
  }
  if (!executed) {
    return false;
  }
  out.starts = true;
  return true;
}

}  // namespace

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
  const pid_t child = ::vfork();
  if (child == 0) {
    probe_pipe = report[1];
    prepare_tool_process();
    const int error = exec_search(start.words, ::execve);
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  const bool failed = child < 0 || read_all(report[0], &error, sizeof error);
  ::close(report[0]);
  if (failed && child > 0) {
    // The child has ended; reap it, so that no zombie waits for the launcher's end.
    int status = 0;
    wait_for(child, status, 0);
  }
  return failed ? -1 : 0;
}

int probe_start(const Start& start, StartProbe& out) {
  out = StartProbe{};
  if (start.word_count <= 0) {
    fail_probe(ENOENT, out);
    return 0;
  }
  if (ask_through_trace(start, out) || ask_through_filter(start, out)) {
    return 0;
  }
  return judge_start(start, out);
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
  if (!wait_for(child, status, 0) || !WIFEXITED(status)) {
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
