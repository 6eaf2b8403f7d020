// The judgement of a start on Linux from the files, where the system will not be asked: the
// launcher's own search, with each file judged as execve judges it. execve's rules for a file's
// bytes are system_rules/exec_format.hpp's; the file system's part is here.
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/judge_posix.hpp"
#include "platform/platform.hpp"
#include "platform/start_posix.hpp"
#include "system_rules/exec_format.hpp"

namespace zerudud::platform::posix {

namespace {

using system_rules::elf_header_size;
using system_rules::elf_interpreter;
using system_rules::elf_interpreter_path_size_allowed;
using system_rules::elf_segment;
using system_rules::ElfKind;
using system_rules::ElfProgramHeaders;
using system_rules::ElfSegment;
using system_rules::ExecFormat;
using system_rules::ExecHeader;
using system_rules::judge_exec_header;
using system_rules::kElfInterpreterSegment;
using system_rules::kExecHeaderSize;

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

}  // namespace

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

namespace {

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

}  // namespace

int judge_start(const Start& start, char* program, std::size_t size) {
  judged_file[0] = '\0';
  const int error = exec_search(start.words, judge_exec, ChildReport{});
  const std::size_t length = std::min(std::strlen(judged_file), size - 1);
  std::memcpy(program, judged_file, length);
  program[length] = '\0';
  return error;
}

}  // namespace zerudud::platform::posix
