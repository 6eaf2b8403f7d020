# shellcheck shell=bash
# Which Wine loader runs the Windows programs of the tests; sourced by the scripts that run Wine.
#   wine_loader       prints the loader: $WINE when set; else `wine`, which runs 32-bit and
#                     64-bit programs alike, when it runs here; else wine64 (64-bit only)
#   wine_runs_32bit   whether that loader runs 32-bit programs: `wine` does, wine64 does not
# Each loader is tried (`--version` needs no prefix), not only looked for: Debian's `wine` is
# a 32-bit program, which a kernel without 32-bit support (some virtual machines) refuses to
# run even when wine32 is installed. Debian keeps both loaders out of PATH, in /usr/lib/wine;
# its /usr/bin/wine is a script that would fall back to wine64 unseen, so that comes last.

wine_loader() {
  local candidate
  for candidate in "${WINE:-}" /usr/lib/wine/wine /usr/lib/wine/wine64 \
    "$(command -v wine || true)" "$(command -v wine64 || true)"; do
    if [ -n "$candidate" ] && "$candidate" --version >/dev/null 2>&1; then
      echo "$candidate"
      return 0
    fi
  done
  echo "no Wine loader runs here (Debian packages wine64, and wine32:i386 for 32-bit programs)" >&2
  return 1
}

wine_runs_32bit() {
  local loader
  loader=$(wine_loader) && [ "$(basename "$loader")" != wine64 ]
}
