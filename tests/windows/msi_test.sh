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
#   extensions typed is named on its page, which stays, and nothing is written;
# - the install with /qn: the files in the per-user folder, the keys as written, the explain
#   verb, another program's key of an extension left as it was, none of ours under HKLM, the
#   Start menu shortcuts, the uninstall entry, and the installed programs run by the commands
#   the keys hold, with the sample settings first (when Wine here runs the programs' code: 32-bit
#   needs a kernel that runs it);
# - the same version run again: with /qn and other extensions, and through its maintenance page
#   (Change, with the extensions linked from the last page; Repair): the extensions no longer
#   named taken back, the new ones registered, the user's settings kept;
# - the upgrade through the pages: the list of the install before in the field, emptied there
#   to register none, the user's settings kept, Notepad on them from the last page, the earlier
#   version gone, and the extensions that zerudud-associate.cmd linked still linked, with the
#   programs they replaced, without linking again by hand;
# - the uninstall through the maintenance page: nothing left but the user's settings, no key of
#   ours, the Start menu folder gone, and the other program's defaults that the links replaced
#   back.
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
)
# The extensions' rows are added in each run (extensions.js).
expect "the registry rows" "$(sort <<<"$registry_rows")" "$(table Registry | cut -f 2- | sort)"
expect "the settings: permanent, never overwritten" "144" \
  "$(table Component | awk -F '\t' '$1 == "Settings" { print $4 }')"
# The icon of the uninstall entry is the open program's own, under its name; its Modify opens
# the maintenance page.
expect "the uninstall entry's properties" "ARPPRODUCTICON	$open" \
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
# pages PACKAGE STEP...: goes through PACKAGE's pages (setup_probe.cpp), answering each with its
# STEP; sets `seen` to what the probe says, without the lines of the programs the pages start.
pages() {
  local package=$1
  shift
  seen=$("$wine" "$work/setup_probe.exe" install \
    "msiexec /i $(winpath "$package") /l*v $(winpath "$work/msiexec.log")" "$@" | tr -d '\r' |
    grep -E '^(page:|text: |edit: |checkbox |button: |typed: |press: |notepad: |exit |no |timeout)')
}
# page TITLE: the lines of the page in `seen` that begins with the text TITLE, to its press.
page() { sed -n "/^text: $1\$/,/^press: /p" <<<"$seen"; }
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

# Other programs' types for .proj and .prj, which the package must leave as they are.
"$wine" reg add "$classes\\.proj" /ve /d Other.Type /f >/dev/null
"$wine" reg add "$classes\\.prj" /ve /d Prj.Type /f >/dev/null

echo "== a faulty extension list, typed on the installer's page, is named there"
pages "$first" Next 'type:.proj; prj|Install' OK Cancel
extensions_page='text: Your project files
text: Write the extensions of your project files, separated by ;, for example .proj;.prj. Windows then offers zerudud to open them.'
later='text: You can leave the field empty and link them later: choose "Link project files to zerudud" in the zerudud folder of the Start menu.'
expect "the pages: the slip named over the page of extensions, which stays" "page:
text: Install zerudud
text: zerudud opens each project file in the tool of its family, as your settings file says.
text: It is installed for you alone, into %LOCALAPPDATA%\\Programs\\zerudud ($installed\\). You need no administrator for this.
button: Next
button: Cancel
press: Next
page:
$extensions_page
edit: 
$later
button: Back
button: Install
button: Cancel
typed: .proj; prj
press: Install
page:
text: \"prj\" is not an extension: write a dot and then letters, digits, _ or -, as in .proj, and separate the extensions by ;.
button: OK
press: OK
page:
$extensions_page
edit: .proj; prj
$later
button: Back
button: Install
button: Cancel
press: Cancel
notepad: none
exit 1602" "$seen"
expect "no folder" "no" "$([ -e "$folder" ] && echo yes || echo no)"
expect "no file type" "(no key)" "$(value "$classes\\$progid")"

echo "== install with /qn and EXTENSIONS=\".proj; .prj;.PROJ\""
msiexec /i "$(winpath "$first")" 'EXTENSIONS=.proj; .prj;.PROJ'
expect "status" 0 "$status"
expect "the files" "$(printf '%s\n' LICENSE README.txt ZERUDUD.ini zerudud-associate.cmd \
  zerudud-check.exe zerudud.exe "$open" | sort -u | paste -sd ' ' -)" \
  "$(files "$folder")"
expect "the Windows sample settings" "$(sed 's/\r*$/\r/' "$here/../../packaging/windows/ZERUDUD.ini")" \
  "$(cat "$folder/ZERUDUD.ini")"
expect "the user's readme, as text with CR LF" \
  "$(sed 's/\r*$/\r/' "$here/../../packaging/windows/README.txt")" "$(cat "$folder/README.txt")"
expect "the type name" "zerudud project" "$(value "$classes\\$progid")"
expect "the open command" "\"$installed\\$open\" \"%1\"" \
  "$(value "$classes\\$progid\\shell\\open\\command")"
