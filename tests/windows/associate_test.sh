#!/usr/bin/env bash
# zerudud-associate.cmd under Wine's cmd and reg, run as a user would:
#   associate_test.sh ZERUDUD_EXE ASSOCIATE_CMD
# Both files are copied into a folder whose name holds a blank, and the script is started from
# another folder. It must write the ProgID with the full path of the zerudud.exe beside it and
# point each extension at the ProgID; refuse a faulty argument list (status 2) and a missing
# zerudud.exe (status 1) before writing anything; and on /remove delete its own keys and no
# others. The keys are read back with reg query: Wine 8's ShellExecute does not read the classes
# of HKCU, so opening a file would not show them.
# Everything happens in a fresh temporary folder with a Wine session of its own, removed after.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 ZERUDUD_EXE ASSOCIATE_CMD" >&2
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
cp "$exe" "$app/zerudud.exe"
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
expect "no zerudud.exe beside the script: status" 1 "$status"
expect "no zerudud.exe beside the script: message" \
  "zerudud-associate: there is no zerudud.exe beside this script" "$err"
expect "no zerudud.exe beside the script: no ProgID" "(no key)" \
  "$(default_value "$classes\\$progid")"

echo "== .zproj .zp2, from another folder"
associate "$app" .zproj .zp2
expect "status" 0 "$status"
expect "nothing on standard error" "" "$err"
expect "the command" "\"$(winpath "$app")\\zerudud.exe\" \"%1\"" \
  "$(default_value "$classes\\$progid\\shell\\open\\command")"
expect "the type name" "zerudud project" "$(default_value "$classes\\$progid")"
expect ".zproj names the ProgID" "$progid" "$(default_value "$classes\\.zproj")"
expect ".zp2 names the ProgID" "$progid" "$(default_value "$classes\\.zp2")"
expect ".other unchanged" Other.Type "$(default_value "$classes\\.other")"

echo "== /remove"
associate "$app" /remove
expect "status" 0 "$status"
expect "nothing on standard error" "" "$err"
expect "ProgID gone" "(no key)" "$(default_value "$classes\\$progid")"
expect ".zproj gone" "(no key)" "$(default_value "$classes\\.zproj")"
expect ".zp2 gone" "(no key)" "$(default_value "$classes\\.zp2")"
expect ".other unchanged" Other.Type "$(default_value "$classes\\.other")"
expect ".near unchanged" "$progid.Old" "$(default_value "$classes\\.near")"
associate "$app" /remove
expect "a second /remove: nothing to do" "0 " "$status $err"

if [ "$failures" -ne 0 ]; then
  echo "associate_test.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "associate_test.sh: all checks passed"
