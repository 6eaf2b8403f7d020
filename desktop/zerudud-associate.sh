#!/bin/sh
# zerudud-associate: makes zerudud open project files by name pattern for the user who runs it,
# through the freedesktop.org shared MIME database and the user's mimeapps.list, with a second
# application for them, "Explain with zerudud-check"; --remove undoes it. Installed in the bin
# folder of a prefix, beside zerudud-check, and reads the installed type definition and desktop
# entries from the prefix's share folder. It ends by saying which copy of zerudud a double-click
# starts and which settings file that copy reads, and --copy-settings begins the user's own
# settings file as a copy of that one.
set -u
LC_ALL=C
export LC_ALL

me=zerudud-associate
# The version of the zerudud this script is installed with; the install tests hold it to the
# project's version.
version=1.0
type=application/x-zerudud-project
# What this script writes carries this line, so that --remove recognises its own files.
marker="Written by zerudud-associate, which removes it again when asked to."

usage() {
  echo "usage: $me [--copy-settings] .EXT [.EXT ...]"
  echo "       $me --copy-settings"
  echo "       $me --remove"
  echo "       $me --help | --version"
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

# Forgets the record of mimeapps.list; the record of what was missing stays until --remove.
forget_mimeapps_record() {
  rm -f -- "$before" "$after" || fail "cannot remove the record in $record_dir"
}

# Each folder above the path $1, and the path itself, the outermost first.
path_and_above() {
  printf '%s\n' "$1" | awk -F/ '{ p = ""; for (i = 2; i <= NF; i++) if ($i != "") { p = p "/" $i; print p } }'
}

# Whether the path $1 was missing before this script first ran, by its record.
was_missing() {
  [ -f "$missing" ] && grep -qxF -- "$1" "$missing"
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

# Whether a path holds a character that the desktop entry specification reserves, so that as an
# argument of Exec it must be quoted.
has_reserved() {
  [ "$(printf '%s' "$1" | tr -d ' \t"\047\\><~|&;$*?#()`')" != "$1" ]
}

# A path as an argument of an Exec key: bare, since some readers of Exec (xdg-open outside a
# desktop environment) take its first word as it stands; in double quotes only where a reserved
# character requires them, with the quoting rule's escapes and then the string escapes for each
# backslash and tab. A percent sign is %% either way.
exec_argument() {
  if has_reserved "$1"; then
    printf '%s\n' "$1" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g' \
      -e "s/$(printf '\t')/\\\\t/g" -e 's/.*/"&"/'
  else
    printf '%s\n' "$1" | sed 's/%/%%/g'
  fi
}

# The program that the Exec key of the desktop entry FILE starts, its quoting and escapes taken
# away; the program after "env" when the key starts with it.
exec_program() {
  awk '
    /^Exec=/ {
      exec_line = substr($0, 6)
      # The string escapes of the file come first.
      value = ""
      for (i = 1; i <= length(exec_line); i++) {
        c = substr(exec_line, i, 1)
        if (c == "\\" && i < length(exec_line)) {
          c = substr(exec_line, ++i, 1)
          if (c == "s") c = " "
          else if (c == "t") c = "\t"
          else if (c == "n") c = "\n"
          else if (c == "r") c = "\r"
          else if (c != "\\") c = "\\" c
        }
        value = value c
      }
      if (substr(value, 1, 4) == "env ") value = substr(value, 5)
      program = ""
      if (substr(value, 1, 1) == "\"") {
        for (i = 2; i <= length(value); i++) {
          c = substr(value, i, 1)
          if (c == "\"") break
          if (c == "\\") c = substr(value, ++i, 1)
          program = program c
        }
      } else {
        program = value
        sub(/ .*/, "", program)
      }
      gsub(/%%/, "%", program)
      print program
      exit
    }
  ' "$1"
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

# Whether the argument is an extension: a dot, then letters, digits, '.', '_', '+' and '-' that
# neither begin nor end with a dot.
is_extension() {
  case $1 in .*) ;; *) return 1 ;; esac
  case ${1#.} in "" | .* | *. | *[!A-Za-z0-9._+-]*) return 1 ;; esac
}

remove=no
copy_settings=no
extensions=no
case ${1-} in
  --help)
    [ $# -eq 1 ] || usage_error "--help takes no other argument"
    usage
    echo
    echo "Makes zerudud the application that opens files named *.EXT (for each .EXT given) for"
    echo "this user, and lists \"Explain with zerudud-check\" under Open With for them; patterns"
    echo "from earlier runs are kept. It ends by naming the zerudud-check that a double-click"
    echo "starts and the settings file that it reads. --copy-settings begins the user's own"
    echo "settings file, which zerudud reads first, as a copy of that one. --remove takes back"
    echo "what it did."
    exit 0
    ;;
  --version)
    [ $# -eq 1 ] || usage_error "--version takes no other argument"
    echo "$me $version"
    exit 0
    ;;
  --remove)
    [ $# -eq 1 ] || usage_error "--remove takes no other argument"
    remove=yes
    ;;
esac

if [ "$remove" = no ]; then
  for argument in "$@"; do
    case $argument in
      --copy-settings) copy_settings=yes; continue ;;
      -*) usage_error "unknown option: $argument" ;;
      .*) is_extension "$argument" ||
        usage_error "not an extension (letters, digits, '.', '_', '+' and '-' after the dot): $argument" ;;
      *)
        # A name typed without its dot, or as a pattern: the extension it means.
        if is_extension ".${argument#\*.}"; then
          usage_error "an extension begins with a dot: did you mean .${argument#\*.}?"
        fi
        usage_error "an extension begins with a dot: $argument"
        ;;
    esac
    extensions=yes
  done
  [ "$extensions" = yes ] || [ "$copy_settings" = yes ] || usage_error "no extension given"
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
# The user's own settings, which zerudud reads before the settings beside it.
user_settings=$config_home/zerudud/ZERUDUD.ini
# The record of what this script did: mimeapps.list before the script first changed it (none
# when there was no file) and as the script last left it, and the folders and files that this
# script or the tools it runs make, which were missing before its first run.
record_dir=$data_home/zerudud-associate
before=$record_dir/mimeapps.list.before
after=$record_dir/mimeapps.list.after
missing=$record_dir/missing-before
# xdg-mime, and the tools it runs, write into the same folders as this script.
XDG_DATA_HOME=$data_home
XDG_CONFIG_HOME=$config_home
export XDG_DATA_HOME XDG_CONFIG_HOME

