#!/bin/sh
# zerudud-associate: makes zerudud open project files by name pattern for the user who runs it,
# through the freedesktop.org shared MIME database and the user's mimeapps.list, with a second
# application for them, "Explain with zerudud-check"; --remove undoes it. Installed in the bin
# folder of a prefix, beside zerudud-check, and reads the installed type definition and desktop
# entries from the prefix's share folder.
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

# Whether mimeapps.list is as this script last left it.
unchanged_since() {
  [ -f "$after" ] && [ -f "$mimeapps" ] && cmp -s -- "$after" "$mimeapps"
}

# Takes back from mimeapps.list what this script put there. While the file is as the script
# last left it, the file is put back as it was before the script first changed it, or deleted
# when the script made it. Once it has been changed since, zerudud.desktop is taken out of the
# type's lines in the groups where the script sets it, and a line left with no application is
# deleted; every other line stays as it is.
forget_default() {
  [ -f "$mimeapps" ] || return 0
  if unchanged_since; then
    if [ -f "$before" ]; then
      write_file "$mimeapps" <"$before" || exit 1
      echo "put back $mimeapps as it was"
    else
      rm -f -- "$mimeapps" || fail "cannot remove $mimeapps"
      echo "removed $mimeapps"
    fi
    return 0
  fi
  awk -v prefix="$type=" '
    /^\[/ { group = $0 == "[Default Applications]" || $0 == "[Added Associations]" }
    group && index($0, prefix) == 1 {
      count = split(substr($0, length(prefix) + 1), apps, ";")
      kept = ""
      found = 0
      for (i = 1; i <= count; i++) {
        if (apps[i] == "zerudud.desktop") found = 1
        else if (apps[i] != "") kept = kept apps[i] ";"
      }
      if (!found) print
      else if (kept != "") print prefix kept
      next
    }
    { print }
  ' "$mimeapps" | write_file "$mimeapps" || exit 1
}

forget_record() {
  [ -d "$record_dir" ] || return 0
  { rm -f -- "$before" "$after" && rmdir -- "$record_dir"; } || fail "cannot remove $record_dir"
}

# Makes the desktop entry the default for the type, as xdg-mime does where it is missing.
set_default() {
  if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default zerudud.desktop "$type" || fail "xdg-mime default zerudud.desktop $type failed"
    return 0
  fi
  mkdir -p "$config_home" || fail "cannot make $config_home"
  [ -f "$mimeapps" ] || : >"$mimeapps" || fail "cannot write $mimeapps"
  # An earlier default for the type is replaced, as xdg-mime does.
  awk -v prefix="$type=" -v line="$type=zerudud.desktop;" '
    /^\[/ { in_defaults = $0 == "[Default Applications]" }
    in_defaults && index($0, prefix) == 1 { next }
    { print }
    $0 == "[Default Applications]" && !done { print line; done = 1 }
    END { if (!done) { if (NR > 0) print ""; print "[Default Applications]"; print line } }
  ' "$mimeapps" | write_file "$mimeapps" || exit 1
}

# An argument of an Exec key, quoted: the desktop entry's quoting rule inside double quotes,
# then its string escapes for each backslash and tab, and %% for a percent sign.
exec_quote() {
  printf '%s\n' "$1" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g' \
    -e "s/$(printf '\t')/\\\\t/g" -e 's/.*/"&"/'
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
    echo "this user, and lists \"Explain with zerudud-check\" under Open With for them; patterns"
    echo "from earlier runs are kept. --remove takes back what it did."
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
applications=$data_home/applications
# The desktop entries: the one that opens a project, and the one that explains it in a terminal
# (listed under Open With). Names without a blank, so that a plain loop takes them.
entries="zerudud.desktop zerudud.explain.desktop"
mimeapps=$config_home/mimeapps.list
# The record of what this script did to mimeapps.list: the file before the script first changed
# it (none when there was no file), and the file as the script last left it.
record_dir=$data_home/zerudud-associate
before=$record_dir/mimeapps.list.before
after=$record_dir/mimeapps.list.after
# xdg-mime, and the tools it runs, write into the same folders as this script.
XDG_DATA_HOME=$data_home
XDG_CONFIG_HOME=$config_home
export XDG_DATA_HOME XDG_CONFIG_HOME

if [ "$remove" = yes ]; then
  if [ -f "$package" ]; then
    rm -f "$package" || fail "cannot remove $package"
    refresh update-mime-database "$mime_dir"
    echo "removed $package"
  fi
  removed=no
  for entry in $entries; do
    if is_ours "$applications/$entry"; then
      rm -f "$applications/$entry" || fail "cannot remove $applications/$entry"
      echo "removed $applications/$entry"
      removed=yes
    fi
  done
  [ "$removed" = no ] || refresh update-desktop-database "$applications"
  forget_default
  forget_record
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
[ -x "$check" ] || fail "no zerudud-check beside me in $bin_dir"
[ -f "$system_package" ] || fail "no $system_package"
for entry in $entries; do
  [ -f "$prefix/share/applications/$entry" ] || fail "no $prefix/share/applications/$entry"
done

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

# The installed desktop entries start zerudud-check by bare name. Where an entry is not in the
# search path, or that name is not on PATH, the user gets a copy of it that names it in full.
check_on_path=no
command -v zerudud-check >/dev/null 2>&1 && check_on_path=yes
case ${XDG_DATA_DIRS-} in "") data_dirs=/usr/local/share:/usr/share ;; *) data_dirs=$XDG_DATA_DIRS ;; esac

# The first data folder of the search path that holds the installed entry $1; none: "no".
installed_in() {
  found=no
  [ "$check_on_path" = yes ] || { echo no; return; }
  old_ifs=$IFS
  IFS=:
  set -f
  for dir in $data_dirs; do
    case $dir in /*) [ -f "$dir/applications/$1" ] && found=$dir ;; esac
    [ "$found" != no ] && break
  done
  set +f
  IFS=$old_ifs
  echo "$found"
}

changed=no
for entry in $entries; do
  user_entry=$applications/$entry
  system_wide=$(installed_in "$entry")
  if [ "$system_wide" != no ]; then
    if is_ours "$user_entry"; then
      rm -f "$user_entry" || fail "cannot remove $user_entry"
      changed=yes
    fi
    echo "desktop entry: $system_wide/applications/$entry"
  elif [ -f "$user_entry" ] && ! is_ours "$user_entry"; then
    echo "desktop entry: $user_entry (yours; left as it is)"
  else
    case $check in
      *"
"*) fail "cannot name $check in a desktop entry (it holds a line feed)" ;;
    esac
    if printf '%s' "$check" | tr -d '\t' | grep -q '[[:cntrl:]]'; then
      fail "cannot name $check in a desktop entry (it holds a control character)"
    fi
    mkdir -p "$applications" || fail "cannot make $applications"
    quoted=$(exec_quote "$check")
    # GLib looks for the program that the first word of Exec names before it turns %% into %,
    # so it finds no program whose path holds a percent sign: env starts that one.
    case $check in *%*) quoted="env $quoted" ;; esac
    # The copy runs what the installed entry runs, with the program named in full.
    arguments=$(sed -n 's/^Exec=zerudud-check //p' "$prefix/share/applications/$entry")
    {
      echo "# $marker"
      # Through the environment: awk -v and sed replacements would take its backslashes.
      EXEC_LINE="Exec=$quoted $arguments" \
        awk '/^Exec=/ { print ENVIRON["EXEC_LINE"]; next } { print }' \
        "$prefix/share/applications/$entry"
    } | write_file "$user_entry" || exit 1
    changed=yes
    echo "desktop entry: $user_entry"
  fi
done
[ "$changed" = no ] || refresh update-desktop-database "$applications"

# A file changed since the script last left it starts a new record.
if ! unchanged_since; then
  forget_record
  mkdir -p "$record_dir" || fail "cannot make $record_dir"
  if [ -f "$mimeapps" ]; then
    cat -- "$mimeapps" >"$before" || fail "cannot write $before"
  fi
fi
set_default
cat -- "$mimeapps" >"$after" || fail "cannot write $after"
echo "default for $type: zerudud.desktop ($mimeapps)"
