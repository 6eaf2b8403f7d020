#!/usr/bin/env bash
# Checks a cross-built zerudud executable from its PE headers and resources, read with the cross
# objdump and windres (and xmllint for the manifest):
#   check_exe.sh [--gui] EXE i686|x86_64
# It must be a console program of the right word size, import from KERNEL32.dll and msvcrt.dll
# only (the compiler's runtime linked in, so it runs from any folder on its own), be at most
# 64 KiB, be stripped, and be built for ASLR and DEP with the relocations ASLR needs.
# zerudud-check, the explainer, which a double-click never starts, carries the whole report with
# its hints and reads the registry for its Double-click part: it may take 128 KiB, and import
# ADVAPI32.dll too, which every Windows has. Each must carry an application manifest that
# Windows can read (a malformed one stops the program from starting, which Wine does not show),
# asking for no elevation (asInvoker) and declaring itself long path aware, and a version
# resource with the strings Explorer shows. With --gui (the
# desktop launcher, zerududw.exe) it must be a program of the GUI subsystem instead, may import
# USER32.dll too (for its message box), and must carry an application icon.
# Prints what it found on one line, then lists every failed check and exits 1 if any failed.
set -euo pipefail

gui=no
if [ "${1:-}" = --gui ]; then
  gui=yes
  shift
fi
if [ $# -ne 2 ] || { [ "$2" != i686 ] && [ "$2" != x86_64 ]; }; then
  echo "usage: $0 [--gui] EXE i686|x86_64" >&2
  exit 2
fi
exe=$1
arch=$2
if ! command -v xmllint >/dev/null; then
  echo "$0: needs xmllint (Debian package libxml2-utils)" >&2
  exit 2
fi
objdump=$arch-w64-mingw32-objdump
windres=$arch-w64-mingw32-windres
max_size=65536
extra_imports=
case ${exe##*/} in
zerudud-check*) max_size=131072 extra_imports=ADVAPI32.dll ;;
esac

if [ "$arch" = i686 ]; then
  want_format=pei-i386 want_magic='010b	(PE32)' want_flags='DYNAMIC_BASE NX_COMPAT'
else
  want_format=pei-x86-64 want_magic='020b	(PE32+)' want_flags='DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA'
fi

if ! headers=$("$objdump" -p "$exe" 2>&1) || ! sections=$("$objdump" -h "$exe" 2>&1); then
  echo "$exe: FAILED" >&2
  echo "  not a $arch Windows executable: $headers" >&2
  exit 1
fi
failures=()
fail() { failures+=("$1"); }

# One header field: the text after its name, tabs between the columns kept.
field() { sed -n "s/^$1\t\t*//p" <<<"$headers" | head -n 1; }

grep -q "file format $want_format\$" <<<"$headers" ||
  fail "format: want $want_format, got $(sed -n 's/.*file format //p' <<<"$headers" | head -n 1)"
[ "$(field Magic)" = "$want_magic" ] || fail "magic: want '$want_magic', got '$(field Magic)'"
if [ "$gui" = yes ]; then
  want_subsystem='00000002	(Windows GUI)' want_imports='KERNEL32.dll msvcrt.dll USER32.dll'
else
  want_subsystem='00000003	(Windows CUI)' want_imports='KERNEL32.dll msvcrt.dll'
fi
# shellcheck disable=SC2086  # the lists split at their blanks
want_imports=$(printf '%s\n' $want_imports $extra_imports | sort -f | xargs)
[ "$(field Subsystem)" = "$want_subsystem" ] ||
  fail "subsystem: want '$want_subsystem', got '$(field Subsystem)'"

imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | sort -f | xargs)
[ "$imports" = "$want_imports" ] || fail "imports: want $want_imports only, got: $imports"

# The launcher holds none of the explainer's questions to the system (platform/inspect.hpp),
# which zerudud-check and zerududw.exe link: no function that only the probe of a start or the
# program search imports.
if [ "${exe##*/}" = zerudud.exe ]; then
  # Each imported function is the last word of a line "<tab>address<tab>  hint  Name".
  imported=$(awk -F '\t' '/^\t[0-9a-f]+\t/ { n = split($3, words, " "); print words[n] }' \
    <<<"$headers")
  for function in QueryFullProcessImageNameW TerminateProcess SearchPathW; do
    if grep -qx "$function" <<<"$imported"; then
      fail "imports: $function, which only the explainer's probe or program search calls"
    fi
  done
fi

size=$(stat -c %s "$exe")
[ "$size" -le "$max_size" ] || fail "size: $size bytes, more than $max_size"

