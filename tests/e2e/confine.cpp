// Runs a command where ptrace does not answer truly, as some sandboxes have it: "confine fake
// COMMAND [ARG...]" makes every ptrace call return 0 and do nothing, "confine refuse COMMAND
// [ARG...]" makes every one fail with EPERM. A seccomp filter does it, which every process that
// the command starts inherits. The programs under test are of this build's architecture, so the
// system call's number alone names ptrace.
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
  if (argc < 3 || (strcmp(argv[1], "fake") != 0 && strcmp(argv[1], "refuse") != 0)) {
    fprintf(stderr, "usage: confine fake|refuse COMMAND [ARG...]\n");
    return 2;
  }
  // An error number of 0 makes the call return 0.
  const unsigned error = strcmp(argv[1], "fake") == 0 ? 0 : EPERM;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ptrace, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    perror("confine");
    return 2;
  }
  execvp(argv[2], argv + 2);
  perror(argv[2]);
  return 127;
}
