#!/usr/bin/env bash
# zerudud-associate.cmd under Wine's cmd and reg, run as a user would:
#   associate_test.sh ZERUDUDW_EXE ASSOCIATE_CMD
# Both files are copied into a folder whose name holds a blank, and the script is started from
# another folder. It must write the ProgID with the full path of the zerududw.exe beside it, as
# its open command and its icon, point each extension at the ProgID and list the ProgID in the
# extension's OpenWithProgids, and say when another program's default was replaced; refuse a
# faulty argument list (status 2) and a missing zerududw.exe (status 1) before writing anything;
# and on /remove take out exactly what it wrote: other programs' values and subkeys in an
# extension key stay, a default that another program took over stays, and a key of its own
# alone goes. The keys are read back with reg query: Wine 8's ShellExecute does not read the classes
# of HKCU, so opening a file would not show them.
# Everything happens in a fresh temporary folder with a Wine session of its own, removed after.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 ZERUDUDW_EXE ASSOCIATE_CMD" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
associate=$(realpath "$2")
# shellcheck source=tests/windows/wine_lib.sh
. "$here/wine_lib.sh"
wine_begin associate

app="$work/zerudud app"
lonely="$work/no exe"
mkdir -p "$app" "$lonely" "$work/elsewhere"
cp "$exe" "$app/zerududw.exe"
cp "$associate" "$app/zerudud-associate.cmd"
cp "$associate" "$lonely/zerudud-associate.cmd"
cd "$work/elsewhere"

classes='HKCU\Software\Classes'
progid=ZeruDud.Project
# default_value KEY: the key's default value, or "(no key)".
default_value() {
  local out
  out=$("$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r') || { echo "(no key)"; return; }
  sed -n 's/^.*REG_SZ    //p' <<<"$out"
}
# has KEY [VALUE]: "yes" when the key (or its value VALUE) is there, else "no".
has() {
  if "$wine" reg query "$1" ${2:+/v "$2"} >/dev/null 2>&1; then echo yes; else echo no; fi
}
# associate FOLDER ARGUMENT...: runs FOLDER's script through cmd /c with the arguments; sets
# status, out and err.
associate() {
  local folder=$1
  shift
  status=0
  "$wine" cmd /c "$(winpath "$folder")\\zerudud-associate.cmd" "$@" >"$work/out" 2>"$work/err" ||
    status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}
usage='usage: zerudud-associate.cmd .ext [.ext ...]  |  zerudud-associate.cmd /remove'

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
refused "no arguments" 2 "$usage"
refused "no dot" 2 "$usage" zproj
refused "a dot alone" 2 "$usage" .
refused "two dots" 2 "$usage" .zproj.bak
refused "one bad among good ones" 2 "$usage" .zproj '.z+p'
refused "/remove with an extension" 2 "$usage" /remove .zproj
refused "an extension, then /remove" 2 "$usage" .zproj /remove
associate "$lonely" .zproj
expect "no zerududw.exe beside the script: status" 1 "$status"
expect "no zerududw.exe beside the script: message" \
  "zerudud-associate: there is no zerududw.exe beside this script" "$err"
expect "no zerududw.exe beside the script: no ProgID" "(no key)" \
  "$(default_value "$classes\\$progid")"

# .shared holds another program's OpenWithProgids entry and a ShellNew subkey; .taken is another
# program's.
"$wine" reg add "$classes\\.shared\\OpenWithProgids" /v Other.Type /t REG_NONE /f >/dev/null
"$wine" reg add "$classes\\.shared\\ShellNew" /v NullFile /d "" /f >/dev/null
"$wine" reg add "$classes\\.taken" /ve /d Other.Type /f >/dev/null

echo "== .zproj .zp2 .shared .taken, from another folder"
associate "$app" .zproj .zp2 .shared .taken
expect "status" 0 "$status"
expect "nothing on standard error" "" "$err"
expect "says whose default it replaced" \
  ".taken opened with Other.Type before; it now opens with zerudud" \
  "$(grep -F .taken <<<"$out" | head -n 1)"
expect "the command" "\"$(winpath "$app")\\zerududw.exe\" \"%1\"" \
  "$(default_value "$classes\\$progid\\shell\\open\\command")"
expect "the icon" "\"$(winpath "$app")\\zerududw.exe\",0" \
  "$(default_value "$classes\\$progid\\DefaultIcon")"
expect "the type name" "zerudud project" "$(default_value "$classes\\$progid")"
for extension in .zproj .zp2 .shared .taken; do
  expect "$extension names the ProgID" "$progid" "$(default_value "$classes\\$extension")"
  expect "$extension lists the ProgID in OpenWithProgids" yes \
    "$(has "$classes\\$extension\\OpenWithProgids" "$progid")"
done
expect ".other unchanged" Other.Type "$(default_value "$classes\\.other")"

echo "== /remove"
# Another program takes .zp2 over after the association.
"$wine" reg add "$classes\\.zp2" /ve /d Another.Type /f >/dev/null
associate "$app" /remove
expect "status" 0 "$status"
expect "nothing on standard error" "" "$err"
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
# Its earlier default was replaced, not kept, so nothing is left in it.
expect ".taken: our default gone, and with it the key" no "$(has "$classes\\.taken")"
expect ".other unchanged" Other.Type "$(default_value "$classes\\.other")"
expect ".near unchanged" "$progid.Old" "$(default_value "$classes\\.near")"
associate "$app" /remove
expect "a second /remove: nothing to do" "0 " "$status $err"

if [ "$failures" -ne 0 ]; then
  echo "associate_test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "associate_test.sh: all checks passed"
