# shellcheck shell=bash
# The Debian packages a script needs, for the scripts that build, test, package and measure
# zerudud. Sourced; the script's own options (set -e and the like) stay as they are.
#
#   missing_packages PACKAGE...   prints the packages that are not installed, on one line
#   ensure_packages PACKAGE...    makes them installed: as root, `apt-get update` and then
#                                 `apt-get install` of the missing ones; not as root (or
#                                 without apt-get), names them on standard error. Returns 0
#                                 when none is missing after, 1 when they could not be
#                                 installed here, 2 when apt-get tried and failed.
#   ensure_architecture ARCH      as root, lets dpkg install packages of the foreign
#                                 architecture ARCH (such as wine32:i386) when it does not yet;
#                                 the next ensure_packages that installs one fetches its lists.
#                                 Returns 0 when ARCH is allowed after, 1 when it could not be
#                                 allowed here (then ensure_packages names its packages as
#                                 missing), 2 when dpkg tried and failed.
#
# Every word goes to standard error, and apt-get's own progress nowhere, so that what the
# script prints on standard output (a table, a list of files) stays clean.

# "scripts/test", "bench/run": the name the messages begin with, however the script was started.
packages_script_name() {
  local dir
  dir=$(dirname "$0")
  echo "$(basename "$dir")/$(basename "$0")"
}

missing_packages() {
  # Without dpkg there is no telling what is installed: nothing is reported, and a tool that is
  # really missing shows itself when it is run.
  command -v dpkg-query >/dev/null 2>&1 || return 0
  local package missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] || echo "${missing[*]}"
}

ensure_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -n "$missing" ] || return 0
  if [ "$(id -u)" != 0 ]; then
    echo "$(packages_script_name): missing Debian packages (run as root to have them installed): $missing" >&2
    return 1
  fi
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "$(packages_script_name): missing Debian packages (and no apt-get to install them): $missing" >&2
    return 1
  fi
  echo "$(packages_script_name): installing $missing" >&2
  # The word splitting of the list is wanted: package names hold no blanks.
  # shellcheck disable=SC2086
  if ! { apt-get update -qq >/dev/null &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null; }; then
    echo "$(packages_script_name): apt-get could not install $missing" >&2
    return 2
  fi
  missing=$(missing_packages "$@")
  [ -z "$missing" ] || { echo "$(packages_script_name): still missing after apt-get: $missing" >&2; return 2; }
}

ensure_architecture() {
  # Without dpkg nothing is installed through it either: as in missing_packages, nothing to do.
  command -v dpkg >/dev/null 2>&1 || return 0
  [ "$(dpkg --print-architecture)" != "$1" ] || return 0
  ! dpkg --print-foreign-architectures | grep -qx "$1" || return 0
  [ "$(id -u)" = 0 ] || return 1
  echo "$(packages_script_name): allowing packages of the $1 architecture" >&2
  dpkg --add-architecture "$1" || {
    echo "$(packages_script_name): dpkg could not allow the $1 architecture" >&2
    return 2
  }
}
