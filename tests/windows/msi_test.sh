#!/usr/bin/env bash
# The Windows Installer package under Wine's own msiexec, installed, upgraded and removed as a
# user would:
#   msi_test.sh PROGRAMS_FOLDER RECORDER_EXE
# PROGRAMS_FOLDER holds the Windows programs to package (build/mingw-x86_64: Wine here runs
# 64-bit code only, and the package's tables are the same whatever its programs); RECORDER_EXE
# is the end-to-end tests' recorder. The test builds two packages of the one source with
# scripts/package, of the project's version and of a higher one, and checks:
# - the tables: no elevation in the summary, the per-user folder, every registry row under HKCU;
# - a faulty EXTENSIONS list is refused before anything is written;
# - the install: the files in the per-user folder, the keys as written, another program's key
#   of an extension left as it was, none of ours under HKLM, and the installed zerudud.exe
#   starting the tool that the settings written there name;
# - the upgrade: the user's settings kept, the extensions kept, the earlier version gone;
# - the uninstall: nothing left but the user's settings, and no key of ours.
# Everything happens in a fresh temporary folder with a Wine session of its own, removed after.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAMS_FOLDER RECORDER_EXE" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
programs=$(realpath "$1")
recorder_exe=$(realpath "$2")
# shellcheck source=tests/windows/wine_lib.sh
. "$here/wine_lib.sh"
wine_begin msi
# The program that opens projects: the GUI one when the folder holds it, as in the package.
open=zerudud.exe
[ ! -f "$programs/zerududw.exe" ] || open=zerududw.exe
# files FOLDER: the names of the files in FOLDER, sorted, on one line.
files() { find "$1" -mindepth 1 -printf '%f\n' | sort | paste -sd ' ' -; }