# Says that the user's settings stay, when there are any: they are the user's, not this script's.
settings_stay() {
  [ ! -e "$user_settings" ] || echo "your settings stay: $user_settings"
}

if [ "$remove" = yes ]; then
  if [ -f "$package" ]; then
    rm -f "$package" || fail "cannot remove $package"
    echo "removed $package"
    # A MIME database that was missing before the first run describes nothing once no package is
    # left in it, and goes whole; any other is made again without the package.
    if was_missing "$mime_dir" && [ -z "$(ls -A -- "$mime_dir/packages" 2>/dev/null)" ]; then
      rm -rf -- "$mime_dir" || fail "cannot remove $mime_dir"
      echo "removed $mime_dir"
    else
      refresh update-mime-database "$mime_dir"
    fi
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
  # The desktop database's cache, made for the entries, once it lists no application.
  cache=$applications/mimeinfo.cache
  if was_missing "$cache" && [ -f "$cache" ] && ! grep -qv -e '^\[MIME Cache\]$' -e '^$' "$cache"; then
    rm -f -- "$cache" || fail "cannot remove $cache"
  fi
  forget_default
  # Last, the folders that were missing, each after what it holds, where nothing else is in them.
  folders=
  [ ! -f "$missing" ] || folders=$(sed '1!G;h;$!d' "$missing")
  forget_mimeapps_record
  rm -f -- "$missing" || fail "cannot remove $missing"
  [ ! -d "$record_dir" ] || rmdir -- "$record_dir" || fail "cannot remove $record_dir"
  printf '%s\n' "$folders" | while IFS= read -r folder; do
    [ -z "$folder" ] || [ ! -d "$folder" ] || rmdir -- "$folder" 2>/dev/null || :
  done
  settings_stay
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
# The settings that this copy reads where the user has none: beside the program that the link in
# bin/ names, links followed (for the Debian package, /etc/zerudud/ZERUDUD.ini).
program=$(readlink -f -- "$check") || program=$check
settings=$(dirname -- "$program")/ZERUDUD.ini
settings=$(readlink -f -- "$settings") || settings=$(dirname -- "$program")/ZERUDUD.ini

