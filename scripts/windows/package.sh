#!/usr/bin/env bash
# Packages the Windows build for a practice: build-windows/Kestrova-windows-x64.zip, to be unzipped
# into the Mirovel folder. The programs stripped, every DLL they load that is not the system's,
# Qt's platform and style plugins, Qt's French texts, LISEZMOI.txt, and age.exe with age-keygen.exe
# (scripts/windows-age.sh), which the recovery sheet names. Nothing of the build machine's paths goes in.
#
#   scripts/windows/package.sh BUILD KIT
set -euo pipefail
build=$(cd "$1" && pwd)
kit=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)
mingw=x86_64-w64-mingw32
strip=$mingw-strip

stage=$build/package
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"

for program in kestrova/app/kestrova.exe tavrel/tavrel.exe tools/mvcloud-lic/mvcloud-lic.exe; do
    "$strip" -o "$stage/$(basename "$program")" "$build/$program"
done
"$strip" --strip-unneeded -o "$stage/platforms/qwindows.dll" "$kit/plugins/platforms/qwindows.dll"
"$strip" --strip-unneeded -o "$stage/styles/qwindowsvistastyle.dll" \
    "$kit/plugins/styles/qwindowsvistastyle.dll"
install -m 644 /usr/share/qt6/translations/qtbase_fr.qm "$stage/translations/qtbase_fr.qm"

# The DLLs the programs and plugins import, and theirs in turn, found in the kit and MinGW's
# runtime folders; a DLL found in none of them is the system's.
search=("$kit/bin" "/usr/lib/gcc/$mingw/"*-posix "/usr/$mingw/lib" "/usr/$mingw/bin")
find_dll() {
    local name=$1 folder found
    for folder in "${search[@]}"; do
        found=$(find "$folder" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null)
        [ -n "$found" ] && { echo "$found"; return 0; }
    done
    return 1
}
pending=("$stage"/*.exe "$stage/platforms/qwindows.dll" "$stage/styles/qwindowsvistastyle.dll")
while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r name; do
        [ -e "$stage/$name" ] && continue
        if dll=$(find_dll "$name"); then
            "$strip" --strip-unneeded -o "$stage/$name" "$dll"
            pending+=("$stage/$name")
        fi
    done < <($mingw-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

version=$(sed -n 's/^#define KESTROVA_VERSION_TEXT "\(.*\)"/\1/p' \
    "$build/windows-version/KestrovaVersion.h")
# Notepad reads it as UTF-8 with the byte-order mark, lines ending in CR LF.
{
    printf '\xef\xbb\xbf'
    sed "s/@VERSION@/$version/g; s/\$/\r/" "$repo/scripts/windows/LISEZMOI.txt"
} >"$stage/LISEZMOI.txt"

age=$("$repo/scripts/windows-age.sh" | tail -n 1)
for file in "$age"/*; do
    case $(basename "$file") in
    age.exe | age-keygen.exe) "$strip" -o "$stage/$(basename "$file")" "$file" ;;
    *) install -m 644 "$file" "$stage/$(basename "$file")" ;;
    esac
done

# No folder of this machine may show through: a path would tell where it was built, and the
# programs must not look for anything there.
leaks=$(grep -rlaF -e "$repo" -e "$(dirname "$kit")" -e "$HOME/" "$stage" || true)
if [ -n "$leaks" ]; then
    echo "windows-build: the package names this machine's folders in: $leaks" >&2
    exit 1
fi

zip=$build/Kestrova-windows-x64.zip
rm -f "$zip"
(cd "$stage" && find . -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct)}" {} + &&
    zip -qrX "$zip" .)
echo "$zip ($(du -k "$zip" | cut -f1) KiB)"
