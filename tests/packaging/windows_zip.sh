#!/usr/bin/env bash
# The zip of Varnisk for Windows (packaging/windows.cmake) as the user gets
# it: one folder holding Varnisk.exe (when the window is built),
# varnisk-cli.exe, README.txt and every texture of the textures folder it was
# given, byte for byte; the programs stripped and needing no DLL beyond the
# system's. Run by tools/windows-tests.sh after packing:
#
#   tests/packaging/windows_zip.sh BUILD_WIN VERSION
set -u
build=${1:?the cross build folder}
version=${2:?the version}
name="varnisk-$version-windows-x86_64"
zip="$build/$name.zip"
textures=$(sed -n 's/^VARNISK_HOST_TEXTURES:PATH=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; fi; }

check "$zip was packed" "[ -f '$zip' ]" || exit 1
python3 -m zipfile -e "$zip" "$work"
expected=("$name/" "$name/README.txt" "$name/varnisk-cli.exe")
[ -f "$build/Varnisk.exe" ] && expected+=("$name/Varnisk.exe")
for f in "$textures"/*; do expected+=("$name/CamTextures/$(basename "$f")"); done
check "the zip holds one folder with exactly the programs, README.txt and the textures" \
  "diff <(printf '%s\n' \"\${expected[@]}\" | sed 's,/\$,,' | sort) \
        <(cd '$work' && find . -mindepth 1 \( -type f -o -path './$name' \) | sed 's,^\./,,' | grep -v '/CamTextures\$' | sort)"
check "the textures are those of $textures" "diff -r '$textures' '$work/$name/CamTextures'"
check "README.txt is the README" "cmp -s '$(dirname "$0")/../../README.md' '$work/$name/README.txt'"

# Windows' own DLLs, and nothing of the compiler's run time (libstdc++,
# libgcc, winpthread): the programs run from the folder alone.
system='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|oleaut32|advapi32|opengl32|glu32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|uxtheme|dwmapi|shcore|shlwapi|version|winmm|imm32|ws2_32|bcrypt)\.dll$'
for exe in "$work/$name"/*.exe; do
  base=$(basename "$exe")
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  check "$base needs only system DLLs (it names: $(echo $dlls))" "! grep -vE '$system' <<<'$dlls' >/dev/null"
  check "$base is stripped" "! x86_64-w64-mingw32-objdump -h '$exe' | grep -q '\.debug_info'"
done

[ $fail -eq 0 ] && echo "$zip: $(stat -c %s "$zip") bytes, $(python3 -m zipfile -l "$zip" | tail -n +2 | wc -l) entries"
exit $fail
