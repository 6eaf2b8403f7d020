#!/usr/bin/env bash
# zerudud-associate.cmd under Wine's cmd and reg, run as a user would:
#   associate_test.sh ZERUDUDW_EXE ASSOCIATE_CMD
# The zerudud-check.exe beside ZERUDUDW_EXE is taken too. The programs and the script are copied
# into a folder whose name holds a blank, and the script is started from another folder. It must
# write the ProgID with the full path of the zerududw.exe beside it, as its open command and its
# icon, and the Explain verb that runs the zerudud-check.exe beside it; point each extension at
# the ProgID and list the ProgID in the extension's OpenWithProgids; record another program's
# type that an extension named, and say so; refuse a faulty argument list (status 2) and a
# missing program (status 1) before writing anything; ask for the extensions when started
# without arguments; and on /remove take out exactly what it wrote, giving a recorded type back
# where the extension still names the ProgID: other programs' values and subkeys in an
# extension key stay, a default that another program took over stays, and a key of its own
# alone goes. The keys are read back with reg query: Wine 8's ShellExecute does not read the
# classes of HKCU, so opening a file would not show them; the Explain command read back is run.
# Everything happens in a fresh temporary folder with a Wine session of its own, removed after.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 ZERUDUDW_EXE ASSOCIATE_CMD" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
check_exe=$(dirname "$exe")/zerudud-check.exe
associate=$(realpath "$2")
# shellcheck source=tests/windows/wine_lib.sh
. "$here/wine_lib.sh"
wine_begin associate

app="$work/zerudud app"
lonely="$work/no exe"
mkdir -p "$app" "$lonely" "$work/elsewhere"
cp "$exe" "$app/zerududw.exe"
cp "$check_exe" "$app/zerudud-check.exe"
cp "$associate" "$app/zerudud-associate.cmd"
cp "$associate" "$lonely/zerudud-associate.cmd"
cd "$work/elsewhere"

classes='HKCU\Software\Classes'
progid=ZeruDud.Project
# default_value KEY: the key's default value, or "(no key)".
default_value() {
  local out
  out=$(reg_query "$1" /ve) || { echo "(no key)"; return; }
  sed -n 's/^.*REG_SZ    //p' <<<"$out"
}
# has KEY [VALUE]: "yes" when the key (or its value VALUE) is there, else "no".
has() {
  if reg_query "$1" ${2:+/v "$2"} >/dev/null; then echo yes; else echo no; fi
}
# associate FOLDER ARGUMENT...: runs FOLDER's script through cmd /c with the arguments and
# standard input from $work/in; sets status, out and err.
associate() {
  local folder=$1
  shift
  status=0
  "$wine" cmd /c "$(winpath "$folder")\\zerudud-associate.cmd" "$@" <"$work/in" >"$work/out" \
    2>"$work/err" || status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}
: >"$work/in"
# ask ANSWER: runs the app folder's script without arguments, with ANSWER as the line typed.
# (Wine's set /p reads all that a pipe holds at once, so one line is all a run can be given.)
ask() {
  printf '%s\n' "$1" >"$work/in"
  associate "$app"
  : >"$work/in"
}
usage='Usage: zerudud-associate.cmd .ext [.ext ...]  link files ending in each .ext
       zerudud-associate.cmd                  ask for the extensions, then link
       zerudud-associate.cmd /remove          take back all it did'
# not_one EXTENSION: what the script says of an argument that is not an extension.
not_one() { echo "$1 is not an extension: write a dot and then letters, digits, _ or -."; }

echo "== the script as shipped"
# cmd.exe can miss a label in a batch file with bare line feeds.
expect "every line ends in CR LF" "$(wc -l <"$associate")" "$(grep -c $'\r$' "$associate" || true)"

# Keys of other programs, which no run may change: one names another type, one a type whose name
# only begins like the ProgID.
"$wine" reg add "$classes\\.other" /ve /d Other.Type /f >/dev/null
"$wine" reg add "$classes\\.near" /ve /d "$progid.Old" /f >/dev/null

echo "== refusals, before anything is written"
# refused NAME STATUS MESSAGE ARGUMENT...: a run of the script in the app folder with the
# arguments ends with STATUS and MESSAGE on standard error, and writes no key.
refused() {
  local name=$1 want_status=$2 want_err=$3
  shift 3
  associate "$app" "$@"
  expect "$name: status" "$want_status" "$status"
  expect "$name: message" "$want_err" "$err"
  expect "$name: no ProgID" "(no key)" "$(default_value "$classes\\$progid")"
  expect "$name: no .zproj" "(no key)" "$(default_value "$classes\\.zproj")"
}
refused "no dot" 2 "$(not_one zproj)
$usage" zproj
refused "a dot alone" 2 "$(not_one .)
$usage" .
refused "two dots" 2 "$(not_one .zproj.bak)
$usage" .zproj.bak
refused "one bad among good ones" 2 "$(not_one .z+p)
$usage" .zproj '.z+p'
refused "/remove with an extension" 2 "$usage" /remove .zproj
refused "an extension, then /remove" 2 "$(not_one /remove)
$usage" .zproj /remove
# missing PROGRAM: a run in the folder without PROGRAM ends with status 1 and writes nothing.
missing() {
  associate "$lonely" .zproj
  expect "no $1 beside the script: status" 1 "$status"
  expect "no $1 beside the script: message" \
    "There is no $1 beside this script (in $(winpath "$lonely")); nothing was changed." "$err"
  expect "no $1 beside the script: no ProgID" "(no key)" "$(default_value "$classes\\$progid")"
  expect "no $1 beside the script: no .zproj" "(no key)" "$(default_value "$classes\\.zproj")"
}
missing zerududw.exe
cp "$exe" "$lonely/zerududw.exe"
missing zerudud-check.exe

