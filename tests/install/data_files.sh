#!/bin/sh
# The files installed beside the programs, checked by the tools that read them: the manual pages
# (mandoc), the desktop entries (desktop-file-validate), the MIME package (xmllint,
# update-mime-database, and GLib's content sniffing against its magic), and the shell scripts
# and bash completions (shellcheck).
# shellcheck source=tests/install/lib.sh
. "$(dirname "$0")/lib.sh"

# mandoc -Tlint says nothing at all about the page. References to the other pages of this set
# cannot be resolved before they are installed (mandoc looks in the system's manual folders
# only), so those alone are let through, and only when the page is in the set; so is mandoc's
# note that it found a referenced page without a mandoc.db.
lint_page() {
  mandoc -Tlint "$1" >"$work/lint" 2>&1
  while IFS= read -r line; do
    case $line in
      # A reference that mandoc found by looking at the files themselves.
      "mandoc: outdated mandoc.db lacks "*) continue ;;
      *"STYLE: referenced manual not found: Xr "*)
        reference=${line##*: Xr }
        reference=${reference% (*}
        [ -f "$source_dir/man/${reference% *}.${reference#* }" ] && continue
        ;;
    esac
    echo "  $line"
    return 1
  done <"$work/lint"
}
for page in "$source_dir"/man/*.[1-9]; do
  check "mandoc -Tlint ${page##*/}" lint_page "$page"
done

desktop_entry_valid() {
  desktop-file-validate "$1" >"$work/validate" 2>&1 && is_empty "$work/validate"
}
for entry in zerudud.desktop zerudud.explain.desktop; do
  check "desktop-file-validate $entry" desktop_entry_valid "$source_dir/desktop/$entry"
done

package=$source_dir/desktop/zerudud.xml
check "xmllint zerudud.xml" quietly xmllint --noout "$package"
mkdir -p "$work/share/mime/packages" "$work/home"
cp "$package" "$work/share/mime/packages/"
check "update-mime-database" quietly update-mime-database "$work/share/mime"
check "the type is known" grep -qx application/x-zerudud-project "$work/share/mime/types"
check "the type is a kind of plain text" \
  grep -qx 'application/x-zerudud-project text/plain' "$work/share/mime/subclasses"
# No file name pattern: names are added per user, never claimed for everyone.
no_pattern() {
  ! grep -q zerudud "$1"
}
check "no file name pattern" no_pattern "$work/share/mime/globs2"

# What GLib takes files for by their content alone (no name pattern matches these names).
sniffed_as() {
  found=$(env -i HOME="$work/home" XDG_DATA_HOME="$work/home/none" XDG_DATA_DIRS="$work/share:/usr/share" \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p')
  [ "$found" = "$2" ] || { echo "  taken for $found"; return 1; }
}
# filler N: N bytes of text in lines of 64.
filler() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i += 64) printf "%s\n", substr(sprintf("%63s", ""), 1, (n - i < 64 ? n - i : 64) - 1) }' |
    tr ' ' x
}
project=application/x-zerudud-project
while IFS='|' read -r name before tag want; do
  { [ "$before" -eq 0 ] || filler "$before"; printf '%s\n' "$tag"; } >"$work/$name"
  check "content: $name" sniffed_as "$work/$name" "$want"
done <<EOF
tolv-first|0|<cpu>TOLV3000</cpu>|$project
muk-in-xml|0|<?xml version="1.0"?><project><cpu>MUK</cpu></project>|$project
pexo-near-4KiB|4032|<cpu>PEXO|$project
tolv-past-4KiB|8192|<cpu>TOLV|text/plain
lower-case-tag|0|<cpu>tolv|text/plain
no-tag|0|<cpu>Z80</cpu>|text/plain
plain-xml|0|<?xml version="1.0"?><project/>|application/xml
EOF

shellcheck_sh() {
  (cd "$source_dir" && shellcheck -x -s sh desktop/zerudud-associate.sh tests/install/*.sh)
}
check "shellcheck" quietly shellcheck_sh
check "shellcheck scripts/package" quietly sh -c "cd \"$source_dir\" && shellcheck -x -s bash scripts/package"
check "shellcheck the bash completions" quietly sh -c "cd \"$source_dir\" && shellcheck -s bash completions/*"

finish
