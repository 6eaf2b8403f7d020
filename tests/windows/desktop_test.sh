#!/usr/bin/env bash
# The Windows programs as a desktop user meets them, under Wine with a display (Xvfb when there
# is none):
#   desktop_test.sh ZERUDUDW_EXE ZERUDUD_CHECK_EXE RECORDER_EXE
# - zerududw.exe, started as Explorer starts it (box_probe.cpp): a launch that starts the tool
#   shows no window; every other outcome shows one message box, titled "zerudud", with the
#   error icon (the warning icon for -6), the launcher's messages in their order and the sentence
#   that says why; OK ends it with the launcher's status.
# - zerudud-check.exe (console_probe.cpp): in a console of its own it ends with "Press a key to
#   close." and waits for one key; in its caller's console it does not wait.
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
mkdir -p "$app" "$work/lonely" "$work/noisy"
cp "$desktop_exe" "$app/zerududw.exe"
cp "$desktop_exe" "$work/lonely/zerududw.exe"
cp "$desktop_exe" "$work/noisy/zerududw.exe"
cp "$check_exe" "$app/zerudud-check.exe"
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
box "-1: no project" "$(w "$app/zerududw.exe")" "box: yes
title: zerudud
icon: error
text:
No file specified...

no project file given: open a project file with zerudud, or drop one on it
exit 0xFFFFFFFF"
box "-2: the project does not open" "$(w "$app/zerududw.exe") $(w "$app/gone.prj")" "box: yes
title: zerudud
icon: error
text:
Error opening file ''$(w "$app/gone.prj")''

cannot open gone.prj
exit 0xFFFFFFFE"
box "-5: no settings" "$(w "$work/lonely/zerududw.exe") $(w "$app/tolv.prj")" "box: yes
title: zerudud
icon: error
text:
INI File ZERUDUD.ini Not Found!
Can't Read INI File.
PROBLEM READING .INI FILE, 'ZERUDUD.ini'.

no settings file: looked for $(w "$work/lonely/ZERUDUD.ini")
exit 0xFFFFFFFB"
box "1: no family tag" "$(w "$app/zerududw.exe") $(w "$app/none.prj")" "box: yes
title: zerudud
icon: error
text:
$bad_line

no family tag in none.prj: looked for <cpu>TOLV, <cpu>MUK and <cpu>PEXO
exit 0x00000001"
# Why the start failed is in the system's own words (FormatMessage's, here Wine's).
box "-3: the tool does not start" "$(w "$app/zerududw.exe") $(w "$app/muk.prj")" "box: yes
title: zerudud
icon: error
text:
$bad_line

the MUK tool for muk.prj did not start: $(w "$app/no-such-tool.exe"): File not found
exit 0xFFFFFFFD"
box "-6: no tool, the warning icon, OK for the key" \
  "$(w "$app/zerududw.exe") $(w "$app/pexo.prj")" "box: yes
title: zerudud
icon: warning
text:
$bad_line
TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT

no tool configured for PEXO projects such as pexo.prj in $ini
exit 0xFFFFFFFA"
box "more messages than the box holds: the first and the last" \
  "$(w "$work/noisy/zerududw.exe") $(w "$app/pexo.prj")" "box: yes
title: zerudud
icon: warning
text:
$(for n in $(seq 8); do echo "bad line (#$n) in INI File"; done)
(9 more lines)
$(for n in 18 19 20; do echo "bad line (#$n) in INI File"; done)
TOOL NOT IDENTIFIED, CAN'T LAUNCH PROJECT

no tool configured for PEXO projects such as pexo.prj in $(w "$work/noisy/ZERUDUD.ini")
exit 0xFFFFFFFA"

echo "== zerudud-check.exe: a console of its own waits for a key, the caller's does not"
check_line="$(w "$app/zerudud-check.exe") $(w "$app/none.prj")"
expect "its own console, as a double-click" "waiting: yes
screen: Press a key to close.
exit 0x00000001" "$("$wine" "$work/console_probe.exe" own "$check_line" | tr -d '\r')"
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

if [ "$failures" -ne 0 ]; then
  echo "desktop_test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "desktop_test.sh: all checks passed"