expect "the icon" "$installed\\$open,0" "$(value "$classes\\$progid\\DefaultIcon")"
expect "the explain verb's text" "Explain with zerudud-check" \
  "$(value "$classes\\$progid\\shell\\explain")"
expect "the explain command" "\"$installed\\zerudud-check.exe\" \"%1\"" \
  "$(value "$classes\\$progid\\shell\\explain\\command")"
# offered EXTENSION...: "yes" or "no" for each EXTENSION: its OpenWithProgids lists the type.
offered() {
  local extension
  for extension in "$@"; do
    case $(value "$classes\\$extension\\OpenWithProgids" "$progid") in
      "(no key)" | "(no value)") echo "$extension no" ;;
      *) echo "$extension yes" ;;
    esac
  done | paste -sd ' ' -
}
expect ".proj and .prj offer the type" ".proj yes .prj yes" "$(offered .proj .prj)"
expect "their defaults the other programs'" "Other.Type Prj.Type" \
  "$(value "$classes\\.proj") $(value "$classes\\.prj")"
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
expect "zerudud readme: Notepad on the readme" \
  "target: C:\\windows\\notepad.exe|arguments: \"$installed\\README.txt\"|folder: $installed\\" \
  "$(shortcut 'zerudud readme')"
expect "Link project files to zerudud: the script, without arguments" \
  "target: $installed\\zerudud-associate.cmd|arguments: |folder: $installed\\" \
  "$(shortcut 'Link project files to zerudud')"

echo "== the uninstall entry"
entry=$(uninstall_entry "$first")
expect "the install location" "$installed\\" "$(value "$entry" InstallLocation)"
expect "Modify offered" "(no value)" "$(value "$entry" NoModify)"
# Windows writes DisplayIcon from ARPPRODUCTICON (see the tables); Wine 8 keeps the icon as the
# product's ProductIcon only, a copy of the open program in the user's installer cache.
icon=$(reg_query 'HKCU\Software\Microsoft\Installer\Products' /s |
  sed -n 's/^    ProductIcon    REG_SZ    //p')
expect "the product's icon: the open program" same \
  "$(cmp -s "$("$wine" winepath -u "$icon" | tr -d '\r')" "$programs/$open" && echo same)"

echo "== the installed programs, by the commands the keys hold"
printf '<cpu>TOLV\r\n' >"$work/blinky.proj"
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
  # The sample settings name no tool, so that the first project says what to add (the Explain
  # report; the launcher's own message), not that a program is not found.
  expect "the first project, with the sample settings: no tool configured" \
    "status -6: no tool is configured for the project's family" \
    "$(run explain | grep '^status ')"
  status=0
  out=$("$wine" "$folder/zerudud.exe" "$project" </dev/null 2>&1) || status=$?
  expect "the launcher says so, and nothing of the settings" \
    "250 TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT" "$status $(tr -d '\r' <<<"$out")"
  cp "$recorder_exe" "$work/recorder.exe"
  printf 'ZUD_OVOD_TOLV = %s edited\r\n' "$(winpath "$work/recorder.exe")" >"$folder/ZERUDUD.ini"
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
  printf 'ZUD_OVOD_TOLV = edited\r\n' >"$folder/ZERUDUD.ini"
fi
edited=$(cat "$folder/ZERUDUD.ini")

echo "== the same version again with /qn and EXTENSIONS=\".a;.prj\""
msiexec /i "$(winpath "$first")" 'EXTENSIONS=.a;.prj'
expect "status" 0 "$status"
expect ".proj, no longer named, taken back; .a added" ".proj no .a yes .prj yes" \
  "$(offered .proj .a .prj)"
expect "the defaults as they were" "Other.Type Prj.Type" \
  "$(value "$classes\\.proj") $(value "$classes\\.prj")"
expect "the new list saved" ".a;.prj" "$(value 'HKCU\Software\zerudud' Extensions)"
expect "the user's settings kept" "$edited" "$(cat "$folder/ZERUDUD.ini")"

echo "== the maintenance page: Change, back to .proj;.prj, linked from the last page"
pages "$first" Change 'type:.proj;.prj|Change' \
  'tick:Open .proj;.prj files with zerudud by double-click|Finish'
expect "the maintenance page" "text: Change, repair or remove zerudud
text: zerudud $version is installed for you.
button: Change
text: Choose the extensions of your project files for which Windows offers zerudud.
button: Repair
text: Put the programs, Start menu entries and keys of zerudud back as installed. Your settings file stays as you wrote it.
button: Remove
text: Remove zerudud, its keys and the links of your project files. Your settings file stays.
button: Cancel
press: Change" "$(page 'Change, repair or remove zerudud')"
expect "the page of extensions, with the list installed and a Change button" "edit: .a;.prj
button: Back
button: Change
button: Cancel
typed: .proj;.prj" "$(page 'Your project files' | grep -E '^(edit|button|typed): ')"
expect "the last page" "text: The extensions are changed
text: Write the tools of your project families in your settings file:
text: $installed\\ZERUDUD.ini
checkbox [ ]: Open the settings file
text: Windows offers zerudud under Open with for .proj;.prj files. To have a double-click open them in zerudud, tick the box below, or choose \"Link project files to zerudud\" in the zerudud folder of the Start menu later.
checkbox [x]: Open .proj;.prj files with zerudud by double-click
button: Finish
press: Finish" "$(page 'The extensions are changed' | tail -n 8)"
expect "exit" "exit 0" "$(tail -n 1 <<<"$seen")"
expect ".a taken back" ".proj yes .a no .prj yes" "$(offered .proj .a .prj)"
expect "both linked: their defaults name the type" "$progid $progid" \
  "$(value "$classes\\.proj") $(value "$classes\\.prj")"
