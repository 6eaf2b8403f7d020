// zerudud-check's probe of a start on Linux: the system asked through a traced child, or through
// a child under a seccomp filter, or else the start judged from the files (judge_posix.cpp). The
// launcher links none of it.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/inspect.hpp"
#include "platform/judge_posix.hpp"
#include "platform/platform.hpp"
#include "platform/start_posix.hpp"

namespace zerudud::platform {

namespace {

using posix::ChildReport;
using posix::exec_search;
using posix::prepare_tool_process;
using posix::read_all;
using posix::read_at;
using posix::wait_for;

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

// Forks a probing child that reports through the pipe `report` (see read_probe): it runs `ready`
// with the child's report, which returns false when the child must end at once, then tries the
// start with the launcher's own search, telling each file it tries. Returns the child's process
// id as fork does.
template <typename Ready>
pid_t fork_probe(const Start& start, const int (&report)[2], Ready ready) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const ChildReport child_report{report[1], true};
    if (!ready(child_report)) {
      ::_exit(127);
    }
    const int gave_up_with = -exec_search(start.words, ::execve, child_report);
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

// What a probe whose report ended with `end` answers: the exec failed with `error` (the child
// gave up), the tool's image was `reached`, or neither, and the system did not answer. Returns
// whether it answered, with `out` filled.
bool probe_answer(ProbeEnd end, int error, bool reached, StartProbe& out) {
  if (end == ProbeEnd::gave_up) {
    fail_probe(error, out);
    return true;
  }
  if (!reached) {
    return false;
  }
  out.starts = true;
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
  const pid_t child = fork_probe(start, report, [](const ChildReport& child_report) {
    // The stop lets the parent confirm the trace before anything of the tool's can run.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || ::raise(SIGSTOP) != 0) {
      return false;
    }
    prepare_tool_process(child_report);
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
  return probe_answer(end, error, stopped, out);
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
  const pid_t child = fork_probe(start, report, [&report](const ChildReport& child_report) {
    prepare_tool_process(child_report);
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
  return probe_answer(end, error, executed, out);
}

}  // namespace

int probe_start(const Start& start, StartProbe& out) {
  out = StartProbe{};
  if (start.word_count <= 0) {
    fail_probe(ENOENT, out);
    return 0;
  }
  if (ask_through_trace(start, out) || ask_through_filter(start, out)) {
    return 0;
  }
  out.judged = true;
  const int error = posix::judge_start(start, out.program, sizeof out.program);
  if (error == 0) {
    out.starts = true;
  } else {
    fail_probe(error, out);
  }
  return -1;
}

}  // namespace zerudud::platform
