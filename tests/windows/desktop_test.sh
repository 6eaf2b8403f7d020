#!/usr/bin/env bash
# The Windows programs as a desktop user meets them, under Wine with a display (Xvfb when there
# is none):
#   desktop_test.sh ZERUDUDW_EXE ZERUDUD_CHECK_EXE RECORDER_EXE
# - zerududw.exe, started as Explorer starts it (box_probe.cpp): a launch that starts the tool
#   shows no window; every other outcome shows one message box, titled "zerudud", with the
#   error icon (the warning icon for -6): first the sentence that says why and what to change,
#   then the launcher's messages in their order, last where to read the whole story; OK ends it
#   with the launcher's status.
# - zerudud-check.exe (console_probe.cpp): in a console of its own it grows the console to show
#   its whole report, ends with the status, the settings file and "Press a key to close.", and
#   waits for one key; in its caller's console it does not wait. Its Double-click part names,
#   for registry states written with reg add, the program a double-click starts, the key that
#   decided it and the step that mends it.
# RECORDER_EXE is the end-to-end tests' recorder (build/mingw-x86_64/tests/e2e/recorder.exe).
# Everything happens in a fresh temporary folder with a Wine session of its own, removed after.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 ZERUDUDW_EXE ZERUDUD_CHECK_EXE RECORDER_EXE" >&2
  exit 2
fi
# Wine shows no window, a message box included, without an X display.
if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "$0: needs an X display or xvfb-run (Debian packages xvfb and xauth)" >&2
    exit 2
  fi
  exec xvfb-run -a "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
desktop_exe=$(realpath "$1")
check_exe=$(realpath "$2")
recorder_exe=$(realpath "$3")
# shellcheck source=tests/windows/wine_lib.sh
. "$here/wine_lib.sh"
cxx=x86_64-w64-mingw32-g++-posix
# Wine's desktop process owns the windows of a session: message boxes and new consoles need it.
export ZERUDUD_WINE_DESKTOP=yes
wine_begin desktop

app=$work/app
# deep: a project whose command line is too long for Windows.
deep=$work/long/$(printf 'd%.0s' $(seq 240))/$(printf 'e%.0s' $(seq 240))
mkdir -p "$app" "$work/lonely" "$work/noisy" "$work/slip" "$work/overlong" "$deep" "$work/blank" \
  "$work/shortcut"
for folder in "$app" "$work/lonely" "$work/noisy" "$work/slip" "$work/overlong" "$work/long" \
  "$work/blank" "$work/shortcut"; do
  cp "$desktop_exe" "$folder/zerududw.exe"
done
cp "$check_exe" "$app/zerudud-check.exe"
cp "$check_exe" "$work/noisy/zerudud-check.exe"
cp "$recorder_exe" "$app/recorder.exe"
for probe in box_probe console_probe; do
  "$cxx" -O2 -s -static -municode -o "$work/$probe.exe" "$here/$probe.cpp" -lgdi32
done
export ZERUDUD_E2E_RECORD
ZERUDUD_E2E_RECORD=$(winpath "$work/record")
printf 'ZUD_OVOD_TOLV = %s\r\nZUD_OVOD_MUK = %s\r\n\r\n' "$(winpath "$app/recorder.exe")" \
  "$(winpath "$app/no-such-tool.exe")" >"$app/ZERUDUD.ini"
