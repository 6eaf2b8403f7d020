# Shared by the install tests, which source it. A test goes on after a failed check, so that one
# run shows every fault, and ends with finish: a summary line, and failure when any check failed.
# shellcheck shell=sh
set -u
LC_ALL=C
export LC_ALL

# shellcheck disable=SC2034 # used by the tests that source this file
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
test_name=${0##*/}
passed=0
failed=0

# check DESCRIPTION COMMAND [ARGUMENT...]: one check, which passes when the command succeeds.
check() {
  check_description=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $check_description"
  else
    failed=$((failed + 1))
    echo "FAIL: $check_description"
  fi
}

finish() {
  echo "$test_name: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# A folder of its own for the test, removed at the end.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Whether the build holds zerudud-check, which is installed only where it is built.
has_check() {
  [ -x "$1/zerudud-check" ]
}

# A stand-in tool in FOLDER: it writes its arguments, each in brackets, to FOLDER/record.
make_recorder() {
  mkdir -p "$1"
  cat >"$1/recorder" <<'EOF'
#!/bin/sh
record=${0%/*}/record
for argument in "$@"; do printf '[%s]' "$argument"; done >"$record.part"
mv "$record.part" "$record"
EOF
  chmod +x "$1/recorder"
}

# appears FILE: the file is there within 5 s; tools are started without being waited for.
appears() {
  tries=50
  while [ ! -f "$1" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  [ -f "$1" ] || { echo "  no $1"; return 1; }
}

# file_is FILE TEXT: the file appears and holds the text and nothing else.
file_is() {
  appears "$1" || return 1
  if [ "$(cat "$1")" != "$2" ]; then
    echo "  $1 holds: $(cat "$1")"
    echo "  instead of: $2"
    return 1
  fi
}

# quietly COMMAND [ARGUMENT...]: runs the command with its output kept aside, and shows that
# output when the command fails.
quietly() {
  "$@" >"$work/quiet.log" 2>&1 && return 0
  sed 's/^/  | /' "$work/quiet.log"
  return 1
}

is_empty() {
  [ ! -s "$1" ] || { echo "  $1 holds:"; sed 's/^/  | /' "$1"; return 1; }
}

same_text() {
  diff -u "$1" "$2" | sed 's/^/  /'
  cmp -s "$1" "$2"
}

# A tree under the current folder, one line per entry in path order: "path/" for a folder,
# "path -> target" for a symbolic link, "path mode" for a file.
list_tree() {
  find . -mindepth 1 \( -type d -printf '%p/\n' \) -o \( -type l -printf '%p -> %l\n' \) \
    -o -printf '%p %m\n' | sort
}

# The tree of an install under a prefix as list_tree shows it; $1 is yes when zerudud-check
# is in it.
install_layout() {
  cat <<'EOF'
./bin/
./bin/zerudud -> ../lib/zerudud/zerudud
./bin/zerudud-associate 755
EOF
  [ "$1" = no ] || echo "./bin/zerudud-check -> ../lib/zerudud/zerudud-check"
  cat <<'EOF'
./lib/
./lib/zerudud/
./lib/zerudud/ZERUDUD.ini 644
./lib/zerudud/zerudud 755
EOF
  [ "$1" = no ] || echo "./lib/zerudud/zerudud-check 755"
  cat <<'EOF'
./share/
./share/applications/
./share/applications/zerudud.desktop 644
./share/applications/zerudud.explain.desktop 644
./share/bash-completion/
./share/bash-completion/completions/
./share/bash-completion/completions/zerudud-associate 644
./share/bash-completion/completions/zerudud-check 644
./share/doc/
./share/doc/zerudud/
./share/doc/zerudud/LICENSE 644
./share/doc/zerudud/README.md 644
./share/man/
./share/man/man1/
./share/man/man1/zerudud-associate.1 644
./share/man/man1/zerudud-check.1 644
./share/man/man1/zerudud.1 644
./share/man/man5/
./share/man/man5/ZERUDUD.ini.5 644
./share/mime/
./share/mime/packages/
./share/mime/packages/zerudud.xml 644
EOF
}

# completion_loads SHARE: bash-completion's own loader, with SHARE as XDG_DATA_DIRS and no
# folder of the user's, loads the completions of zerudud-check and zerudud-associate from
# SHARE/bash-completion/completions, and each completes an option. Without bash-completion the
# files there are sourced as it would source them.
completion_loads() {
  # shellcheck disable=SC2016 # expanded by bash
  env -i HOME="$work/completion-home" PATH=/usr/bin:/bin XDG_DATA_DIRS="$1" bash -c '
    loader=/usr/share/bash-completion/bash_completion
    if [ -f "$loader" ]; then
      . "$loader"
      load() { __load_completion "$1"; }
    else
      echo "  no bash-completion here: the files are sourced directly"
      load() { . "$XDG_DATA_DIRS/bash-completion/completions/$1"; }
    fi
    shopt -s extdebug
    for command in zerudud-check zerudud-associate; do
      load "$command" && complete -p "$command" >/dev/null ||
        { echo "  $command: no completion loaded"; exit 1; }
      function=$(complete -p "$command" | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
      file=$(declare -F "$function" | cut -d" " -f3-)
      [ "$file" = "$XDG_DATA_DIRS/bash-completion/completions/$command" ] ||
        { echo "  $command: the completion came from $file"; exit 1; }
      COMP_WORDS=("$command" --h) COMP_CWORD=1 COMP_LINE="$command --h" COMPREPLY=()
      COMP_POINT=${#COMP_LINE}
      "$function" "$command" --h "$command"
      [ "${COMPREPLY[*]}" = --help ] || { echo "  $command --h completes to: ${COMPREPLY[*]}"; exit 1; }
    done'
}

# check_start DESCRIPTION TOOLS PROJECT COMMAND [ARGUMENT...]: the command, run with the
# project added, ends with status 0 and says nothing, and the recorder in TOOLS gets the
# arguments "--tolv" and the project. Runs in $work/elsewhere, which holds a decoy ZERUDUD.ini
# that must not be read.
check_start() {
  start_description=$1 tools=$2 project=$3
  shift 3
  mkdir -p "$work/elsewhere"
  printf 'ZUD_OVOD_TOLV = "%s/recorder" --decoy\n' "$tools" >"$work/elsewhere/ZERUDUD.ini"
  rm -f "$tools/record"
  status=0
  (cd "$work/elsewhere" && "$@" "$project") >"$work/start.out" 2>"$work/start.err" || status=$?
  check "$start_description: status 0" test "$status" -eq 0
  check "$start_description: no output" is_empty "$work/start.out"
  check "$start_description: no message" is_empty "$work/start.err"
  check "$start_description: the tool gets the project" \
    file_is "$tools/record" "[--tolv][$project]"
}

# Settings for check_start in FILE: the first family's tool is the recorder in TOOLS.
write_settings() {
  printf '# The recorder stands in for the tool.\nZUD_OVOD_TOLV = "%s/recorder" --tolv\n' "$2" >"$1"
}
