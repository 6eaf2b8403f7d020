#!/usr/bin/env bash
# The Windows Installer package under Wine's own msiexec, installed, upgraded and removed as a
# user would, through its pages and without them:
#   msi_test.sh PROGRAMS_FOLDER RECORDER_EXE
# PROGRAMS_FOLDER holds the Windows programs to package: build/mingw-i686 for the package that
# ships (x86), or build/mingw-x86_64 (x64, the same tables). RECORDER_EXE is the end-to-end
# tests' recorder (build/mingw-x86_64/tests/e2e/recorder.exe). The test builds packages of the
# one source with scripts/package, of the project's version (twice) and of a higher one, and
# checks:
# - the build: two builds of one commit give the same bytes, dated at the commit;
# - the tables: no elevation in the summary, the per-user folder, every registry row under HKCU,
#   the uninstall entry's properties;
# - the pages (setup_probe.cpp, on a display: Xvfb when there is none): a faulty list of
#   extensions typed ends on the page that says so, with nothing written;
# - the install with /qn: the files in the per-user folder, the keys as written, the explain
#   verb, another program's key of an extension left as it was, none of ours under HKLM, the
#   Start menu shortcuts, the uninstall entry, and the installed programs run by the commands
#   the keys hold (when Wine here runs the programs' code: 32-bit needs a kernel that runs it);
# - the upgrade through the pages: the list of the install before in the field, emptied there
#   to link none, the user's settings kept, Notepad on them from the last page, the earlier version
#   gone;
# - the installed zerudud-associate.cmd linking .proj, which named another program's type;
# - the uninstall: nothing left but the user's settings, no key of ours, the Start menu folder
#   gone, and the other program's default that the script replaced back.
# Everything happens in a fresh temporary folder with a Wine session of its own, removed after.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAMS_FOLDER RECORDER_EXE" >&2
  exit 2
fi
# Wine shows no window without an X display.
if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "$0: needs an X display or xvfb-run (Debian packages xvfb and xauth)" >&2
    exit 2
  fi
  exec xvfb-run -a "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
programs=$(realpath "$1")
recorder_exe=$(realpath "$2")
# shellcheck source=tests/windows/wine_lib.sh
. "$here/wine_lib.sh"
# Wine's desktop process owns the windows of a session: the installer's pages need it.
export ZERUDUD_WINE_DESKTOP=yes
wine_begin msi
# The shortcuts would also become menu entries of the Linux desktop of whoever runs the test.
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
x86_64-w64-mingw32-g++-posix -O2 -s -static -municode -o "$work/setup_probe.exe" \
  "$here/setup_probe.cpp" -lole32 -luuid
# The program that opens projects: the GUI one when the folder holds it, as in the package.
open=zerudud.exe
[ ! -f "$programs/zerududw.exe" ] || open=zerududw.exe
# files FOLDER: the names of the files in FOLDER, sorted, on one line.
files() { find "$1" -mindepth 1 -printf '%f\n' | sort | paste -sd ' ' -; }