# Twenty blank lines, each a bad line: more messages than a box holds.
for _ in $(seq 20); do printf '\r\n'; done >"$work/noisy/ZERUDUD.ini"
# The slips a user makes in the line of a family: blanks missing around '=', a line too long.
printf '# tools\r\nZUD_OVOD_TOLV=C:\\tools\\tolv.exe\r\n' >"$work/slip/ZERUDUD.ini"
long_command=C:\\$(printf 'x%.0s' $(seq 250))
printf 'ZUD_OVOD_TOLV = %s\r\n' "$long_command" >"$work/overlong/ZERUDUD.ini"
# A tool command whose program path holds a blank and is not in quotes, and one that names a
# shortcut, which is no program.
printf 'ZUD_OVOD_PEXO = C:\\Program Files\\Pexo\\pexo.exe --open\r\n' >"$work/blank/ZERUDUD.ini"
# The shortcut as Windows writes one, cut to what names its target: the header (flags: a
# LinkInfo), then the LinkInfo with a volume and the local path C:\Tools\pexo.exe.
{
  printf 'L\0\0\0\001\024\002\0\0\0\0\0\300\0\0\0\0\0\0F\002\0\0\0'
  head -c 52 /dev/zero
  printf '\100\0\0\0\034\0\0\0\001\0\0\0\034\0\0\0\055\0\0\0\0\0\0\0\077\0\0\0'
  printf '\021\0\0\0\003\0\0\0\0\0\0\0\020\0\0\0\0'
  printf 'C:\\Tools\\pexo.exe\0\0\0\0\0\0'
} >"$work/shortcut/Pexo.lnk"
printf 'ZUD_OVOD_PEXO = %s\r\n' "$(winpath "$work/shortcut/Pexo.lnk")" >"$work/shortcut/ZERUDUD.ini"
tool_command=C:\\$(printf 't%.0s' $(seq 200)).exe
printf 'ZUD_OVOD_TOLV = %s\r\n' "$tool_command" >"$work/long/ZERUDUD.ini"
printf '<cpu>TOLV\r\n' >"$deep/tolv.prj"
printf '<cpu>TOLV\r\n' >"$app/tolv.prj"
printf '<cpu>MUK\r\n' >"$app/muk.prj"
printf '<cpu>PEXO\r\n' >"$app/pexo.prj"
printf 'none\r\n' >"$app/none.prj"
cd "$app"

w() { winpath "$1"; }
ini=$(w "$app/ZERUDUD.ini")

echo "== zerududw.exe, started as Explorer starts it"
# box NAME COMMAND_LINE WANT: what box_probe saw.
box() {
  expect "$1" "$3" "$("$wine" "$work/box_probe.exe" "$2" | tr -d '\r')"
}
box "the tool starts, no window" "$(w "$app/zerududw.exe") $(w "$app/tolv.prj")" \
  "box: none
exit 0x00000000"
for _ in $(seq 100); do [ -f "$work/record" ] && break; sleep 0.1; done
expect "the tool was started" yes "$([ -f "$work/record" ] && echo yes || echo no)"
bad_line='bad line (#3) in INI File'
explain='For the whole story, right-click the project and choose "Explain with zerudud-check"'
box "-1: no project" "$(w "$app/zerududw.exe")" "box: yes
title: zerudud
icon: error
text:
No project file was given: open a project file with zerudud, or drop one on it

No file specified...
exit 0xFFFFFFFF"
box "-2: the project does not open" "$(w "$app/zerududw.exe") $(w "$app/gone.prj")" "box: yes
title: zerudud
icon: error
text:
The project file gone.prj cannot be opened: check that it still exists and that you may read it

Error opening file ''$(w "$app/gone.prj")''

$explain
exit 0xFFFFFFFE"
box "-5: no settings, where zerudud looked said once" \
  "$(w "$work/lonely/zerududw.exe") $(w "$app/tolv.prj")" "box: yes
title: zerudud
icon: error
text:
No settings file was found: zerudud looked for $(w "$work/lonely/ZERUDUD.ini"); create it there, \
with a line for each of your tools

INI File ZERUDUD.ini Not Found!
Can't Read INI File.
PROBLEM READING .INI FILE, 'ZERUDUD.ini'.

$explain
exit 0xFFFFFFFB"
box "1: no family tag" "$(w "$app/zerududw.exe") $(w "$app/none.prj")" "box: yes
title: zerudud
icon: error
text:
The project none.prj names no tool: zerudud looks in its text for <cpu>TOLV, <cpu>MUK or \
<cpu>PEXO, written exactly so, and found none; add the one for its tool

