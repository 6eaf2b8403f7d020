// Runs a command where ptrace does not answer truly, as some sandboxes have it, and where
// seccomp filters may be refused too: "confine PTRACE FILTERS COMMAND [ARG...]". PTRACE "fake"
// makes every ptrace call return 0 and do nothing, "refuse" makes every one fail with EPERM;
// FILTERS "allowed" lets the command install seccomp filters of its own, "refused" makes the
// seccomp system call and prctl(PR_SET_SECCOMP) fail with EPERM (PR_SET_NO_NEW_PRIVS still
// works). A seccomp filter does it, which every process that the command starts inherits. The
// programs under test are of this build's architecture, so the system call's number alone names
// the call.
#include <errno.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 4 || (strcmp(argv[1], "fake") != 0 && strcmp(argv[1], "refuse") != 0) ||
      (strcmp(argv[2], "allowed") != 0 && strcmp(argv[2], "refused") != 0)) {
    fprintf(stderr, "usage: confine fake|refuse allowed|refused COMMAND [ARG...]\n");
    return 2;
  }
  // An error number of 0 makes the call return 0.
  const unsigned ptrace_error = strcmp(argv[1], "fake") == 0 ? 0 : EPERM;
  // prctl's first argument, the option, is the low half of its first word.
  const unsigned option =
      offsetof(seccomp_data, args) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ptrace, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ptrace_error),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_seccomp, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_prctl, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, option),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_SECCOMP, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  if (strcmp(argv[2], "allowed") == 0) {
    // Straight on from the ptrace test to the last instruction, which allows.
    filter[3] = BPF_JUMP(BPF_JMP | BPF_JA, 4, 0, 0);
  }
  const sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    perror("confine");
    return 2;
  }
  execvp(argv[3], argv + 3);
  perror(argv[3]);
  return 127;
}
