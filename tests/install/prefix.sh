#!/bin/sh
# An install under a prefix (cmake --install): the layout, a staged install (DESTDIR), the user's
# settings kept by a reinstall, the installed launcher started each way a user starts it, and
# the bash completions found there.
# Usage: prefix.sh BUILD_DIR
# shellcheck source=tests/install/lib.sh
. "$(dirname "$0")/lib.sh"
# No settings of the user's own: the launcher reads those first.
XDG_CONFIG_HOME=$work/config
export XDG_CONFIG_HOME
build=$(cd "$1" && pwd)
check_built=no
has_check "$build" && check_built=yes

# A staged install lands under the stage alone, in the layout, with no database files.
check "staged install" \
  quietly env DESTDIR="$work/stage" cmake --install "$build" --prefix "$work/opt/zerudud"
check "staged install: nothing outside the stage" test ! -e "$work/opt"
install_layout "$check_built" >"$work/want"
(cd "$work/stage$work/opt/zerudud" && list_tree) >"$work/got"
check "staged install: the layout" same_text "$work/want" "$work/got"
staged=$work/stage$work/opt/zerudud
check "staged install: the sample settings" \
  cmp "$source_dir/packaging/linux/ZERUDUD.ini" "$staged/lib/zerudud/ZERUDUD.ini"
# The launcher reads every line of the sample without a word: a project without a tag then ends
# with status 1 and no message.
printf 'no tag here\n' >"$work/untagged.proj"
reads_sample_quietly() {
  status=0
  "$staged/lib/zerudud/zerudud" "$work/untagged.proj" >"$work/sample.out" 2>&1 || status=$?
  is_empty "$work/sample.out" && { [ "$status" -eq 1 ] || { echo "  status $status"; return 1; }; }
}
check "staged install: the sample settings read without a message" reads_sample_quietly

# An install straight into a prefix (a blank in its path) also brings the prefix's MIME
# database up to date.
prefix="$work/pre fix"
check "install" quietly cmake --install "$build" --prefix "$prefix"
check "install: the MIME database knows the type" \
  grep -qx application/x-zerudud-project "$prefix/share/mime/types"
check "install: bash-completion loads the completions from the prefix" \
  completion_loads "$prefix/share"

# A reinstall keeps the settings file as the user left it.
write_settings "$prefix/lib/zerudud/ZERUDUD.ini" "$work/tools"
cp "$prefix/lib/zerudud/ZERUDUD.ini" "$work/settings"
check "reinstall" quietly cmake --install "$build" --prefix "$prefix"
check "reinstall: the settings are kept" cmp "$work/settings" "$prefix/lib/zerudud/ZERUDUD.ini"

# The launcher finds its settings in lib/zerudud however it is started. By the full path of
# the link in bin/ that takes the folder of the running executable once bin/ holds no
# ZERUDUD.ini.
make_recorder "$work/tools"
mkdir -p "$work/projects"
project="$work/projects/blinky.proj"
cp "$source_dir/example/blinky.proj" "$project"
check_start "by the full path of bin/zerudud, a link" "$work/tools" "$project" \
  "$prefix/bin/zerudud"
check_start "by bare name through PATH" "$work/tools" "$project" \
  env PATH="$prefix/bin:$PATH" zerudud
check_start "by the full path of lib/zerudud/zerudud" "$work/tools" "$project" \
  "$prefix/lib/zerudud/zerudud"

finish