# Whether the user can change the settings file: write it, or make it where it is missing.
settings_writable() {
  if [ -e "$settings" ]; then
    [ -w "$settings" ]
  else
    [ -w "$(dirname -- "$settings")" ]
  fi
}

# Makes the user's own settings file a copy of this copy's settings, where the user has none.
copy_settings() {
  if [ -e "$user_settings" ] || [ -L "$user_settings" ]; then
    echo "$user_settings is there already; left as it is"
    return 0
  fi
  [ -r "$settings" ] || fail "cannot read $settings"
  mkdir -p -- "$config_home/zerudud" || fail "cannot make $config_home/zerudud"
  write_file "$user_settings" <"$settings" || exit 1
  echo "copied $settings to $user_settings"
}

# The settings that a double-click reads, and where the user's own go when the user cannot change
# those.
tell_settings() {
  if [ -e "$user_settings" ]; then
    echo "settings: $user_settings (your own, which zerudud reads first)"
  elif settings_writable; then
    echo "settings: $settings"
  else
    echo "settings: $settings, which you cannot change"
    echo "your own settings go in $user_settings, which zerudud reads first;"
    echo "$me --copy-settings begins it as a copy of $settings"
  fi
}

if [ "$extensions" = no ]; then
  copy_settings
  tell_settings
  exit 0
fi

[ -f "$system_package" ] || fail "no $system_package"
for entry in $entries; do
  [ -f "$prefix/share/applications/$entry" ] || fail "no $prefix/share/applications/$entry"
done

# What is missing before anything is written, each before what it would hold, so that --remove
# can take back what this script and the tools it runs make: the folders, and the desktop
# database's cache. Each is written down once, on the first run that finds it missing.
now_missing=$(
  {
    path_and_above "$data_home"
    printf '%s\n' "$mime_dir" "$mime_dir/packages" "$applications" "$applications/mimeinfo.cache"
    path_and_above "$config_home"
  } | while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || printf '%s\n' "$path"
  done
)
mkdir -p "$record_dir" || fail "cannot make $record_dir"
if [ -n "$now_missing" ]; then
  printf '%s\n' "$now_missing" | while IFS= read -r path; do
    was_missing "$path" || printf '%s\n' "$path" >>"$missing" || exit 1
  done || fail "cannot write $missing"
fi

