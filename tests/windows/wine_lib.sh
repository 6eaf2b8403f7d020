# shellcheck shell=bash
# What the Windows checks under Wine share; sourced after `here` is set to their folder:
#   wine              the Wine loader (wine_loader.sh), also exported as WINE
#   wine_begin NAME   a fresh temporary folder `work` (/tmp/zerudud-NAME.XXXXXX) with a Wine
#                     prefix and session of its own, both ended and removed when the script exits;
#                     with Wine's desktop process when ZERUDUD_WINE_DESKTOP=yes (wine_session.sh)
#   winpath PATH      the Windows name of a Linux path, through Wine's drive Z:
#   reg_query ARGUMENT...   `reg query ARGUMENT...`, read again when Wine's reg says nothing
#   pass, fail, expect NAME WANT GOT   one line per check; `failures` counts the failed ones

# shellcheck source=tests/windows/wine_loader.sh disable=SC2154  # `here` is the sourcing script's
. "$here/wine_loader.sh"
# The loader, for the scripts that source this; `wine` runs 32-bit and 64-bit programs alike.
# shellcheck disable=SC2034
wine=$(wine_loader)
export WINE=$wine

# shellcheck disable=SC2154  # `here` is the sourcing script's
wine_begin() {
  work=$(mktemp -d "/tmp/zerudud-$1.XXXXXX")
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;explorer.exe=d'
  if [ "${ZERUDUD_WINE_DESKTOP:-}" = yes ]; then
    WINEDLLOVERRIDES='mscoree,mshtml='
  fi
  trap wine_end EXIT
  bash "$here/wine_session.sh" start "$WINEPREFIX"
}

wine_end() {
  bash "$here/wine_session.sh" stop "$WINEPREFIX" || true
  rm -rf "$work"
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# reg_query ARGUMENT...: what `reg query ARGUMENT...` prints, without CRs, and its status. A key
# or value that is not there is reg's own answer: status 1 and "reg: Unable to find ...". In the
# seconds after an msiexec install Wine's reg now and then ends with status 1 and prints nothing,
# for a key that is there; such a read is made again, a second later, five times at most.
reg_query() {
  local out status try
  for try in 1 2 3 4 5; do
    [ "$try" = 1 ] || sleep 1
    status=0
    out=$("$wine" reg query "$@" 2>/dev/null) || status=$?
    if [ "$status" = 0 ] || [ -n "$out" ]; then
      printf '%s\n' "${out//$'\r'/}"
      return "$status"
    fi
  done
  echo "reg query $*: no answer in 5 reads" >&2
  return "$status"
}

failures=0
pass() { echo "  ok   $1"; }
fail() {
  echo "  FAIL $1" >&2
  failures=$((failures + 1))
}
# expect NAME WANT GOT: compares two texts byte for byte.
expect() {
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    fail "$1: want $(printf '%q' "$2"), got $(printf '%q' "$3")"
  fi
}
