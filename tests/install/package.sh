#!/bin/sh
# The packages that scripts/package builds: the tar.gz unpacked and started where it lies, the
# contents of the Windows zip and .msi, and the Debian package checked by lintian, installed
# with apt-get, started from /usr/bin with the settings in /etc and with a user's own copy of
# them, its bash completions loaded, and purged without a trace.
# The package test needs root; the package must not be installed before (it is purged first if
# it is).
# Usage: package.sh BUILD_DIR DIST_DIR (the build and the folder of scripts/package)
# shellcheck source=tests/install/lib.sh
. "$(dirname "$0")/lib.sh"
# No settings of the user's own but where a check makes them: the launcher reads those first.
XDG_CONFIG_HOME=$work/config
export XDG_CONFIG_HOME
build=$(cd "$1" && pwd)
dist=$(cd "$2" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
check_built=no
has_check "$build" && check_built=yes
make_recorder "$work/tools"
mkdir -p "$work/projects"
project="$work/projects/blinky.proj"
cp "$source_dir/example/blinky.proj" "$project"

# The tar.gz: the install layout under zerudud-VERSION/, owned by root.
archive=$dist/zerudud-$version-linux-$(uname -m).tar.gz
owned_by_root() {
  tar -tvzf "$archive" >"$work/tar.list" &&
    awk '$2 != "0/0" && $2 != "root/root" { print "  " $0; bad = 1 } END { exit bad }' \
      "$work/tar.list"
}
check "tar.gz: every entry is root's" owned_by_root
mkdir -p "$work/unpacked"
check "tar.gz: unpacks" quietly tar -xzf "$archive" -C "$work/unpacked"
install_layout "$check_built" | sed "s|^\./|./zerudud-$version/|" >"$work/want"
(cd "$work/unpacked" && list_tree | grep -v "^\./zerudud-$version/$") >"$work/got"
check "tar.gz: the install layout under zerudud-$version/" same_text "$work/want" "$work/got"
unpacked=$work/unpacked/zerudud-$version
write_settings "$unpacked/lib/zerudud/ZERUDUD.ini" "$work/tools"
check_start "tar.gz: by the full path of bin/zerudud" "$work/tools" "$project" \
  "$unpacked/bin/zerudud"
check_start "tar.gz: by bare name through PATH" "$work/tools" "$project" \
  env PATH="$unpacked/bin:$PATH" zerudud

# The zip: the Windows programs built, the Windows sample settings and the user's README with
# CR LF line ends, the association script when there is one and the licence, under
# zerudud-VERSION/.
zip=$dist/zerudud-$version-windows-x86.zip
windows_build=$source_dir/build/mingw-i686
{
  top=zerudud-$version
  echo "$top/"
  echo "$top/LICENSE"
  echo "$top/README.txt"
  echo "$top/ZERUDUD.ini"
  [ ! -f "$source_dir/src/windows/zerudud-associate.cmd" ] || echo "$top/zerudud-associate.cmd"
  [ ! -f "$windows_build/zerudud-check.exe" ] || echo "$top/zerudud-check.exe"
  echo "$top/zerudud.exe"
  [ ! -f "$windows_build/zerududw.exe" ] || echo "$top/zerududw.exe"
} >"$work/want"
unzip -Z1 "$zip" | sort >"$work/got"
check "zip: the files" same_text "$work/want" "$work/got"
unzip -p "$zip" "zerudud-$version/zerudud.exe" >"$work/zerudud.exe"
check "zip: the 32-bit build's zerudud.exe" cmp "$windows_build/zerudud.exe" "$work/zerudud.exe"
unzip -p "$zip" "zerudud-$version/ZERUDUD.ini" >"$work/zip.ini"
sed 's/$/\r/' "$source_dir/packaging/windows/ZERUDUD.ini" >"$work/crlf.ini"
check "zip: the sample settings with CR LF" cmp "$work/crlf.ini" "$work/zip.ini"

# The Windows Installer package (tests/windows/msi_test.sh installs one under Wine): the
# 32-bit build's programs, under the per-user folder.
msi=$dist/zerudud-$version-x86.msi
msiextract -C "$work/msi" "$msi" >/dev/null 2>&1 || true
check "msi: the 32-bit build's zerudud.exe" \
  cmp "$windows_build/zerudud.exe" "$work/msi/Programs/zerudud/zerudud.exe"

# The Debian package.
deb=$dist/zerudud_${version}_$(dpkg --print-architecture).deb
lintian_clean() {
  lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1
  status=$?
  sed 's/^/  | /' "$work/lintian"
  return "$status"
}
check "deb: lintian finds no error nor warning" lintian_clean
control_field() {
  dpkg-deb -f "$deb" "$1"
}
check "deb: the version" test "$(control_field Version)" = "$version"
dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles >"$work/conffiles"
printf '/etc/zerudud/ZERUDUD.ini\n' >"$work/want"
check "deb: the settings are its only conffile" same_text "$work/want" "$work/conffiles"

if [ "$(id -u)" != 0 ]; then
  echo "deb: not root, so the package is not installed"
  finish
  exit
fi
installed() {
  dpkg-query -W -f='${Status}' zerudud 2>/dev/null | grep -q 'install ok installed'
}
purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y zerudud
}
if installed; then
  echo "zerudud is installed: purging it first"
  purge >/dev/null 2>&1