$bad_line

$explain
exit 0x00000001"
# Why the start failed is in the system's own words (FormatMessage's, here Wine's).
box "-3: the tool does not start" "$(w "$app/zerududw.exe") $(w "$app/muk.prj")" "box: yes
title: zerudud
icon: error
text:
The MUK tool for muk.prj did not start: $(w "$app/no-such-tool.exe"): File not found; the \
command line was $(w "$app/no-such-tool.exe") \"$(w "$app/muk.prj")\"

$bad_line

$explain
exit 0xFFFFFFFD"
# A start that fails for a slip in its command: the line that sets it, and what to write there.
box "-3: a program path with a blank, not in quotes: the line and how to write it" \
  "$(w "$work/blank/zerududw.exe") $(w "$app/pexo.prj")" "box: yes
title: zerudud
icon: error
text:
The PEXO tool for pexo.prj did not start: C:\\Program: File not found. Line 1 of \
$(w "$work/blank/ZERUDUD.ini") (ZUD_OVOD_PEXO): the program's path holds a blank and is not in \
double quotes, so the system takes its first word for the program; write: \
ZUD_OVOD_PEXO = \"C:\\Program Files\\Pexo\\pexo.exe\" --open

$explain
exit 0xFFFFFFFD"
shortcut=$(w "$work/shortcut/Pexo.lnk")
box "-3: a shortcut for a program: what it is" \
  "$(w "$work/shortcut/zerududw.exe") $(w "$app/pexo.prj")" "box: yes
title: zerudud
icon: error
text:
The PEXO tool for pexo.prj did not start: $shortcut: Bad EXE format for $shortcut. Line 1 of \
$(w "$work/shortcut/ZERUDUD.ini") (ZUD_OVOD_PEXO): \"$shortcut\" is a shortcut, not a program; \
write the path of the program it leads to, \"C:\\Tools\\pexo.exe\"