# .shared holds another program's OpenWithProgids entry and a ShellNew subkey; .taken is another
# program's.
"$wine" reg add "$classes\\.shared\\OpenWithProgids" /v Other.Type /t REG_NONE /f >/dev/null
"$wine" reg add "$classes\\.shared\\ShellNew" /v NullFile /d "" /f >/dev/null
"$wine" reg add "$classes\\.taken" /ve /d Other.Type /f >/dev/null
"$wine" reg add "$classes\\.zp2" /ve /d Old.Type /f >/dev/null
# A record left from an earlier link for .zproj, which now names nothing.
replaced='HKCU\Software\zerudud\Replaced'
"$wine" reg add "$replaced" /v .zproj /d Stale.Type /f >/dev/null
# recorded EXTENSION: the type recorded for the extension, or "(none)".
recorded() {
  local out
  out=$(reg_query "$replaced" /v "$1") || { echo "(none)"; return; }
  sed -n 's/^.*REG_SZ    //p' <<<"$out"
}

echo "== .zproj .zp2 .shared .taken, from another folder"
associate "$app" .zproj .zp2 .shared .taken
expect "status" 0 "$status"
expect "nothing on standard error" "" "$err"
expect "what it did" "Project files open with \"$(winpath "$app")\\zerududw.exe\".
Files ending in .zproj now open with zerudud.
Files ending in .zp2 opened with Old.Type; they now open with zerudud.
Files ending in .shared now open with zerudud.
Files ending in .taken opened with Other.Type; they now open with zerudud.
Their menu also offers \"Explain with zerudud-check\", which shows what
zerudud would do with one." \
  "$out"
expect "the command" "\"$(winpath "$app")\\zerududw.exe\" \"%1\"" \
  "$(default_value "$classes\\$progid\\shell\\open\\command")"
expect "the icon" "\"$(winpath "$app")\\zerududw.exe\",0" \
  "$(default_value "$classes\\$progid\\DefaultIcon")"
expect "the Explain verb's menu text" "Explain with zerudud-check" \
  "$(default_value "$classes\\$progid\\shell\\explain")"
explain=$(default_value "$classes\\$progid\\shell\\explain\\command")
expect "the Explain verb's command" "\"$(winpath "$app")\\zerudud-check.exe\" \"%1\"" "$explain"
expect ".zp2's type is recorded" Old.Type "$(recorded .zp2)"
expect ".taken's type is recorded" Other.Type "$(recorded .taken)"
expect ".shared had none: nothing recorded" "(none)" "$(recorded .shared)"
expect ".zproj had none: the stale record is gone" "(none)" "$(recorded .zproj)"
expect "the type name" "zerudud project" "$(default_value "$classes\\$progid")"
for extension in .zproj .zp2 .shared .taken; do
  expect "$extension names the ProgID" "$progid" "$(default_value "$classes\\$extension")"
  expect "$extension lists the ProgID in OpenWithProgids" yes \
    "$(has "$classes\\$extension\\OpenWithProgids" "$progid")"
done
expect ".other unchanged" Other.Type "$(default_value "$classes\\.other")"