fi
trap 'installed && purge >/dev/null 2>&1; rm -rf "$work"' EXIT

check "deb: apt-get install" quietly env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
check "deb: /usr/bin/zerudud is a relative link" \
  test "$(readlink /usr/bin/zerudud)" = ../lib/zerudud/zerudud
check "deb: the settings are reached from beside the programs" \
  test "$(readlink /usr/lib/zerudud/ZERUDUD.ini)" = /etc/zerudud/ZERUDUD.ini
check "deb: the Linux sample settings in /etc" \
  cmp "$source_dir/packaging/linux/ZERUDUD.ini" /etc/zerudud/ZERUDUD.ini
check "deb: bash-completion loads the completions from /usr/share" completion_loads /usr/share
# dpkg's triggers bring the MIME and desktop databases up to date, with no script of ours.
check "deb: the MIME database knows the type" \
  grep -qx application/x-zerudud-project /usr/share/mime/types
for entry in zerudud.desktop zerudud.explain.desktop; do
  check "deb: the desktop database knows $entry" \
    grep -q "^application/x-zerudud-project=\\(.*;\\)\\{0,1\\}$entry;" \
    /usr/share/applications/mimeinfo.cache
done
# Installed, the manual pages' references to each other resolve too.
for page in /usr/share/man/man1/zerudud.1.gz /usr/share/man/man1/zerudud-check.1.gz \
  /usr/share/man/man1/zerudud-associate.1.gz /usr/share/man/man5/ZERUDUD.ini.5.gz; do
  mandoc -Tlint "$page" 2>&1 | grep -v '^mandoc: outdated mandoc.db lacks ' >"$work/lint"
  check "deb: mandoc -Tlint $page" is_empty "$work/lint"
done
# A user without root follows the README: a copy of /etc's settings in ~/.config/zerudud,
# edited, is read in place of /etc's (whose tools are not there).
home=$work/home
mkdir -p "$home/.config/zerudud"
cp /etc/zerudud/ZERUDUD.ini "$home/.config/zerudud/"
write_settings "$home/.config/zerudud/ZERUDUD.ini" "$work/tools"
check_start "deb: the user's own ~/.config/zerudud/ZERUDUD.ini" "$work/tools" "$project" \
  env -u XDG_CONFIG_HOME HOME="$home" /usr/bin/zerudud
write_settings /etc/zerudud/ZERUDUD.ini "$work/tools"
check_start "deb: /usr/bin/zerudud" "$work/tools" "$project" /usr/bin/zerudud
check_start "deb: zerudud through PATH" "$work/tools" "$project" env PATH=/usr/bin:/bin zerudud

# The purge leaves no file of the package: what remains of its folders belongs to others.
dpkg-query -L zerudud >"$work/files"
check "deb: apt-get purge" quietly purge
not_installed() {
  state=$(dpkg-query -W -f='${db:Status-Status}' zerudud 2>/dev/null)
  [ -z "$state" ] || [ "$state" = not-installed ] || { echo "  state: $state"; return 1; }
}
check "deb: no longer installed" not_installed
left_behind() {
  left=no
  while IFS= read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      dpkg-query -S "$path" >/dev/null 2>&1 && continue
    elif [ ! -e "$path" ] && [ ! -L "$path" ]; then
      continue
    fi
    echo "  left: $path"
    left=yes
  done <"$work/files"
  [ "$left" = no ]
}
check "deb: no file of it is left" left_behind
check "deb: /etc/zerudud is gone" test ! -e /etc/zerudud
type_forgotten() {
  ! grep -q zerudud /usr/share/mime/types
}
check "deb: the MIME database forgets the type" type_forgotten

finish
