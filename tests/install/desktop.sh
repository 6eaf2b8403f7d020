#!/bin/sh
# Opening projects from the desktop, with a real GLib client (gio) as a file manager does it and
# with xdg-open outside a desktop environment, as a user with a home of their own:
# zerudud-associate, the file type, the default application, a double-click that starts the
# tool, a copy unpacked beside an installed one and then moved, a notification for a project
# that does not open, the "Explain with zerudud-check" entry run in a terminal, the user's own
# settings where the installed ones cannot be changed, and --remove leaving nothing that was not
# there before.
# Usage: desktop.sh BUILD_DIR
# shellcheck source=tests/install/lib.sh
. "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

prefix="$work/pre fix"
check "install" quietly cmake --install "$build" --prefix "$prefix"
make_recorder "$work/tools"
write_settings "$prefix/lib/zerudud/ZERUDUD.ini" "$work/tools"
# Stands in for the notification tool: writes its arguments to a file.
cat >"$work/tools/notify-send" <<'EOF'
#!/bin/sh
for argument in "$@"; do printf '[%s]' "$argument"; done >"${0%/*}/notification"
EOF
chmod +x "$work/tools/notify-send"
# Stands in for the terminal emulator that GLib runs an entry with Terminal=true in.
cp "$source_dir/tests/install/terminal.py" "$work/tools/xterm"
chmod +x "$work/tools/xterm"

home=$work/home
# gio makes the cache folder on its first run: it is there from the start.
mkdir -p "$home/projects" "$home/.cache"
tagged="$home/projects/a b.zproj"
untagged="$home/projects/no tag.zproj"
by_content="$home/projects/blinky"
printf '<project>\n  <cpu>TOLV3000</cpu>\n</project>\n' >"$tagged"
printf '<project>\n  <cpu>Z80</cpu>\n</project>\n' >"$untagged"
cp "$source_dir/example/blinky.proj" "$by_content"
cp "$tagged" "$home/projects/second.zp2"

# as_user DATA_DIRS PATH COMMAND [ARGUMENT...]: runs the command in the user's session: only
# what a session of theirs would set, with no D-Bus session bus. As the user nobody when
# as_nobody is yes.
as_nobody=no
as_user() {
  data_dirs=$1 user_path=$2
  shift 2
  set -- env -i HOME="$home" USER=user LANG=C.UTF-8 PATH="$user_path" \
    XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_DATA_DIRS="$data_dirs" "$@"
  [ "$as_nobody" = no ] || set -- setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  (cd "$home" && "$@")
}