echo "== the packages, built by scripts/package"
# package VERSION: builds the package of VERSION into work/dist and prints its path.
package() {
  DIST=$work/dist ZERUDUD_MSI_PROGRAMS=$programs ZERUDUD_MSI_VERSION=$1 \
    "$here/../../scripts/package" msi >"$work/package.log" 2>&1 || {
    cat "$work/package.log" >&2
    exit 1
  }
  tail -n 1 "$work/package.log"
}
version=$(sed -n 's/^project(zerudud VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
first=$(package "$version")
second=$(package 99.0)
expect "named after the version and the programs' machine" \
  "zerudud-$version-x64.msi zerudud-99.0-x64.msi" "$(basename "$first") $(basename "$second")"

echo "== the tables"
# table NAME: the rows of table NAME of the first package, tab-separated, sorted.
table() { msiinfo export "$first" "$1" | tail -n +4 | tr -d '\r' | sort; }
# Bit 3 of the word count says that the install needs no elevation; bit 1, a compressed package.
expect "word count: compressed, no elevation" "Source: 10 (a)" \
  "$(msiinfo suminfo "$first" | grep '^Source:')"
expect "no ALLUSERS property" "" "$(table Property | grep '^ALLUSERS' || true)"
expect "the install folder" "INSTALLDIR	UserProgramsFolder	zerudud
LocalAppDataFolder	TARGETDIR	.
TARGETDIR		SourceDir
UserProgramsFolder	LocalAppDataFolder	Programs" "$(table Directory)"
# Root 1 is HKCU. Each extension component is installed only when its slot is filled.
# row KEY NAME VALUE COMPONENT: one registry row under HKCU, as msiinfo exports it.
row() { printf '1\t%s\t%s\t%s\t%s\n' "$@"; }
registry_rows=$(
  row 'Software\Classes\ZeruDud.Project' '' 'zerudud project' Registration
  row 'Software\Classes\ZeruDud.Project\DefaultIcon' '' "[#$open],0" Registration
  row 'Software\Classes\ZeruDud.Project\shell\open\command' '' "\"[#$open]\" \"%1\"" Registration
  row 'Software\zerudud' Extensions '[EXTENSIONS]' Registration
  for slot in 1 2 3 4 5 6 7 8; do
    row "Software\\Classes\\[EXT$slot]\\OpenWithProgids" ZeruDud.Project '' "Extension$slot"
  done
)
expect "the registry rows" "$(sort <<<"$registry_rows")" "$(table Registry | cut -f 2- | sort)"
expect "the extension components' conditions" "EXT1 EXT2 EXT3 EXT4 EXT5 EXT6 EXT7 EXT8" \
  "$(table Component | awk -F '\t' '$1 ~ /^Extension/ { print $5 }' | paste -sd ' ' -)"
expect "the settings: permanent, never overwritten" "144" \
  "$(table Component | awk -F '\t' '$1 == "Settings" { print $4 }')"

classes='HKCU\Software\Classes'
progid=ZeruDud.Project
# value KEY [NAME]: the data of the value NAME of KEY (its default value without NAME), or
# "(no key)" or "(no value)".
value() {
  local out line
  out=$("$wine" reg query "$1" 2>/dev/null | tr -d '\r') || { echo "(no key)"; return; }
  line=$(grep -m 1 "^    ${2:-(Default)}    REG_" <<<"$out") || { echo "(no value)"; return; }
  # reg writes "    NAME    TYPE    DATA", the blanks after TYPE even when DATA is empty.
  echo "${line#*    REG_*    }"
}
# present KEY...: prints each KEY that exists.
present() {
  local key
  for key in "$@"; do
    if "$wine" reg query "$key" >/dev/null 2>&1; then echo "$key"; fi
  done
}
# msiexec ARGUMENT...: runs Wine's msiexec without a window; sets status.
msiexec() {
  status=0
  "$wine" msiexec "$@" /qn /l*v "$(winpath "$work/msiexec.log")" >/dev/null 2>&1 || status=$?
}
# The Windows Installer's uninstall entry of PACKAGE's product: on Windows under HKCU for a
# per-user product, where Wine 8 writes it under HKLM (the 32-bit view for an Intel package).
uninstall_entry() {
  local code
  code=$(msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
  present "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code" \
    "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code" |
    sed 's/^\(HK..\).*/\1/'
}
localappdata=$("$wine" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
folder=$("$wine" winepath -u "$localappdata\\Programs\\zerudud" | tr -d '\r')
folder=${folder%/}
installed=$localappdata\\Programs\\zerudud

# Another program's type for .prj, which the package must leave as it is.
"$wine" reg add "$classes\\.prj" /ve /d Other.Type /f >/dev/null

echo "== a faulty extension list is refused"
msiexec /i "$(winpath "$first")" 'EXTENSIONS=.proj;prj'
# 1603, the install failed: a Linux parent sees its low eight bits.
expect "status 1603, the install failed" $((1603 & 255)) "$status"
expect "no folder" "no" "$([ -e "$folder" ] && echo yes || echo no)"
expect "no file type" "(no key)" "$(value "$classes\\$progid")"

echo "== install with EXTENSIONS=\".proj; .prj;.PROJ\""
msiexec /i "$(winpath "$first")" 'EXTENSIONS=.proj; .prj;.PROJ'
expect "status" 0 "$status"
expect "the files" "$(printf '%s\n' LICENSE README.md ZERUDUD.ini zerudud-associate.cmd \
  zerudud-check.exe zerudud.exe "$open" | sort -u | paste -sd ' ' -)" \
  "$(files "$folder")"
expect "the settings as shipped" "$(sed 's/\r*$/\r/' "$here/../../example/ZERUDUD.ini")" \
  "$(cat "$folder/ZERUDUD.ini")"
expect "the type name" "zerudud project" "$(value "$classes\\$progid")"
expect "the open command" "\"$installed\\$open\" \"%1\"" \
  "$(value "$classes\\$progid\\shell\\open\\command")"
expect "the icon" "$installed\\$open,0" "$(value "$classes\\$progid\\DefaultIcon")"
for extension in .proj .prj; do
  expect "$extension offers the type (an empty value)" "" \
    "$(value "$classes\\$extension\\OpenWithProgids" "$progid")"
done
expect ".proj has no default type of ours" "(no value)" "$(value "$classes\\.proj")"
expect ".prj keeps the other program's type" Other.Type "$(value "$classes\\.prj")"
expect "the list saved, cleaned" ".proj;.prj" "$(value 'HKCU\Software\zerudud' Extensions)"
expect "the uninstall entry" "$([ -n "$(uninstall_entry "$first")" ] && echo there)" there
expect "nothing of ours under HKLM" "" "$(present "HKLM\\Software\\Classes\\$progid" \
  'HKLM\Software\Classes\.proj\OpenWithProgids' 'HKLM\Software\Classes\.prj\OpenWithProgids' \
  'HKLM\Software\zerudud' "HKLM\\Software\\Wow6432Node\\Classes\\$progid" \
  'HKLM\Software\Wow6432Node\zerudud')"

echo "== the installed zerudud.exe starts the tool of the settings written there"
cp "$recorder_exe" "$work/recorder.exe"
printf 'ZUD_OVOD_TOLV = %s edited\r\n' "$(winpath "$work/recorder.exe")" >"$folder/ZERUDUD.ini"
printf '<cpu>TOLV\r\n' >"$work/blinky.proj"
export ZERUDUD_E2E_RECORD
ZERUDUD_E2E_RECORD=$(winpath "$work/record")
project=$(winpath "$work/blinky.proj")
status=0
"$wine" "$installed\\zerudud.exe" "$project" </dev/null || status=$?
expect "status" 0 "$status"
for _ in $(seq 100); do
  if [ -f "$work/record" ] && grep -qF "$project" "$work/record"; then break; fi
  sleep 0.1
done
expect "the tool's arguments: the settings' word, the project" "arg 6 edited|arg ${#project} $project" \
  "$(grep '^arg ' "$work/record" | sed -n '2,3p' | paste -sd '|' -)"
edited=$(cat "$folder/ZERUDUD.ini")

echo "== upgrade to 99.0, without EXTENSIONS"
msiexec /i "$(winpath "$second")"
expect "status" 0 "$status"
expect "the user's settings kept" "$edited" "$(cat "$folder/ZERUDUD.ini")"
expect "the programs there" "yes" "$([ -f "$folder/zerudud.exe" ] && echo yes)"
expect "the extensions kept" ".proj;.prj" "$(value 'HKCU\Software\zerudud' Extensions)"
expect ".proj still offers the type" "" "$(value "$classes\\.proj\\OpenWithProgids" "$progid")"
expect "the earlier version removed" "" "$(uninstall_entry "$first")"
expect "the new one there" "$([ -n "$(uninstall_entry "$second")" ] && echo there)" there

echo "== uninstall"
msiexec /x "$(winpath "$second")"
expect "status" 0 "$status"
expect "only the user's settings left" "ZERUDUD.ini" "$(files "$folder")"
expect "the user's settings as edited" "$edited" "$(cat "$folder/ZERUDUD.ini")"
expect "no key of ours" "" "$(present "$classes\\$progid" "$classes\\.proj" \
  "$classes\\.prj\\OpenWithProgids" 'HKCU\Software\zerudud')"
expect ".prj keeps the other program's type" Other.Type "$(value "$classes\\.prj")"
expect "no uninstall entry" "" "$(uninstall_entry "$second")"

if [ "$failures" -ne 0 ]; then
  echo "msi_test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "msi_test.sh: all checks passed"