expect "the programs they replaced recorded" "Other.Type Prj.Type" \
  "$(value 'HKCU\Software\zerudud\Replaced' .proj) $(value 'HKCU\Software\zerudud\Replaced' .prj)"

echo "== the maintenance page: Repair"
rm "$folder/zerudud.exe"
pages "$first" Repair Finish
expect "the last page" "text: zerudud is repaired" "$(grep -m 1 '^text: zerudud is' <<<"$seen")"
expect "exit" "exit 0" "$(tail -n 1 <<<"$seen")"
expect "the program put back" yes "$([ -f "$folder/zerudud.exe" ] && echo yes)"
expect "the user's settings kept" "$edited" "$(cat "$folder/ZERUDUD.ini")"

echo "== upgrade to 99.0 through the pages, the field emptied, the settings opened at the end"
pages "$second" Next 'type:|Install' 'tick:Open the settings file|Finish'
expect "the first page says it upgrades" "text: Upgrade zerudud
text: It replaces the version installed now. Your settings file stays as you wrote it, and the project files you linked to zerudud stay linked." \
  "$(page 'Upgrade zerudud' | grep -E '^text: (Upgrade|It replaces)')"
expect "the extensions page starts with the list of the install before" "edit: .proj;.prj" \
  "$(grep '^edit: ' <<<"$seen")"
expect "the last page says so and names the settings file" "text: zerudud is upgraded
text: Write the tools of your project families in your settings file:
text: $installed\\ZERUDUD.ini
checkbox [x]: Open the settings file
text: To have a double-click open your project files in zerudud, choose \"Link project files to zerudud\" in the zerudud folder of the Start menu.
button: Finish
press: Finish
notepad: ZERUDUD.ini - Notepad
exit 0" "$(tail -n 9 <<<"$seen")"
expect "the user's settings kept" "$edited" "$(cat "$folder/ZERUDUD.ini")"
expect "the programs there" "yes" "$([ -f "$folder/zerudud.exe" ] && echo yes)"
expect "no list saved" "" "$(value 'HKCU\Software\zerudud' Extensions)"
expect "the earlier version removed" "" "$(uninstall_entry "$first")"
expect "the new one there" "$([ -n "$(uninstall_entry "$second")" ] && echo there)" there
# The links of zerudud-associate.cmd stay, whatever the removal of the earlier version did
# (Wine 8 removes it without UPGRADINGPRODUCTCODE, so that its RemoveLinks runs).
expect "the links kept: the defaults name the type" "$progid $progid" \
  "$(value "$classes\\.proj") $(value "$classes\\.prj")"
expect "the programs they replaced still recorded" "Other.Type Prj.Type" \
  "$(value 'HKCU\Software\zerudud\Replaced' .proj) $(value 'HKCU\Software\zerudud\Replaced' .prj)"
expect "the open command, of the new version" "\"$installed\\$open\" \"%1\"" \
  "$(value "$classes\\$progid\\shell\\open\\command")"
expect "the explain command" "\"$installed\\zerudud-check.exe\" \"%1\"" \
  "$(value "$classes\\$progid\\shell\\explain\\command")"

echo "== uninstall through the maintenance page"
pages "$second" Remove Finish
expect "the last page" "text: zerudud is removed
text: Your settings file stays: $installed\\ZERUDUD.ini. Delete the folder when you no longer want it.
button: Finish
press: Finish
notepad: none
exit 0" "$(sed -n '/^text: zerudud is removed/,$p' <<<"$seen")"
expect "only the user's settings left" "ZERUDUD.ini" "$(files "$folder")"
expect "the user's settings as edited" "$edited" "$(cat "$folder/ZERUDUD.ini")"
expect "no key of ours" "" "$(present "$classes\\$progid" "$classes\\.proj\\OpenWithProgids" \
  "$classes\\.prj\\OpenWithProgids" 'HKCU\Software\zerudud')"
expect "no value names the type" "" "$(naming)"
expect "the defaults the other programs' again" "Other.Type Prj.Type" \
  "$(value "$classes\\.proj") $(value "$classes\\.prj")"
expect "no Start menu folder" no "$([ -e "$menu" ] && echo yes || echo no)"
expect "no uninstall entry" "" "$(uninstall_entry "$second")"

if [ "$failures" -ne 0 ]; then
  echo "msi_test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "msi_test.sh: all checks passed"
