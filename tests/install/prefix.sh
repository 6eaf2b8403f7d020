#!/bin/sh
# An install under a prefix (cmake --install): the layout, a staged install (DESTDIR), the user's
# settings kept by a reinstall, and the installed launcher started each way a user starts it.
# Usage: prefix.sh BUILD_DIR
# shellcheck source=tests/install/lib.sh
. "$(dirname "$0")/lib.sh"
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
check "staged install: the sample settings" \
  cmp "$source_dir/example/ZERUDUD.ini" "$work/stage$work/opt/zerudud/lib/zerudud/ZERUDUD.ini"

# An install straight into a prefix (a blank in its path) also brings the prefix's MIME
# database up to date.
prefix="$work/pre fix"
check "install" quietly cmake --install "$build" --prefix "$prefix"
check "install: the MIME database knows the type" \
  grep -qx application/x-zerudud-project "$prefix/share/mime/types"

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
