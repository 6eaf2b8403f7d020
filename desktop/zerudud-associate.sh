#!/bin/sh
# zerudud-associate: makes zerudud open project files by name pattern for the user who runs it,
# through the freedesktop.org shared MIME database and the user's mimeapps.list; --remove undoes
# it. Installed in the bin folder of a prefix, beside zerudud-check, and reads the installed
# type definition and desktop entry from the prefix's share folder.
set -u
LC_ALL=C
export LC_ALL

me=zerudud-associate
type=application/x-zerudud-project
# What this script writes carries this line, so that --remove recognises its own files.
marker="Written by zerudud-associate, which removes it again when asked to."

usage() {
  echo "usage: $me .EXT [.EXT ...]"
  echo "       $me --remove"
}

usage_error() {
  echo "$me: $1" >&2
  usage >&2
  exit 64
}

fail() {
  echo "$me: $1" >&2
  exit 1
}

# An XDG base directory from its variable, or the default when it is unset, empty or relative.
base_dir() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$2" ;;
  esac
}

# Runs a database tool on a folder when the tool exists; says so when it does not.
refresh() {
  if command -v "$1" >/dev/null 2>&1; then
    "$1" "$2" >/dev/null 2>&1 || echo "$me: $1 $2 failed" >&2
  else
    echo "$me: no $1 here; the change takes effect when it next runs on $2" >&2
  fi
}

# The mimeapps.list lines for the type are deleted, in every group. A file left with no entry
# at all is deleted too.
forget_default() {
  [ -f "$mimeapps" ] || return 0
  awk -v prefix="$type=" 'index($0, prefix) != 1' "$mimeapps" | write_file "$mimeapps" || exit 1
  if ! grep -q '^[^[#[:space:]]' "$mimeapps"; then
    rm -f "$mimeapps"
  fi
}

# Makes the desktop entry the default for the type, as xdg-mime does where it is missing.
set_default() {
  if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default zerudud.desktop "$type" || fail "xdg-mime default zerudud.desktop $type failed"
    return 0
  fi
  forget_default
  mkdir -p "$config_home" || fail "cannot make $config_home"
  [ -f "$mimeapps" ] || : >"$mimeapps" || fail "cannot write $mimeapps"
  awk -v line="$type=zerudud.desktop;" '
    { print }
    $0 == "[Default Applications]" && !done { print line; done = 1 }
    END { if (!done) { print ""; print "[Default Applications]"; print line } }
  ' "$mimeapps" | write_file "$mimeapps" || exit 1
}

# An argument of an Exec key, quoted: the desktop entry's quoting rule inside double quotes,
# then its string escape for each backslash, and %% for a percent sign.
exec_quote() {
  printf '%s\n' "$1" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g' -e 's/.*/"&"/'
}

# Replaces a file whole with standard input, so that no half-written file is ever read.
write_file() {
  if cat >"$1.$$" && mv -f -- "$1.$$" "$1"; then
    return 0
  fi
  rm -f -- "$1.$$"
  echo "$me: cannot write $1" >&2
  return 1
}

is_ours() {
  [ -f "$1" ] && grep -qF "$marker" "$1"
}

remove=no
case ${1-} in
  --help)
    [ $# -eq 1 ] || usage_error "--help takes no other argument"
    usage
    echo
    echo "Makes zerudud the application that opens files named *.EXT (for each .EXT given) for"
    echo "this user; patterns from earlier runs are kept. --remove takes back all of it."
    exit 0
    ;;
  --remove)
    [ $# -eq 1 ] || usage_error "--remove takes no other argument"
    remove=yes
    ;;
  "") usage_error "no extension given" ;;
esac

if [ "$remove" = no ]; then
  for ext in "$@"; do
    case $ext in
      -*) usage_error "unknown option: $ext" ;;
      .*) ;;
      *) usage_error "an extension begins with a dot: $ext" ;;
    esac
    case ${ext#.} in
      "" | .* | *. | *[!A-Za-z0-9._+-]*)
        usage_error "not an extension (letters, digits, '.', '_', '+' and '-' after the dot): $ext" ;;
    esac
  done
fi

[ -n "${HOME-}" ] || fail "HOME is not set"
data_home=$(base_dir "${XDG_DATA_HOME-}" "$HOME/.local/share")
config_home=$(base_dir "${XDG_CONFIG_HOME-}" "$HOME/.config")
mime_dir=$data_home/mime
package=$mime_dir/packages/zerudud-user.xml
user_entry=$data_home/applications/zerudud.desktop
mimeapps=$config_home/mimeapps.list