# The patterns: those of an earlier run and the new ones, each once.
patterns=$(
  {
    [ -f "$package" ] && sed -n 's/^ *<glob pattern="\([^"]*\)"\/>$/\1/p' "$package"
    for argument in "$@"; do
      case $argument in .*) printf '*%s\n' "$argument" ;; esac
    done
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

# The installed desktop entries start zerudud-check by bare name. They start this copy only
# where the first of them in the search path is this copy's own and the name zerudud-check on
# PATH is the one beside this script; otherwise (a copy unpacked beside an installed one, or
# one that is in neither path) the user gets copies of them that name this copy's in full.
same_folder() {
  [ -d "$1" ] && [ -d "$2" ] && [ "$(cd -P -- "$1" && pwd -P)" = "$(cd -P -- "$2" && pwd -P)" ]
}
check_on_path=no
on_path=$(command -v zerudud-check 2>/dev/null) &&
  case $on_path in /*) same_folder "$(dirname -- "$on_path")" "$bin_dir" && check_on_path=yes ;; esac
case ${XDG_DATA_DIRS-} in "") data_dirs=/usr/local/share:/usr/share ;; *) data_dirs=$XDG_DATA_DIRS ;; esac

# The data folder of the search path whose entry $1 a session takes, when that is this copy's
# own and starts this copy; else "no".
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
  same_folder "$found" "$prefix/share" || found=no
  echo "$found"
}

# The program that the user's entry, written by an earlier run, started: a copy moved, renamed,
# deleted or upgraded since. GLib passes over an entry whose program is gone, and another
# application then opens projects: the entries start this copy from now on.
earlier=
! is_ours "$applications/zerudud.desktop" || earlier=$(exec_program "$applications/zerudud.desktop")

changed=no
opener=$check
named=$check
for entry in $entries; do
  user_entry=$applications/$entry
  system_wide=$(installed_in "$entry")
  if [ -f "$user_entry" ] && ! is_ours "$user_entry"; then
    # The user's own entry comes before every installed one.
    echo "desktop entry: $user_entry (yours; left as it is)"
    [ "$entry" != zerudud.desktop ] || opener=
  elif [ "$system_wide" != no ]; then
    if is_ours "$user_entry"; then
      rm -f "$user_entry" || fail "cannot remove $user_entry"
      changed=yes
    fi
    echo "desktop entry: $system_wide/applications/$entry"
  else
    case $check in
      *"
"*) fail "cannot name $check in a desktop entry (it holds a line feed)" ;;
    esac
    if printf '%s' "$check" | tr -d '\t' | grep -q '[[:cntrl:]]'; then
      fail "cannot name $check in a desktop entry (it holds a control character)"
    fi
    mkdir -p "$applications" || fail "cannot make $applications"
    named=$(exec_argument "$check")
    # GLib looks for the program that the first word of Exec names before it turns %% into %,
    # so it finds no program whose path holds a percent sign: env starts that one.
    case $check in *%*) named="env $named" ;; esac
    # The copy runs what the installed entry runs, with the program named in full.
    arguments=$(sed -n 's/^Exec=zerudud-check //p' "$prefix/share/applications/$entry")
    {
      echo "# $marker"
      # Through the environment: awk -v and sed replacements would take its backslashes.
      EXEC_LINE="Exec=$named $arguments" \
        awk '/^Exec=/ { print ENVIRON["EXEC_LINE"]; next } { print }' \
        "$prefix/share/applications/$entry"
    } | write_file "$user_entry" || exit 1
    changed=yes
    echo "desktop entry: $user_entry"
  fi
done
[ "$changed" = no ] || refresh update-desktop-database "$applications"
if [ "$named" != "$check" ]; then
  # xdg-open of xdg-utils 1.1.3 (Debian 12) outside a desktop environment takes the first word of
  # Exec as it stands, quotes and escapes included, and splits it at blanks.
  echo "$me: note: xdg-open outside a desktop environment cannot start $check, whose path the desktop entry must quote or escape (a double-click and gio open can); for xdg-open too, put the copy in a folder whose path has only letters, digits, '/', '.', '_', '+' and '-'" >&2
fi

# A file changed since the script last left it starts a new record.
if ! unchanged_since; then
  forget_mimeapps_record
  if [ -f "$mimeapps" ]; then
    cat -- "$mimeapps" >"$before" || fail "cannot write $before"
  fi
fi
set_default
cat -- "$mimeapps" >"$after" || fail "cannot write $after"
echo "default for $type: zerudud.desktop ($mimeapps)"

[ "$copy_settings" = no ] || copy_settings

# Which copy a double-click starts now, the one it started before when that was another, and the
# settings it reads.
if [ -n "$earlier" ] && [ "$earlier" != "$check" ]; then
  if [ -x "$earlier" ]; then
    echo "double-clicks started $earlier until now"
    # That copy keeps its settings: a new version unpacked beside it begins with the sample.
    earlier_settings=$(readlink -f -- "$earlier") &&
      earlier_settings=$(readlink -f -- "$(dirname -- "$earlier_settings")/ZERUDUD.ini") ||
      earlier_settings=
    if [ -f "$earlier_settings" ] && [ ! -e "$user_settings" ] &&
      ! cmp -s -- "$earlier_settings" "$settings"; then
      target=$settings
      settings_writable || target=$user_settings
      echo "its settings, $earlier_settings, differ from this copy's: copy them to $target to keep your tools"
    fi
  else
    echo "double-clicks started $earlier, which is gone"
  fi
fi
if [ -n "$opener" ]; then
  echo "a double-click starts $opener"
  tell_settings
else
  echo "a double-click starts what $applications/zerudud.desktop names"
fi