# The flags are listed one per line under DllCharacteristics.
characteristics=$(sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$headers")
for flag in $want_flags; do
  grep -qw "$flag" <<<"$characteristics" || fail "DllCharacteristics: $flag is not set"
done
# ASLR can move only an image that still has its base relocations.
if grep -q 'relocations stripped' <<<"$headers" || ! grep -qw '\.reloc' <<<"$sections"; then
  fail "relocations: missing, so the image cannot be moved despite DYNAMIC_BASE"
fi
grep -q 'symbols stripped' <<<"$headers" || fail "symbols: not stripped"
if grep -qE '\.debug_|\.stab' <<<"$sections"; then
  fail "debug sections left in"
fi

# The resources, as windres writes them back into a resource script.
if ! resources=$("$windres" -i "$exe" -O rc 2>&1); then
  fail "resources: none ($resources)"
  resources=
fi

# The application icon: an icon group (type 14, RT_GROUP_ICON), whose first one Explorer shows.
icon=none
if grep -q '^[0-9A-Za-z_]* 14 ' <<<"$resources"; then
  icon=yes
fi
if [ "$gui" = yes ] && [ "$icon" = none ]; then
  fail "icon: none (a resource of type 14, RT_GROUP_ICON)"
fi

# The manifest is resource 1 of type 24 (RT_MANIFEST), the one the loader reads for a program.
# windres writes its text as quoted lines: "" for a quote, C escapes for the rest.
manifest=$(awk '/^1 24 /{inside=1; next} inside && /^END$/{exit} inside && /^ *"/' <<<"$resources" |
  sed -e 's/^ *"//' -e 's/"$//' -e 's/""/"/g')
manifest=$(printf '%b' "$manifest")
asm_v3=urn:schemas-microsoft-com:asm.v3
settings_2016=http://schemas.microsoft.com/SMI/2016/WindowsSettings
level='' long_path=''
if [ -z "$manifest" ]; then
  fail "manifest: none (resource 1 of type 24)"
elif ! xml_errors=$(xmllint --noout - <<<"$manifest" 2>&1); then
  fail "manifest: not well-formed, so Windows would not start the program: $xml_errors"
else
  # manifest_string XPATH: the XPath expression's value as a string.
  manifest_string() { xmllint --xpath "string($1)" - <<<"$manifest"; }
  level=$(manifest_string \
    "//*[local-name()='requestedExecutionLevel' and namespace-uri()='$asm_v3']/@level")
  [ "$level" = asInvoker ] ||
    fail "manifest: requestedExecutionLevel (namespace $asm_v3): want asInvoker, got '$level'"
  long_path=$(manifest_string \
    "normalize-space(//*[local-name()='longPathAware' and namespace-uri()='$settings_2016'])")
  [ "$long_path" = true ] ||
    fail "manifest: longPathAware (namespace $settings_2016): want true, got '$long_path'"
fi

# The version resource: its fixed part and the strings of its one string block.
version_value() { sed -n "s/^ *VALUE \"$1\", \"\(.*\)\"\$/\1/p" <<<"$resources" | head -n 1; }
file_version=$(version_value FileVersion)
if ! grep -q '^1 VERSIONINFO$' <<<"$resources"; then
  fail "version resource: none"
else
  for name in CompanyName FileDescription InternalName ProductVersion LegalCopyright Comments; do
    [ -n "$(version_value "$name")" ] || fail "version resource: no $name"
  done
  [ "$(version_value ProductName)" = zerudud ] ||
    fail "version resource: ProductName: want zerudud, got '$(version_value ProductName)'"
  [ "$(version_value OriginalFilename)" = "$(basename "$exe")" ] ||
    fail "version resource: OriginalFilename: want $(basename "$exe")," \
      "got '$(version_value OriginalFilename)'"
  # The numbers Windows compares and the text Explorer shows must agree.
  fixed_version=$(sed -n 's/^ *FILEVERSION //p' <<<"$resources" | tr -d ' ' | tr , .)
  [ "$file_version" = "$fixed_version" ] ||
    fail "version resource: FileVersion '$file_version' is not FILEVERSION $fixed_version"
  # Windows looks the strings up by the language and code page of the translation.
  translation=$(sed -n 's/^ *VALUE "Translation", \([^,]*\), *\([0-9]*\)$/\1 \2/p' <<<"$resources")
  language='' code_page=''
  read -r language code_page <<<"$translation" || true
  block=$(sed -n 's/^ *BLOCK "\([0-9A-Fa-f]\{8\}\)"$/\1/p' <<<"$resources")
  [ -n "$code_page" ] && [ "$(printf '%04X%04X' "$language" "$code_page")" = "${block^^}" ] ||
    fail "version resource: the string block '$block' is not the translation '$translation'"
fi

flags=$(sed -n 's/^\t\t*\([A-Z_][A-Z_]*\)$/\1/p' <<<"$characteristics" | xargs)
echo "$exe: $(sed -n 's/.*file format //p' <<<"$headers" | head -n 1), $size bytes," \
  "subsystem $(field Subsystem | cut -f2 | tr -d "()"), imports $imports, $flags," \
  "version ${file_version:-none}, manifest level ${level:-none}, longPathAware ${long_path:-none}," \
  "icon $icon"
if [ ${#failures[@]} -ne 0 ]; then
  echo "$exe: FAILED" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