if [ "$remove" = yes ]; then
  if [ -f "$package" ]; then
    rm -f "$package" || fail "cannot remove $package"
    refresh update-mime-database "$mime_dir"
    echo "removed $package"
  fi
  if is_ours "$user_entry"; then
    rm -f "$user_entry" || fail "cannot remove $user_entry"
    refresh update-desktop-database "$data_home/applications"
    echo "removed $user_entry"
  fi
  forget_default
  exit 0
fi

# The installation this script belongs to: <prefix>/bin holds it and zerudud-check.
self=$0
if command -v readlink >/dev/null 2>&1; then
  self=$(readlink -f -- "$0") || self=$0
fi
bin_dir=$(cd -P -- "$(dirname -- "$self")" && pwd -P) || fail "cannot find my own folder"
prefix=$(dirname -- "$bin_dir")
check=$bin_dir/zerudud-check
system_package=$prefix/share/mime/packages/zerudud.xml
system_entry=$prefix/share/applications/zerudud.desktop
[ -x "$check" ] || fail "no zerudud-check beside me in $bin_dir"
[ -f "$system_package" ] || fail "no $system_package"
[ -f "$system_entry" ] || fail "no $system_entry"

# The patterns: those of an earlier run and the new ones, each once.
patterns=$(
  {
    [ -f "$package" ] && sed -n 's/^ *<glob pattern="\([^"]*\)"\/>$/\1/p' "$package"
    for ext in "$@"; do printf '*%s\n' "$ext"; done
  } | awk '!seen[$0]++'
)

# The user's package repeats the type's definition, so that it holds without the installed
# one in the search path, and adds the patterns.
mkdir -p "$mime_dir/packages" || fail "cannot make $mime_dir/packages"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo "<!-- $marker -->"
  echo '<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">'
  sed -n '/<mime-type /,/<\/mime-type>/p' "$system_package" | sed '$d'
  printf '%s\n' "$patterns" | sed 's/.*/    <glob pattern="&"\/>/'
  echo '  </mime-type>'
  echo '</mime-info>'
} | write_file "$package" || exit 1
refresh update-mime-database "$mime_dir"
echo "$(printf '%s\n' "$patterns" | tr '\n' ' ')-> $type ($package)"

# The installed desktop entry starts zerudud-check by bare name. Where that entry is not in the
# search path, or that name is not on PATH, the user gets a copy that names it in full.
system_wide=no
if command -v zerudud-check >/dev/null 2>&1; then
  case ${XDG_DATA_DIRS-} in "") dirs=/usr/local/share:/usr/share ;; *) dirs=$XDG_DATA_DIRS ;; esac
  old_ifs=$IFS
  IFS=:
  set -f
  for dir in $dirs; do
    case $dir in /*) [ -f "$dir/applications/zerudud.desktop" ] && system_wide=$dir ;; esac
    [ "$system_wide" != no ] && break
  done
  set +f
  IFS=$old_ifs
fi
if [ "$system_wide" != no ]; then
  if is_ours "$user_entry"; then
    rm -f "$user_entry" || fail "cannot remove $user_entry"
    refresh update-desktop-database "$data_home/applications"
  fi
  echo "desktop entry: $system_wide/applications/zerudud.desktop"
elif [ -f "$user_entry" ] && ! is_ours "$user_entry"; then
  echo "desktop entry: $user_entry (yours; left as it is)"
else
  case $check in
    *"
"*) fail "cannot name $check in a desktop entry (it holds a line feed)" ;;
  esac
  mkdir -p "$data_home/applications" || fail "cannot make $data_home/applications"
  quoted=$(exec_quote "$check")
  {
    echo "# $marker"
    # Through the environment: awk -v and sed replacements would take its backslashes.
    EXEC_LINE="Exec=$quoted --open %f" \
      awk '/^Exec=/ { print ENVIRON["EXEC_LINE"]; next } { print }' "$system_entry"
  } | write_file "$user_entry" || exit 1
  refresh update-desktop-database "$data_home/applications"
  echo "desktop entry: $user_entry"
fi

set_default
echo "default for $type: zerudud.desktop ($mimeapps)"