echo "== the Explain command, run as Explorer runs it"
# The program between the command's first two quotes, with the project for %1; its settings name
# no tool for MUK projects.
printf 'ZUD_OVOD_TOLV = C:\\tools\\tolv.exe\r\n' >"$app/ZERUDUD.ini"
mkdir -p "$work/projects"
printf '<cpu>MUK\r\n' >"$work/projects/a b.zproj"
program=${explain#\"}
program=${program%%\"*}
status=0
"$wine" "$program" "$(winpath "$work/projects/a b.zproj")" </dev/null >"$work/out" 2>&1 || status=$?
report=$(tr -d '\r' <"$work/out")
expect "its status: no tool for MUK (-6)" 250 "$status"
expect "its report reads the settings beside it" \
  "Settings file: $(winpath "$app")\\ZERUDUD.ini" "$(head -n 1 <<<"$report")"
expect "its report names the project" \
  "Project: \"$(winpath "$work/projects/a b.zproj")\"" "$(grep '^Project: ' <<<"$report")"

echo "== /remove"
# Another program takes .zp2 over after the association.
"$wine" reg add "$classes\\.zp2" /ve /d Another.Type /f >/dev/null
associate "$app" /remove
expect "status" 0 "$status"
expect "nothing on standard error" "" "$err"
expect "what it did" "Files ending in .shared no longer open with zerudud.
Files ending in .taken open with Other.Type again.
Files ending in .zp2 no longer list zerudud under Open with.
Files ending in .zproj no longer open with zerudud.
Removed the file type ZeruDud.Project, with its Open and Explain commands." "$out"
expect "ProgID gone" no "$(has "$classes\\$progid")"
expect ".zproj, ours alone: gone" no "$(has "$classes\\.zproj")"
expect ".zp2: the other program's default stays" Another.Type "$(default_value "$classes\\.zp2")"
expect ".zp2: our OpenWithProgids value gone" no "$(has "$classes\\.zp2\\OpenWithProgids" "$progid")"
expect ".shared: our default gone" "(value not set)" "$(default_value "$classes\\.shared")"
expect ".shared: our OpenWithProgids value gone" no \
  "$(has "$classes\\.shared\\OpenWithProgids" "$progid")"
expect ".shared: the other program's OpenWithProgids value stays" yes \
  "$(has "$classes\\.shared\\OpenWithProgids" Other.Type)"
expect ".shared: ShellNew stays" yes "$(has "$classes\\.shared\\ShellNew" NullFile)"
expect ".taken: the recorded type is back" Other.Type "$(default_value "$classes\\.taken")"
expect ".taken: OpenWithProgids, ours alone: gone" no "$(has "$classes\\.taken\\OpenWithProgids")"
expect ".other unchanged" Other.Type "$(default_value "$classes\\.other")"
expect ".near unchanged" "$progid.Old" "$(default_value "$classes\\.near")"
expect "the record gone, and with it HKCU\\Software\\zerudud" no "$(has 'HKCU\Software\zerudud')"
associate "$app" /remove
expect "a second /remove: nothing to do" "0 /Nothing to remove: no project files are linked to zerudud." \
  "$status $err/$out"

echo "== started without arguments: it asks"
question='Extensions (Enter alone links none): '
closing=$'\nPress a key to close.'
nothing_linked='Nothing was linked. To link project files later, choose "Link project
files to zerudud" in the Start menu, or run: zerudud-associate.cmd .proj'
# Enter alone in a console ends the line with CR LF, after which Wine's set /p leaves the answer
# defined and empty; blanks, tabs and ; alone are no answer either.
for answer in $'\r' $' \t;\r'; do
  name="the answer $(printf '%q' "$answer")"
  ask "$answer"
  expect "$name: status" 0 "$status"
  expect "$name: no answer, and it says how to link later" "$question$nothing_linked
$closing" "$(sed -n "/^$question/,\$p" <<<"$out")"
  expect "$name: no ProgID" no "$(has "$classes\\$progid")"
done
associate "$app" /?
expect "/?: status" 0 "$status"
expect "its lines and those of the question fit an 80-column console" "" \
  "$(awk 'length > 79' <<<"$out"$'\n'"$nothing_linked")"
ask "proj"
expect "a bad answer: it asks again, then there is no answer" "$question$(not_one proj)

$question$nothing_linked
$closing" "$(sed -n "/^$question/,\$p" <<<"$out")"
expect "a bad answer: no ProgID" no "$(has "$classes\\$progid")"
ask $'.pa  .pb\t.pc;.pd; .pe\r'
expect "blanks, a tab and ; between: status" 0 "$status"
for extension in .pa .pb .pc .pd .pe; do
  expect "$extension names the ProgID" "$progid" "$(default_value "$classes\\$extension")"
done
expect "the Explain verb's command" "$explain" \
  "$(default_value "$classes\\$progid\\shell\\explain\\command")"
expect "it ends by asking for a key" "$closing" "$(tail -n 2 <<<"$out")"
associate "$app" .pa
expect "an extension linked before: it says so" "Files ending in .pa already open with zerudud." \
  "$(grep '^Files ending in' <<<"$out")"
associate "$app" /remove
expect "/remove after it: status" 0 "$status"
for key in "$progid" .pa .pb .pc .pd .pe; do
  expect "/remove after it: $key gone" no "$(has "$classes\\$key")"
done

echo "== from a folder whose name holds & and %, started there"
odd="$work/R&D tools (50%)"
mkdir -p "$odd"
cp "$app"/* "$odd/"
status=0
(cd "$odd" && "$wine" cmd /c zerudud-associate.cmd .zodd </dev/null >"$work/out" 2>"$work/err") ||
  status=$?
expect "status" 0 "$status"
expect "nothing on standard error" "" "$(tr -d '\r' <"$work/err")"
command=$(default_value "$classes\\$progid\\shell\\open\\command")
program=${command#\"}
program=${program%%\"*}
expect "the open command names the zerududw.exe in that folder" yes \
  "$([ "$("$wine" winepath -u "$program" | tr -d '\r')" -ef "$odd/zerududw.exe" ] && echo yes)"
expect ".zodd names the ProgID" "$progid" "$(default_value "$classes\\.zodd")"
associate "$app" /remove
expect "/remove: status" 0 "$status"
expect "/remove: .zodd gone" no "$(has "$classes\\.zodd")"

if [ "$failures" -ne 0 ]; then
  echo "associate_test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "associate_test.sh: all checks passed"