$explain
exit 0xFFFFFFFD"
deep_project=$(w "$deep/tolv.prj")
box "-3: the command line is too long" "$(w "$work/long/zerududw.exe") $deep_project" "box: yes
title: zerudud
icon: error
text:
The command line for tolv.prj is too long: $((${#tool_command} + 3 + ${#deep_project})) \
characters, at most 511; move the project to a shorter folder, or shorten the tool's path

Command line too long ($((${#tool_command} + 3 + ${#deep_project})) characters), tool not started

$explain
exit 0xFFFFFFFD"
box "-6: no tool, the warning icon, OK for the key" \
  "$(w "$app/zerududw.exe") $(w "$app/pexo.prj")" "box: yes
title: zerudud
icon: warning
text:
No tool is set for PEXO projects such as pexo.prj: add a line \"ZUD_OVOD_PEXO = \" followed by \
the tool's command to $ini

$bad_line
TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT

$explain
exit 0xFFFFFFFA"
box "-6: the family's line passed over, its number and the fix" \
  "$(w "$work/slip/zerududw.exe") $(w "$app/tolv.prj")" "box: yes
title: zerudud
icon: warning
text:
Line 2 of $(w "$work/slip/ZERUDUD.ini") was passed over: write a blank on each side of '=', as \
in ZUD_OVOD_TOLV = C:\\tools\\tolv.exe

TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT

$explain
exit 0xFFFFFFFA"
box "-6: the family's line too long, its length and the limit" \
  "$(w "$work/overlong/zerududw.exe") $(w "$app/tolv.prj")" "box: yes
title: zerudud
icon: warning
text:
Line 1 of $(w "$work/overlong/ZERUDUD.ini") was passed over as too long: it has 270 characters, \
and a line may have 255 with its line end; shorten the tool's path, or move the tool to a shorter \
folder

Line too long (#1) in INI File
TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT

$explain
exit 0xFFFFFFFA"
box "more messages than the box holds: the first and the last" \
  "$(w "$work/noisy/zerududw.exe") $(w "$app/pexo.prj")" "box: yes
title: zerudud
icon: warning
text:
No tool is set for PEXO projects such as pexo.prj: add a line \"ZUD_OVOD_PEXO = \" followed by \
the tool's command to $(w "$work/noisy/ZERUDUD.ini")

$(for n in $(seq 8); do echo "bad line (#$n) in INI File"; done)
(9 more lines)
$(for n in 18 19 20; do echo "bad line (#$n) in INI File"; done)
TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT

$explain
exit 0xFFFFFFFA"

echo "== zerudud-check.exe: a console of its own waits for a key, the caller's does not"
check_line="$(w "$app/zerudud-check.exe") $(w "$app/none.prj")"
# A report longer than a new console's 25 lines: the console grows so that it can be read from
# its start, and it ends with the status, the settings file, and the closing line.
expect "its own console, as a double-click: grown, and the report's ending" "waiting: yes
first: Settings file: $(w "$work/noisy/ZERUDUD.ini")
last: status -6: no tool is configured for the project's family
last: settings file: $(w "$work/noisy/ZERUDUD.ini")
last: Press a key to close.
window: fits
exit 0xFFFFFFFA" "$("$wine" "$work/console_probe.exe" own \
  "$(w "$work/noisy/zerudud-check.exe") $(w "$app/pexo.prj")" | tr -d '\r')"
expect "the caller's console" "waiting: no
exit 0x00000001" "$("$wine" "$work/console_probe.exe" shared "$check_line" | tr -d '\r')"

echo "== zerudud-check.exe: the Windows usage"
usage=$'usage: zerudud-check [--wait] [--settings FILE] [--] PROJECT\n       zerudud-check [--wait] [--settings FILE]\n       zerudud-check --help | /? | --version'
expect "/? prints the usage" "$usage" \
  "$("$wine" "$app/zerudud-check.exe" '/?' </dev/null | tr -d '\r' | head -n 3)"
status=0
"$wine" "$app/zerudud-check.exe" --open "$(w "$app/tolv.prj")" </dev/null >/dev/null \
  2>"$work/err" || status=$?
expect "no --open on Windows" "64 zerudud-check: --open is for the Linux desktop; on Windows \
zerududw.exe opens projects" "$status $(tr -d '\r' <"$work/err" | head -n 1)"

echo "== zerudud-check.exe: the Double-click part, from the registry states reg add writes"
# Each extension has a state of its own. zerudud's type opens the app folder's zerududw.exe; the
# noisy folder's zerudud-check.exe is another copy. Other.App opens a program that is there,
# Gone.App one that is not; .zhk's type is the machine's (HKLM), .zuc has the user's choice.
classes='HKCU\Software\Classes'
fileexts='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts'
notepad='C:\windows\notepad.exe'
gone='C:\gone\gone.exe'
desktop_command="\"$(w "$app/zerududw.exe")\" \"%1\""
for key_value in "$classes\\ZeruDud.Project\\shell\\open\\command=$desktop_command" \
  "$classes\\Other.App\\shell\\open\\command=\"$notepad\" \"%1\"" \
  "$classes\\Gone.App\\shell\\open\\command=\"$gone\" \"%1\"" \
  "$classes\\.zdc=ZeruDud.Project" "$classes\\.zuc=ZeruDud.Project" \
  "HKLM\\Software\\Classes\\.zhk=Other.App" "$classes\\.zgo=Gone.App"; do
  "$wine" reg add "${key_value%%=*}" /ve /d "${key_value#*=}" /f >/dev/null
done
"$wine" reg add "$fileexts\\.zuc\\UserChoice" /v ProgId /d Other.App /f >/dev/null
for extension in .zdc .zow; do
  "$wine" reg add "$classes\\$extension\\OpenWithProgids" /v ZeruDud.Project /t REG_NONE /f \
    >/dev/null
done
# A default value that is no text: a number.
"$wine" reg add "$classes\\.znt" /ve /t REG_DWORD /d 1 /f >/dev/null
for extension in zdc zuc zhk zgo zow znt; do
  printf '<cpu>TOLV\r\n' >"$app/p.$extension"
done
no_choice='  your choice (Settings, or Open with > Always): none'
type_of() { echo "  the extension's program type: \"$1\", in $2"; }
listed='  ZeruDud.Project is listed under the extension'"'"'s OpenWithProgids'
unlisted='  ZeruDud.Project is not listed under the extension'"'"'s OpenWithProgids'
desktop_open="  its open command: $desktop_command, in \
$classes\\ZeruDud.Project\\shell\\open\\command"
# linked EXTENSION: the step for an extension that zerudud is not linked to.
linked() {
  echo "  help: run \"zerudud-associate.cmd .$1\" beside zerudud.exe: it makes zerudud open .$1 \
files for you"
}
# double_click NAME CHECK_EXE EXTENSION WANT: the Double-click part of CHECK_EXE's report on
# p.EXTENSION of the app folder.
double_click() {
  local report
  report=$("$wine" "$2" "$(w "$app/p.$3")" </dev/null 2>&1 | tr -d '\r' || true)
  expect "$1" "Double-click
$4" "$(sed -n '/^Double-click$/,/^$/p' <<<"$report" | sed '$d')"
}
double_click "zerudud's type, this copy" "$app/zerudud-check.exe" zdc "$no_choice
$(type_of ZeruDud.Project "$classes\\.zdc")
$listed
$desktop_open
  a double-click opens this project with zerudud (this copy)"
double_click "zerudud's type, another copy" "$work/noisy/zerudud-check.exe" zdc "$no_choice
$(type_of ZeruDud.Project "$classes\\.zdc")
$listed
$desktop_open
  a double-click opens this project with zerudud, but another copy: $(w "$app/zerududw.exe")
  help: run \"zerudud-associate.cmd .zdc\" beside this copy's zerudud.exe"
double_click "the user's choice wins over zerudud's type" "$app/zerudud-check.exe" zuc \
  "  your choice (Settings, or Open with > Always): \"Other.App\", in $fileexts\\.zuc\\UserChoice
$unlisted
  its open command: \"$notepad\" \"%1\", in $classes\\Other.App\\shell\\open\\command
  a double-click opens this project with Other.App ($notepad), chosen in Settings
  help: right-click the project, Open with > Choose another app > zerudud, Always (zerudud may \
not change your choice)"
double_click "the machine's type, a program that is there" "$app/zerudud-check.exe" zhk \
  "$no_choice
$(type_of Other.App 'HKLM\Software\Classes\.zhk')
$unlisted
  its open command: \"$notepad\" \"%1\", in $classes\\Other.App\\shell\\open\\command
  a double-click opens this project with Other.App ($notepad)
  help: run \"zerudud-associate.cmd .zhk\" beside this copy's zerudud.exe"
double_click "a type whose program is gone" "$app/zerudud-check.exe" zgo "$no_choice
$(type_of Gone.App "$classes\\.zgo")
$unlisted
  its open command: \"$gone\" \"%1\", in $classes\\Gone.App\\shell\\open\\command
  a double-click opens this project with nothing: \"$gone\" is not there
$(linked zgo)"
double_click "zerudud's type only under OpenWithProgids" "$app/zerudud-check.exe" zow "$no_choice
  the extension's program type: none
$listed
  a double-click opens this project with nothing: the extension has no program
$(linked zow)"
double_click "a default value that is no text" "$app/zerudud-check.exe" znt "$no_choice
  could not be read: the default value of $classes\\.znt (not text)
  the extension's program type: none
$unlisted
  a double-click opens this project with nothing: the extension has no program
$(linked znt)"

if [ "$failures" -ne 0 ]; then
  echo "desktop_test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "desktop_test.sh: all checks passed"