content_type_is() {
  found=$(as_user "$data_dirs" "$user_path" gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p')
  [ "$found" = "$2" ] || { echo "  $1 is $found"; return 1; }
}

# gio opens the file as a double-click does; it returns once the application is started.
opens() {
  as_user "$data_dirs" "$user_path" timeout 20 gio open "$1"
}

# xdg-open outside a desktop environment, in a session with a display (as under a window manager
# alone): it reads the default application's desktop entry itself and runs its Exec, and learns
# the file's type from mimetype, of libfile-mimeinfo-perl.
xdg_opens() {
  command -v mimetype >/dev/null 2>&1 ||
    { echo "  no mimetype here (libfile-mimeinfo-perl), which xdg-open needs"; return 1; }
  as_user "$data_dirs" "$user_path" env DISPLAY=:0 timeout 20 xdg-open "$1"
}

# The home as it is, one path a line, so that --remove can be held to what was there before.
home_tree() {
  (cd "$home" && find . | sort)
}
remember_home() {
  home_tree >"$work/home.before"
}
nothing_left() {
  home_tree >"$work/home.after"
  same_text "$work/home.before" "$work/home.after" || return 1
  left=$(grep -rl zerudud "$home" 2>/dev/null)
  [ -z "$left" ] || { echo "$left" | sed 's/^/  left: /'; return 1; }
}

# The closing lines of the last run of zerudud-associate, whose output is in $work/out, are
# those in $work/closing.want.
closing_lines() {
  tail -n "$(wc -l <"$work/closing.want")" "$work/out" >"$work/closing"
  same_text "$work/closing.want" "$work/closing"
}

# Other lines of the user's mimeapps.list stay as they are.
mkdir -p "$home/.config"
cat >"$home/.config/mimeapps.list" <<'EOF'
[Default Applications]
text/plain=vim.desktop;

[Added Associations]
image/png=viewer.desktop;
EOF
grep -v '^$' "$home/.config/mimeapps.list" >"$work/mimeapps.before"
remember_home

# The installed desktop entry is in the search path and zerudud-check on PATH, as after an
# install under /usr or /usr/local: the user gets the file names alone.
data_dirs="$prefix/share:/usr/share"
user_path="$work/tools:$prefix/bin:/usr/bin:/bin"
# Where the user has chosen no application for the type, a project opens in zerudud, not in the
# explain entry's terminal.
default_is() {
  as_user "$data_dirs" "$user_path" gio mime application/x-zerudud-project >"$work/out" 2>&1
  grep -q "^Default application for .*: $1\$" "$work/out" || { sed 's/^/  | /' "$work/out"; return 1; }
}
check "installed entry: no choice of the user's: the default application is zerudud.desktop" \
  default_is zerudud.desktop
check "installed entry: zerudud-associate .zproj" \
  quietly as_user "$data_dirs" "$user_path" zerudud-associate .zproj
check "installed entry: the user's MIME package is well-formed XML" \
  xmllint --noout "$home/.local/share/mime/packages/zerudud-user.xml"
check "installed entry: no desktop entry of the user's" \
  test ! -e "$home/.local/share/applications"
# Both entries are the type's applications: the one that opens it, and the one that file
# managers list under Open With.
registered() {
  as_user "$data_dirs" "$user_path" gio mime application/x-zerudud-project >"$work/out" 2>&1
  if ! sed -n '/^Registered applications:/,/^[^[:space:]]/p' "$work/out" |
    grep -qx "[[:space:]]*$1"; then
    sed 's/^/  | /' "$work/out"
    return 1
  fi
}
for entry in zerudud.desktop zerudud.explain.desktop; do
  check "installed entry: $entry is registered for the type" registered "$entry"
done
check "installed entry: a tagged .zproj is a project" \
  content_type_is "$tagged" application/x-zerudud-project
check "installed entry: an untagged .zproj is a project" \
  content_type_is "$untagged" application/x-zerudud-project
check "installed entry: a tagged file without a pattern is a project, by content" \
  content_type_is "$by_content" application/x-zerudud-project
check "installed entry: gio opens a project" opens "$tagged"
check "installed entry: the tool gets the project" \
  file_is "$work/tools/record" "[--tolv][$tagged]"
# The project opens, but zerudud finds no tag in it: the user is told why.
check "installed entry: gio opens a project without a tag" opens "$untagged"
check "installed entry: a notification says why" appears "$work/tools/notification"
# The body is markup: the tags are written with entities.
for word in "no tag.zproj" "&lt;cpu&gt;TOLV" "&lt;cpu&gt;MUK" "&lt;cpu&gt;PEXO"; do
  check "installed entry: the notification names $word" \
    grep -qF "$word" "$work/tools/notification"
done
check "installed entry: --remove" quietly as_user "$data_dirs" "$user_path" zerudud-associate --remove
check "installed entry: nothing of zerudud is left in the home" nothing_left
grep -v '^$' "$home/.config/mimeapps.list" >"$work/mimeapps.after"
check "installed entry: the other lines of mimeapps.list stay" \
  same_text "$work/mimeapps.before" "$work/mimeapps.after"
check "installed entry: after --remove a tagged file is still a project, by content" \
  content_type_is "$by_content" application/x-zerudud-project

# A relative XDG_CONFIG_HOME or XDG_DATA_HOME is ignored, by xdg-mime too: the files go to the
# default folders, and nothing is written under the current folder.
relative_ignored() {
  as_user "$data_dirs" "$user_path" env XDG_CONFIG_HOME=relative/config \
    XDG_DATA_HOME=relative/data zerudud-associate "$@" >"$work/out" 2>&1 ||
    { sed 's/^/  | /' "$work/out"; return 1; }
  [ ! -e "$home/relative" ] || { find "$home/relative" | sed 's/^/  written: /'; return 1; }
}
check "relative XDG folders: zerudud-associate .zproj" relative_ignored .zproj
check "relative XDG folders: the default is in ~/.config/mimeapps.list" grep -qx \
  'application/x-zerudud-project=zerudud.desktop;\{0,1\}' "$home/.config/mimeapps.list"
check "relative XDG folders: the MIME package is in ~/.local/share" \
  test -f "$home/.local/share/mime/packages/zerudud-user.xml"
check "relative XDG folders: --remove" relative_ignored --remove
check "relative XDG folders: nothing of zerudud is left in the home" nothing_left
rm -rf "$home/relative"

# --remove takes back only what zerudud-associate put into a mimeapps.list of the user's.
# taken_back BEFORE ADDED WANT: mimeapps.list holds BEFORE (no file for "-"), zerudud-associate
# runs, the user then adds the line ADDED (none for "-"), and --remove runs: the file holds WANT
# (no file for "-"). BEFORE and WANT may hold \\n.
taken_back() {
  rm -f "$home/.config/mimeapps.list"
  [ "$1" = - ] || printf %b "$1" >"$home/.config/mimeapps.list"
  quietly as_user "$data_dirs" "$user_path" zerudud-associate .zproj || return 1
  [ "$2" = - ] || printf '%s\n' "$2" >>"$home/.config/mimeapps.list"
  quietly as_user "$data_dirs" "$user_path" zerudud-associate --remove || return 1
  if [ "$3" = - ]; then
    test ! -e "$home/.config/mimeapps.list" || { echo "  mimeapps.list is left"; return 1; }
  else
    printf %b "$3" >"$work/mimeapps.want"
    same_text "$work/mimeapps.want" "$home/.config/mimeapps.list"
  fi
}
check "mimeapps.list: a comment and a group header stay" \
  taken_back '# Mine.\n[Default Applications]\n' - '# Mine.\n[Default Applications]\n'
check "mimeapps.list: the type's line for another application stays" \
  taken_back '[Added Associations]\napplication/x-zerudud-project=other.desktop;\n' - \
  '[Added Associations]\napplication/x-zerudud-project=other.desktop;\n'
check "mimeapps.list: an earlier default is put back" \
  taken_back '[Default Applications]\napplication/x-zerudud-project=other.desktop;\n' - \
  '[Default Applications]\napplication/x-zerudud-project=other.desktop;\n'
check "mimeapps.list: a file made by zerudud-associate is deleted" taken_back - - -
check "mimeapps.list: a line added since stays, and only it" \
  taken_back - 'text/plain=vim.desktop;' '\n[Default Applications]\ntext/plain=vim.desktop;\n'
check "mimeapps.list: nothing of zerudud is left in the home" nothing_left

# Neither in the search path nor on PATH, as a tar.gz unpacked anywhere: the user also gets a
# desktop entry that names zerudud-check in full (a blank in its path), and the user's MIME
# package stands alone. A second run adds a pattern. Without xdg-utils, as on a small system:
# zerudud-associate writes the default into mimeapps.list itself.
rm -f "$home/.config/mimeapps.list"
remember_home
data_dirs=/usr/share
mkdir -p "$work/bin"
for command in sh awk sed grep cat cmp mv rm mkdir rmdir dirname readlink tr env timeout gio \
  update-mime-database update-desktop-database; do
  ln -s "$(command -v "$command")" "$work/bin/$command"
done
user_path="$work/tools:$work/bin"
entry=$home/.local/share/applications/zerudud.desktop
explain_entry=$home/.local/share/applications/zerudud.explain.desktop
own_entry_run() {
  as_user "$data_dirs" "$user_path" "$prefix/bin/zerudud-associate" .zproj >"$work/out" 2>&1 ||
    { sed 's/^/  | /' "$work/out"; return 1; }
}
check "own entry: zerudud-associate .zproj" own_entry_run
check "own entry: a note says that xdg-open cannot start a program whose path is quoted" \
  grep -qF "xdg-open outside a desktop environment cannot start $prefix/bin/zerudud-check," \
  "$work/out"
check "own entry: zerudud-associate .zp2" \
  quietly as_user "$data_dirs" "$user_path" "$prefix/bin/zerudud-associate" .zp2
check "own entry: the desktop entry is valid" quietly desktop-file-validate "$entry"
check "own entry: the desktop entry names zerudud-check in full" \
  grep -qxF "Exec=\"$prefix/bin/zerudud-check\" --open %f" "$entry"
check "own entry: the default application, without xdg-mime" quietly grep -qx \
  'application/x-zerudud-project=zerudud.desktop;' "$home/.config/mimeapps.list"
check "own entry: a .zproj is a project" content_type_is "$untagged" application/x-zerudud-project
check "own entry: a .zp2 is a project" \
  content_type_is "$home/projects/second.zp2" application/x-zerudud-project
check "own entry: the explain entry is valid" quietly desktop-file-validate "$explain_entry"
check "own entry: the explain entry names zerudud-check in full" \
  grep -qxF "Exec=\"$prefix/bin/zerudud-check\" --wait %f" "$explain_entry"
rm -f "$work/tools/record"
check "own entry: gio opens a project" opens "$tagged"
check "own entry: the tool gets the project" file_is "$work/tools/record" "[--tolv][$tagged]"
# Explain, as a file manager's Open With starts it: the report in a terminal, which then asks
# for a key and waits for it; no tool is started.
rm -f "$work/tools/record" "$work/tools/terminal"
explained() {
  as_user "$data_dirs" "$user_path" timeout 20 gio launch "$explain_entry" "$tagged" || return 1
  # The terminal writes its file only after the command ended, a key and some 2 s later.
  tries=150
  while [ ! -f "$work/tools/terminal" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  [ -f "$work/tools/terminal" ] || { echo "  the terminal wrote nothing"; return 1; }
  for line in "Project: \"$tagged\"" "status 0: the tool is started" \
    "Press a key to close." "waiting: yes" "status: 0"; do
    grep -qxF "$line" "$work/tools/terminal" ||
      { echo "  no line $line in:"; sed 's/^/  | /' "$work/tools/terminal"; return 1; }
  done
  test ! -e "$work/tools/record" || { echo "  the tool was started"; return 1; }
}
check "own entry: explain shows the report in a terminal that waits for a key" explained
check "own entry: --remove" quietly as_user "$data_dirs" "$user_path" \
  "$prefix/bin/zerudud-associate" --remove
check "own entry: nothing of zerudud is left in the home" nothing_left
check "own entry: no mimeapps.list is left" test ! -e "$home/.config/mimeapps.list"
check "own entry: a second --remove has nothing to do" \
  quietly as_user "$data_dirs" "$user_path" "$prefix/bin/zerudud-associate" --remove

# A prefix with a percent sign (before "f", a field code) and a tab, which the desktop entry
# writes with its own escapes.
odd_prefix="$work/100%f$(printf '\t')off"
check "odd prefix: install" quietly cmake --install "$build" --prefix "$odd_prefix"
write_settings "$odd_prefix/lib/zerudud/ZERUDUD.ini" "$work/tools"
check "odd prefix: zerudud-associate .zproj" \
  quietly as_user "$data_dirs" "$user_path" "$odd_prefix/bin/zerudud-associate" .zproj
check "odd prefix: the desktop entry is valid" quietly desktop-file-validate "$entry"
rm -f "$work/tools/record"
check "odd prefix: gio opens a project" opens "$tagged"
check "odd prefix: the tool gets the project" file_is "$work/tools/record" "[--tolv][$tagged]"
# The folder is renamed: another copy's run names the one that the entries started, read back
# from their Exec with its quotes and escapes.
mv "$odd_prefix" "$work/renamed"
check "odd prefix renamed: another copy's zerudud-associate .zproj" own_entry_run
check "odd prefix renamed: it says that double-clicks started a copy that is gone" \
  grep -qxF "double-clicks started $odd_prefix/bin/zerudud-check, which is gone" "$work/out"
check "odd prefix renamed: --remove" quietly as_user "$data_dirs" "$user_path" \
  "$prefix/bin/zerudud-associate" --remove
check "odd prefix: nothing of zerudud is left in the home" nothing_left

# A copy unpacked beside an installed one, with its bin/ first on the PATH of the user's shell
# as the README says, but not on the session's: the entries name it in full, bare where its path
# holds no reserved character, so that gio and xdg-open start it, not the installed copy.
data_dirs="$prefix/share:/usr/share"
session_path="$work/tools:$prefix/bin:/usr/bin:/bin"
user_path=$session_path
unpacked=$work/opt/zerudud-$version
check "beside an installed copy: install" quietly cmake --install "$build" --prefix "$unpacked"
printf 'ZUD_OVOD_TOLV = "%s/recorder" --unpacked\n' "$work/tools" >"$unpacked/lib/zerudud/ZERUDUD.ini"
# The user's shell, with the copy in FOLDER first on its PATH: zerudud-associate .zproj.
beside_run() {
  (as_user "$data_dirs" "$1/bin:$session_path" zerudud-associate .zproj) >"$work/out" 2>&1 ||
    { sed 's/^/  | /' "$work/out"; return 1; }
}
check "beside an installed copy: its zerudud-associate .zproj" beside_run "$unpacked"
cat >"$work/closing.want" <<EOF
a double-click starts $unpacked/bin/zerudud-check
settings: $unpacked/lib/zerudud/ZERUDUD.ini
EOF
check "beside an installed copy: it names the copy that a double-click starts" closing_lines
check "beside an installed copy: the desktop entry is valid" quietly desktop-file-validate "$entry"
check "beside an installed copy: the desktop entry names its zerudud-check, bare" \
  grep -qxF "Exec=$unpacked/bin/zerudud-check --open %f" "$entry"
check "beside an installed copy: the explain entry names its zerudud-check, bare" \
  grep -qxF "Exec=$unpacked/bin/zerudud-check --wait %f" "$explain_entry"
for opener in opens xdg_opens; do
  rm -f "$work/tools/record"
  check "beside an installed copy: $opener: the project opens" "$opener" "$tagged"
  check "beside an installed copy: $opener: the copy's tool gets it" \
    file_is "$work/tools/record" "[--unpacked][$tagged]"
done
# Moved: GLib passes over an entry whose program is gone. The copy's zerudud-associate, run again
# from its new place, says so and makes the entries start it there.
moved=$work/opt/zerudud
mv "$unpacked" "$moved"
check "moved: its zerudud-associate .zproj" beside_run "$moved"
cat >"$work/closing.want" <<EOF
double-clicks started $unpacked/bin/zerudud-check, which is gone
a double-click starts $moved/bin/zerudud-check
settings: $moved/lib/zerudud/ZERUDUD.ini
EOF
check "moved: it says which copy double-clicks started and start now" closing_lines
for opener in opens xdg_opens; do
  rm -f "$work/tools/record"
  check "moved: $opener: the project opens" "$opener" "$tagged"
  check "moved: $opener: the copy's tool gets it" file_is "$work/tools/record" "[--unpacked][$tagged]"
done
# A new version unpacked beside it: its settings are the sample, not the user's.
upgrade=$work/opt/zerudud-new
check "new version beside it: install" quietly cmake --install "$build" --prefix "$upgrade"
check "new version beside it: its zerudud-associate .zproj" beside_run "$upgrade"
cat >"$work/closing.want" <<EOF
double-clicks started $moved/bin/zerudud-check until now
its settings, $moved/lib/zerudud/ZERUDUD.ini, differ from this copy's: copy them to $upgrade/lib/zerudud/ZERUDUD.ini to keep your tools
a double-click starts $upgrade/bin/zerudud-check
settings: $upgrade/lib/zerudud/ZERUDUD.ini
EOF
check "new version beside it: it names the settings left behind" closing_lines
check "beside an installed copy: --remove" quietly as_user "$data_dirs" "$session_path" \
  zerudud-associate --remove
check "beside an installed copy: nothing of zerudud is left in the home" nothing_left

# A user who cannot change the installed settings (root can change any file: the user is then
# nobody, in a home of their own) is told where settings of their own go, and gets a copy of the
# installed ones there on asking.
home=$work/home-of-nobody
mkdir -p "$home/.cache"
system_settings=$prefix/lib/zerudud/ZERUDUD.ini
own_settings=$home/.config/zerudud/ZERUDUD.ini
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$home"
  chmod 711 "$work"
  as_nobody=yes
else
  chmod a-w "$system_settings"
fi
remember_home
settings_run() {
  as_user "$data_dirs" "$session_path" zerudud-associate "$@" >"$work/out" 2>&1 ||
    { sed 's/^/  | /' "$work/out"; return 1; }
}
check "settings of one's own: zerudud-associate .zproj" settings_run .zproj
cat >"$work/closing.want" <<EOF
a double-click starts $prefix/bin/zerudud-check
settings: $system_settings, which you cannot change
your own settings go in $own_settings, which zerudud reads first;
zerudud-associate --copy-settings begins it as a copy of $system_settings
EOF
check "settings of one's own: it says where they go and how to begin them" closing_lines
check "settings of one's own: zerudud-associate --copy-settings" settings_run --copy-settings
check "settings of one's own: a copy of the installed settings" cmp "$system_settings" "$own_settings"
echo "settings: $own_settings (your own, which zerudud reads first)" >"$work/closing.want"
check "settings of one's own: it names them" closing_lines
# The user writes a tool of their own, which a double-click then starts.
make_recorder "$work/own-tools"
[ "$as_nobody" = no ] || chown -R 65534:65534 "$work/own-tools"
printf 'ZUD_OVOD_TOLV = "%s/recorder" --own\n' "$work/own-tools" >>"$own_settings"
cp "$own_settings" "$work/own-settings"
check "settings of one's own: gio opens a project" opens "$tagged"
check "settings of one's own: the user's tool gets it" \
  file_is "$work/own-tools/record" "[--own][$tagged]"
check "settings of one's own: zerudud-associate --copy-settings .zp2" settings_run --copy-settings .zp2
check "settings of one's own: a second copy leaves them as they are" \
  cmp "$work/own-settings" "$own_settings"
check "settings of one's own: --remove" settings_run --remove
check "settings of one's own: --remove says they stay" \
  grep -qxF "your settings stay: $own_settings" "$work/out"
check "settings of one's own: they stay" cmp "$work/own-settings" "$own_settings"
rm -r "$home/.config/zerudud"
rmdir "$home/.config"
check "settings of one's own: nothing else is left in the home" nothing_left
as_nobody=no
[ "$(id -u)" = 0 ] || chmod u+w "$system_settings"
home=$work/home
remember_home

# Usage errors end with 64 and the usage line, and change nothing.
usage_error() {
  status=0
  as_user "$data_dirs" "$user_path" "$prefix/bin/zerudud-associate" "$@" >"$work/out" 2>"$work/err" ||
    status=$?
  if [ "$status" -ne 64 ] || [ -s "$work/out" ] || ! grep -q '^usage: zerudud-associate ' "$work/err"; then
    echo "  status $status, output: $(cat "$work/out" "$work/err")"
    return 1
  fi
}
set -f
for arguments in "" "zproj" "." ".a/b" ".a*" ".a." "..a" ". a" "-x" "--remove .zproj" \
  "--help .zproj" ".zproj --remove" "--version .zproj" "--copy-settings -x"; do
  # shellcheck disable=SC2086
  check "usage error: zerudud-associate $arguments" usage_error $arguments
done
set +f
check "usage error: an empty argument" usage_error ""
# A name without its dot, or a pattern, gets the extension it means.
usage_says() {
  usage_error "$1" || return 1
  said=$(sed -n 1p "$work/err")
  [ "$said" = "zerudud-associate: $2" ] || { echo "  it says: $said"; return 1; }
}
while IFS='|' read -r argument message; do
  check "usage error: zerudud-associate $argument says: $message" usage_says "$argument" "$message"
done <<'EOF'
zproj|an extension begins with a dot: did you mean .zproj?
*.zproj|an extension begins with a dot: did you mean .zproj?
a/b|an extension begins with a dot: a/b
EOF
check "usage errors change nothing" nothing_left
help_prints_usage() {
  as_user "$data_dirs" "$user_path" "$prefix/bin/zerudud-associate" --help >"$work/out" &&
    grep -q '^usage: zerudud-associate ' "$work/out"
}
check "--help prints the usage" help_prints_usage
version_printed() {
  as_user "$data_dirs" "$user_path" "$prefix/bin/zerudud-associate" --version >"$work/out" &&
    file_is "$work/out" "zerudud-associate $version"
}
check "--version prints the version of the project" version_printed

# The notification itself, through both routes to a notification server (the real notify-send,
# and gdbus where notify-send is missing) and a stand-in server on a private session bus. A
# server reads markup in the body and takes UTF-8 alone; notify-send reads C escapes in it.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
bus_address=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)
# Debian's own python3, for which python3-gi is installed.
DBUS_SESSION_BUS_ADDRESS=$bus_address /usr/bin/python3 \
  "$source_dir/tests/install/notification_server.py" "$work/notified" "$work/server-ready" &
server_pid=$!
trap 'kill "$server_pid" "$bus_pid" 2>/dev/null; rm -rf "$work"' EXIT
check "notification: the stand-in server is on the bus" appears "$work/server-ready"
for route in notify-send gdbus; do
  mkdir -p "$work/$route"
  ln -s "$(command -v "$route")" "$work/$route/$route"
done
# notified ROUTE PROJECT BODY: zerudud-check --open, with the route alone on PATH, ends with
# status 1 for the untagged PROJECT, says why on standard error with the name as it is, and the
# server gets BODY.
notified() {
  rm -f "$work/notified"
  status=0
  (cd "$home" && env -i HOME="$home" LANG=C.UTF-8 PATH="$work/$1" \
    DBUS_SESSION_BUS_ADDRESS="$bus_address" "$prefix/bin/zerudud-check" --open "$2") \
    >/dev/null 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || { echo "  status $status"; return 1; }
  printf 'zerudud: The project %s names no tool: zerudud looks in its text for <cpu>TOLV, <cpu>MUK or <cpu>PEXO, written exactly so, and found none; add the one for its tool\nzerudud: %s\n' \
    "${2##*/}" "$explain" >"$work/err.want"
  same_text "$work/err.want" "$work/err" &&
    file_is "$work/notified" \
      "[zerudud][zerudud][The project $3 names no tool: zerudud looks in its text for &lt;cpu&gt;TOLV, &lt;cpu&gt;MUK or &lt;cpu&gt;PEXO, written exactly so, and found none; add the one for its tool
$explain]"
}
# The notification ends as the Windows box does: where to read the whole story.
explain='For the whole story, open the project with "Explain with zerudud-check" (under Open With)'
markup="$home/projects/a&b <i>x.proj"
not_utf8="$home/projects/$(printf 'caf\351').proj"
backslash="$home/projects/x\\by.proj"
for project in "$markup" "$not_utf8" "$backslash"; do
  printf '<project/>\n' >"$project"
done
for route in notify-send gdbus; do
  check "notification by $route: markup characters are escaped" \
    notified "$route" "$markup" "a&amp;b &lt;i&gt;x.proj"
  check "notification by $route: a byte that is not UTF-8 becomes U+FFFD" \
    notified "$route" "$not_utf8" "$(printf 'caf\357\277\275').proj"
  check "notification by $route: a backslash stays" notified "$route" "$backslash" 'x\by.proj'
done

finish
