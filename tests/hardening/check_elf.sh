#!/bin/sh
# Checks a Linux executable for the release build's hardening:
#   - a position-independent executable (ELF type DYN with the PIE flag), so it loads at a
#     random address;
#   - full RELRO: a GNU_RELRO segment and immediate binding (BIND_NOW), so no relocation is left
#     writable once main runs;
#   - stack canaries in zerudud's own code (calls to __stack_chk_fail);
#   - with --static: nothing loaded at run time (no program interpreter, no NEEDED library);
#   - with --launcher: none of the explainer's questions to the system (platform/inspect.hpp),
#     which only zerudud-check and zerududw.exe link: no probe of a start (probe_start, the ptrace
#     call of the C library, the name that the seccomp probe's child takes), no judgement from the
#     files (judge_start) and no PATH search for a report (find_program); nor the C++ exception
#     runtime (__cxa_throw, __cxa_guard_acquire), which allocates at every start.
# The checked calls that _FORTIFY_SOURCE put in (__*_chk) are listed; there may be none, since
# a call gets its check only where the size of the target buffer is known at compile time and
# the length is not.
#
# Usage: check_elf.sh [--static] [--launcher] EXECUTABLE [OWN_CODE...]
# OWN_CODE are the archives or objects of zerudud's own code. A static executable holds the C
# library too, whose own canaries prove nothing about ours, so the symbol checks look at OWN_CODE
# when it is given and at the executable otherwise.
set -eu

static=no
launcher=no
while :; do
  case ${1:-} in
  --static) static=yes ;;
  --launcher) launcher=yes ;;
  *) break ;;
  esac
  shift
done
if [ $# -lt 1 ]; then
  echo "usage: check_elf.sh [--static] [--launcher] EXECUTABLE [OWN_CODE...]" >&2
  exit 2
fi
exe=$1
shift
[ $# -gt 0 ] || set -- "$exe"

failures=0
fail() {
  echo "FAIL: $exe: $1"
  failures=$((failures + 1))
}

header=$(readelf -hW "$exe")
segments=$(readelf -lW "$exe")
dynamic=$(readelf -dW "$exe")
undefined=$(nm -u "$@" 2>/dev/null | awk '{ print $NF }' | sed 's/@.*//' | sort -u)

echo "$header" | grep -Eq 'Type:[[:space:]]+DYN' ||
  fail "not position independent (ELF type $(echo "$header" | sed -n 's/.*Type:[[:space:]]*//p'))"
echo "$dynamic" | grep -Eq '\(FLAGS_1\).*[[:space:]]PIE' ||
  fail "no PIE flag in the dynamic section"
echo "$segments" | grep -q 'GNU_RELRO' ||
  fail "no GNU_RELRO segment"
echo "$dynamic" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*[[:space:]]NOW' ||
  fail "no BIND_NOW: relocations stay writable (partial RELRO)"
if [ "$static" = yes ]; then
  echo "$segments" | grep -q 'INTERP' && fail "has a program interpreter, so it is not static"
  echo "$dynamic" | grep -q '(NEEDED)' &&
    fail "needs shared libraries: $(echo "$dynamic" | sed -n 's/.*Shared library: //p' | xargs)"
fi
echo "$undefined" | grep -qx '__stack_chk_fail' ||
  fail "no stack canaries in its own code (no call to __stack_chk_fail)"

if [ "$launcher" = yes ]; then
  # The executable's own symbol table, defined and imported symbols alike: a static launcher
  # holds the C library's ptrace itself, a dynamic one imports it. Without a symbol table
  # (stripped) nothing could be told, which fails rather than passes.
  symbols=$(nm -C "$exe" 2>/dev/null | sed 's/^[0-9a-fA-F ]* [A-Za-z] //; s/@.*//') || symbols=
  if [ -z "$symbols" ]; then
    fail "no symbol table, so the explainer's code cannot be looked for"
  fi
  for name in 'zerudud::platform::probe_start(' 'zerudud::platform::posix::judge_start(' \
    'zerudud::platform::find_program('; do
    echo "$symbols" | grep -Fq -e "$name" &&
      fail "holds the explainer's ${name%(} (platform/inspect.hpp), which the launcher never calls"
  done
  echo "$symbols" | grep -qx ptrace &&
    fail "holds ptrace, which only the explainer's probe of a start calls"
  grep -Fq 'zerudud/probe' "$exe" &&
    fail "holds the name of the explainer's seccomp probe (zerudud/probe)"
  # The C++ exception runtime allocates its emergency pool with malloc at every start, before
  # main: a throw, or a static that a call initialises (its guard), brings it in.
  for name in __cxa_throw __cxa_guard_acquire; do
    echo "$symbols" | grep -qx "$name" &&
      fail "holds $name, which links the C++ exception runtime and its allocation at start"
  done
fi

checked=$(echo "$undefined" | grep -E '^__.+_chk$' | grep -vx '__stack_chk_fail' | xargs)
echo "fortified calls in its own code: ${checked:-none (no call needs a size check at run time)}"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
properties="PIE with full RELRO and stack canaries"
[ "$static" = yes ] && properties="$properties, statically linked"
[ "$launcher" = yes ] && properties="$properties, without the explainer's probe"
echo "ok: $exe is $properties"