echo "== the packages, built by scripts/package"
# package VERSION DIST: builds the package of VERSION into DIST and prints its path.
package() {
  DIST=$2 ZERUDUD_MSI_PROGRAMS=$programs ZERUDUD_MSI_VERSION=$1 \
    "$here/../../scripts/package" msi >"$work/package.log" 2>&1 || {
    cat "$work/package.log" >&2
    exit 1
  }
  tail -n 1 "$work/package.log"
}
version=$(sed -n 's/^project(zerudud VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
first=$(package "$version" "$work/dist")
second=$(package 99.0 "$work/dist")
machine=$(basename "$first" .msi)
machine=${machine##*-}
expect "named after the version and the programs' machine" \
  "zerudud-$version-$machine.msi zerudud-99.0-$machine.msi" "$(basename "$first") $(basename "$second")"
# The rebuild: another folder, and files staged a second later.
sleep 1
again=$(package "$version" "$work/again")
expect "a rebuild gives the same bytes" same "$(cmp -s "$first" "$again" && echo same)"
# summary FIELD PACKAGE: a field of the package's summary.
summary() { TZ=UTC msiinfo suminfo "$2" | sed -n "s/^$1: //p"; }
commit_time=$(cd "$here/../.." && git log -1 --format=%ct)
expect "created at the commit" "$(TZ=UTC date -d "@$commit_time" '+%a %b %e %H:%M:%S %Y' | tr -s ' ')" \
  "$(summary Created "$first" | tr -s ' ')"
expect "saved at the commit" "$(summary Created "$first")" "$(summary 'Last saved' "$first")"
expect "a package code of each package's own" different \
  "$([ "$(summary 'Revision number (UUID)' "$first")" != \
    "$(summary 'Revision number (UUID)' "$second")" ] && echo different)"

echo "== the tables"
# table NAME: the rows of table NAME of the first package, tab-separated, sorted.
table() { msiinfo export "$first" "$1" | tail -n +4 | tr -d '\r' | sort; }
# Bit 3 of the word count says that the install needs no elevation; bit 1, a compressed package.
expect "word count: compressed, no elevation" "Source: 10 (a)" \
  "$(msiinfo suminfo "$first" | grep '^Source:')"
expect "no ALLUSERS property" "" "$(table Property | grep '^ALLUSERS' || true)"
expect "the install folder and the Start menu folder" "INSTALLDIR	UserProgramsFolder	zerudud
LocalAppDataFolder	TARGETDIR	.
MenuFolder	ProgramMenuFolder	zerudud
ProgramMenuFolder	TARGETDIR	.
TARGETDIR		SourceDir
UserProgramsFolder	LocalAppDataFolder	Programs" "$(table Directory)"
# Root 1 is HKCU. Each extension component is installed only when its slot is filled.
# row KEY NAME VALUE COMPONENT: one registry row under HKCU, as msiinfo exports it.
row() { printf '1\t%s\t%s\t%s\t%s\n' "$@"; }
registry_rows=$(
  row 'Software\Classes\ZeruDud.Project' '' 'zerudud project' Registration
  row 'Software\Classes\ZeruDud.Project\DefaultIcon' '' "[#$open],0" Registration
  row 'Software\Classes\ZeruDud.Project\shell\open\command' '' "\"[#$open]\" \"%1\"" Registration
  row 'Software\Classes\ZeruDud.Project\shell\explain' '' 'Explain with zerudud-check' Registration
  row 'Software\Classes\ZeruDud.Project\shell\explain\command' '' '"[#zerudud_check.exe]" "%1"' \
    Registration
  row 'Software\zerudud' Extensions '[EXTENSIONS]' Registration
  row 'Software\zerudud' StartMenu zerudud StartMenu
  for slot in 1 2 3 4 5 6 7 8; do
    row "Software\\Classes\\[EXT$slot]\\OpenWithProgids" ZeruDud.Project '' "Extension$slot"
  done
)
expect "the registry rows" "$(sort <<<"$registry_rows")" "$(table Registry | cut -f 2- | sort)"
expect "the extension components' conditions" "EXT1 EXT2 EXT3 EXT4 EXT5 EXT6 EXT7 EXT8" \
  "$(table Component | awk -F '\t' '$1 ~ /^Extension/ { print $5 }' | paste -sd ' ' -)"
expect "the settings: permanent, never overwritten" "144" \
  "$(table Component | awk -F '\t' '$1 == "Settings" { print $4 }')"
# The icon of the uninstall entry is the open program's own, under its name.
expect "the uninstall entry's properties" "ARPNOMODIFY	1|ARPPRODUCTICON	$open" \
  "$(table Property | grep '^ARP' | paste -sd '|' -)"
msiinfo extract "$first" "Icon.$open" >"$work/icon"
expect "the icon's data: the open program" same "$(cmp -s "$work/icon" "$programs/$open" && echo same)"

classes='HKCU\Software\Classes'
progid=ZeruDud.Project
# value KEY [NAME]: the data of the value NAME of KEY (its default value without NAME), or
# "(no key)" or "(no value)".
value() {
  local out line
  out=$(reg_query "$1") || { echo "(no key)"; return; }
  line=$(grep -m 1 "^    ${2:-(Default)}    REG_" <<<"$out") || { echo "(no value)"; return; }
  # reg writes "    NAME    TYPE    DATA", the blanks after TYPE even when DATA is empty.
  echo "${line#*    REG_*    }"
}
# present KEY...: prints each KEY that exists.
present() {
  local key
  for key in "$@"; do
    if reg_query "$key" >/dev/null; then echo "$key"; fi
  done
}
# msiexec ARGUMENT...: runs Wine's msiexec without a window; sets status.
msiexec() {
  status=0
  "$wine" msiexec "$@" /qn /l*v "$(winpath "$work/msiexec.log")" >/dev/null 2>&1 || status=$?
}
# The Windows Installer's uninstall entry of PACKAGE's product, its key: on Windows under HKCU
# for a per-user product, where Wine 8 writes it under HKLM (the 32-bit view for an Intel
# package).
uninstall_entry() {
  local code
  code=$(msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
  present "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code" \
    "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
}
# pages PACKAGE EXTENSIONS OPEN: goes through PACKAGE's pages (setup_probe.cpp); sets `seen`.
pages() {
  seen=$("$wine" "$work/setup_probe.exe" install \
    "msiexec /i $(winpath "$1") /l*v $(winpath "$work/msiexec.log")" "$2" "$3" | tr -d '\r')
}
# naming: every value under HKCU\Software\Classes whose data names the file type.
naming() {
  reg_query "$classes" /s |
    awk -v type="$progid" '/^HKEY/ { key = $0 } $NF == type { print key ": " $1 }'
}
# Wine runs the installed programs where it runs their code: 32-bit code needs a kernel that
# runs it. Checks that need them are left out, with a line that says so, where it does not.
runs=yes
if [ "$machine" = x86 ] && ! "$(dirname "$wine")/wine" --version >/dev/null 2>&1; then
  runs=no
fi
localappdata=$("$wine" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
folder=$("$wine" winepath -u "$localappdata\\Programs\\zerudud" | tr -d '\r')
folder=${folder%/}
installed=$localappdata\\Programs\\zerudud
appdata=$("$wine" cmd /c 'echo %APPDATA%' | tr -d '\r')
menu=$("$wine" winepath -u "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\zerudud" | tr -d '\r')
menu=${menu%/}

# Another program's type for .prj, which the package must leave as it is.
"$wine" reg add "$classes\\.prj" /ve /d Other.Type /f >/dev/null

echo "== a faulty extension list, typed on the installer's page, is refused"
pages "$first" '.proj;prj' no
expect "the pages, the last one saying why" "page:
text: Install zerudud
text: zerudud opens each project file in the tool of its family, as your settings file says.
text: It is installed for you alone, into %LOCALAPPDATA%\\Programs\\zerudud ($installed\\). You need no administrator for this.
button: Next
button: Cancel
press: Next
page:
text: Your project files
text: Write the extensions of your project files, separated by ; (eight at most), for example .proj;.prj. Windows then offers zerudud to open them.
edit: 
text: You can leave the field empty and link them later: choose \"Link project files to zerudud\" in the zerudud folder of the Start menu.
button: Back
button: Install
button: Cancel
typed: .proj;prj
press: Install
page:
text: zerudud was not installed
text: Nothing was changed. If you wrote extensions, each must be a dot and then letters, digits, _ or -, eight at most, separated by ;. Then start the installer again.
button: Close
press: Close
notepad: none
exit 1603" "$seen"
expect "no folder" "no" "$([ -e "$folder" ] && echo yes || echo no)"
expect "no file type" "(no key)" "$(value "$classes\\$progid")"

echo "== install with /qn and EXTENSIONS=\".proj; .prj;.PROJ\""
msiexec /i "$(winpath "$first")" 'EXTENSIONS=.proj; .prj;.PROJ'
expect "status" 0 "$status"
expect "the files" "$(printf '%s\n' LICENSE README.txt ZERUDUD.ini zerudud-associate.cmd \
  zerudud-check.exe zerudud.exe "$open" | sort -u | paste -sd ' ' -)" \
  "$(files "$folder")"
expect "the settings as shipped" "$(sed 's/\r*$/\r/' "$here/../../example/ZERUDUD.ini")" \
  "$(cat "$folder/ZERUDUD.ini")"
expect "the readme, as text with CR LF" "$(sed 's/\r*$/\r/' "$here/../../README.md")" \
  "$(cat "$folder/README.txt")"
expect "the type name" "zerudud project" "$(value "$classes\\$progid")"
expect "the open command" "\"$installed\\$open\" \"%1\"" \
  "$(value "$classes\\$progid\\shell\\open\\command")"
expect "the icon" "$installed\\$open,0" "$(value "$classes\\$progid\\DefaultIcon")"
expect "the explain verb's text" "Explain with zerudud-check" \
  "$(value "$classes\\$progid\\shell\\explain")"
expect "the explain command" "\"$installed\\zerudud-check.exe\" \"%1\"" \
  "$(value "$classes\\$progid\\shell\\explain\\command")"
for extension in .proj .prj; do
  expect "$extension offers the type (an empty value)" "" \
    "$(value "$classes\\$extension\\OpenWithProgids" "$progid")"
done
expect ".proj has no default type of ours" "(no value)" "$(value "$classes\\.proj")"
expect ".prj keeps the other program's type" Other.Type "$(value "$classes\\.prj")"
expect "the list saved, cleaned" ".proj;.prj" "$(value 'HKCU\Software\zerudud' Extensions)"
expect "nothing of ours under HKLM" "" "$(present "HKLM\\Software\\Classes\\$progid" \
  'HKLM\Software\Classes\.proj\OpenWithProgids' 'HKLM\Software\Classes\.prj\OpenWithProgids' \
  'HKLM\Software\zerudud' "HKLM\\Software\\Wow6432Node\\Classes\\$progid" \
  'HKLM\Software\Wow6432Node\zerudud')"

echo "== the Start menu folder"
expect "the shortcuts" "Link project files to zerudud.lnk zerudud readme.lnk zerudud settings.lnk" \
  "$(files "$menu")"
# shortcut NAME: what the shortcut NAME holds, on one line.
shortcut() {
  "$wine" "$work/setup_probe.exe" link "$(winpath "$menu/$1.lnk")" | tr -d '\r' | paste -sd '|' -
}
expect "zerudud settings: Notepad on the settings" \
  "target: C:\\windows\\notepad.exe|arguments: \"$installed\\ZERUDUD.ini\"|folder: $installed\\" \
  "$(shortcut 'zerudud settings')"
expect "zerudud readme" "target: $installed\\README.txt|arguments: |folder: $installed\\" \
  "$(shortcut 'zerudud readme')"
expect "Link project files to zerudud: the script, without arguments" \
  "target: $installed\\zerudud-associate.cmd|arguments: |folder: $installed\\" \
  "$(shortcut 'Link project files to zerudud')"

echo "== the uninstall entry"
entry=$(uninstall_entry "$first")
expect "the install location" "$installed\\" "$(value "$entry" InstallLocation)"
expect "no Modify" 0x1 "$(value "$entry" NoModify)"
# Windows writes DisplayIcon from ARPPRODUCTICON (see the tables); Wine 8 keeps the icon as the
# product's ProductIcon only, a copy of the open program in the user's installer cache.
icon=$(reg_query 'HKCU\Software\Microsoft\Installer\Products' /s |
  sed -n 's/^    ProductIcon    REG_SZ    //p')
expect "the product's icon: the open program" same \
  "$(cmp -s "$("$wine" winepath -u "$icon" | tr -d '\r')" "$programs/$open" && echo same)"

echo "== the installed programs, by the commands the keys hold"
cp "$recorder_exe" "$work/recorder.exe"
printf 'ZUD_OVOD_TOLV = %s edited\r\n' "$(winpath "$work/recorder.exe")" >"$folder/ZERUDUD.ini"
printf '<cpu>TOLV\r\n' >"$work/blinky.proj"
edited=$(cat "$folder/ZERUDUD.ini")
project=$(winpath "$work/blinky.proj")
# run VERB: runs the command of VERB with the project, as Explorer would; prints its output.
run() {
  local command program
  command=$(value "$classes\\$progid\\shell\\$1\\command")
  program=${command#\"}
  program=${program%%\"*}
  [ "$command" = "\"$program\" \"%1\"" ] || echo "unexpected command: $command"
  "$wine" "$program" "$project" </dev/null 2>&1 | tr -d '\r'
}
if [ "$runs" = yes ]; then
  export ZERUDUD_E2E_RECORD
  ZERUDUD_E2E_RECORD=$(winpath "$work/record")
  run open >/dev/null
  for _ in $(seq 100); do
    if [ -f "$work/record" ] && grep -qF "$project" "$work/record"; then break; fi
    sleep 0.1
  done
  expect "open: the tool's arguments, the settings' word and the project" \
    "arg 6 edited|arg ${#project} $project" \
    "$(grep '^arg ' "$work/record" | sed -n '2,3p' | paste -sd '|' -)"
  expect "explain: the report names the installed settings file" yes \
    "$(run explain | grep -qF "$installed\\ZERUDUD.ini" && echo yes)"
else
  echo "  skip the installed programs: Wine here runs no 32-bit code"
fi

echo "== upgrade to 99.0 through the pages, the field emptied, the settings opened at the end"
pages "$second" '' yes
expect "the extensions page starts with the list of the install before" "edit: .proj;.prj" \
  "$(grep '^edit: ' <<<"$seen")"
expect "the last page names the settings file" "page:
text: zerudud is installed
text: Write the tools of your project families in your settings file:
text: $installed\\ZERUDUD.ini
text: The zerudud folder of the Start menu opens it again, and the readme.
checkbox [ ]: Open the settings file
button: Finish
page:
text: zerudud is installed
text: Write the tools of your project families in your settings file:
text: $installed\\ZERUDUD.ini
text: The zerudud folder of the Start menu opens it again, and the readme.
checkbox [x]: Open the settings file
button: Finish
press: Finish
notepad: ZERUDUD.ini - Notepad
exit 0" "$(sed -n '/^text: zerudud is installed/,$p' <<<"$seen" | sed '1i page:')"
expect "the user's settings kept" "$edited" "$(cat "$folder/ZERUDUD.ini")"
expect "the programs there" "yes" "$([ -f "$folder/zerudud.exe" ] && echo yes)"
expect "typed: none" "typed: " "$(grep '^typed: ' <<<"$seen")"
expect "no list saved" "" "$(value 'HKCU\Software\zerudud' Extensions)"
for extension in .proj .prj; do
  expect "$extension no longer offers the type" "(no key)" \
    "$(value "$classes\\$extension\\OpenWithProgids" "$progid")"
done
expect "the earlier version removed" "" "$(uninstall_entry "$first")"
expect "the new one there" "$([ -n "$(uninstall_entry "$second")" ] && echo there)" there

# The links are made after the upgrade: Wine 8 removes the earlier version without
# UPGRADINGPRODUCTCODE, so there the removal of an upgrade takes them back as an uninstall does.
echo "== the installed zerudud-associate.cmd links .proj, whose default was another program's"
"$wine" reg add "$classes\\.proj" /ve /d Other.Type /f >/dev/null
status=0
"$wine" cmd /c "$installed\\zerudud-associate.cmd" .proj >/dev/null 2>&1 </dev/null || status=$?
expect "status" 0 "$status"
expect ".proj names the type" "$progid" "$(value "$classes\\.proj")"
expect "the replaced default recorded" Other.Type "$(value 'HKCU\Software\zerudud\Replaced' .proj)"

echo "== uninstall"
msiexec /x "$(winpath "$second")"
expect "status" 0 "$status"
expect "only the user's settings left" "ZERUDUD.ini" "$(files "$folder")"
expect "the user's settings as edited" "$edited" "$(cat "$folder/ZERUDUD.ini")"
expect "no key of ours" "" "$(present "$classes\\$progid" \
  "$classes\\.prj\\OpenWithProgids" 'HKCU\Software\zerudud')"
expect "no value names the type" "" "$(naming)"
expect ".proj's default the other program's again" Other.Type "$(value "$classes\\.proj")"
expect ".prj keeps the other program's type" Other.Type "$(value "$classes\\.prj")"
expect "no Start menu folder" no "$([ -e "$menu" ] && echo yes || echo no)"
expect "no uninstall entry" "" "$(uninstall_entry "$second")"

if [ "$failures" -ne 0 ]; then
  echo "msi_test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "msi_test.sh: all checks passed"
