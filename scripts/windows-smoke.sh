#!/usr/bin/env bash
# Uses the Windows package as a practice would, under Wine on a virtual X display: unzips
# build-windows/Kestrova-windows-x64.zip (scripts/windows-build.sh) into a demo Mirovel folder in a
# fresh 64-bit prefix with nothing else installed, and with Qt's windows platform, real mouse
# clicks and keys:
#  1. Kestrova: clicks "Mode Sauvegarde" then "Sauvegarder", waits for completion code 1, checks the
#     archive with Python's zipfile and its sidecar against the archive's MD5, and saves the window
#     to build-windows/kestrova-windows.png.
#  2. Changes a data file and removes another, clicks "Mode Restauration" and "Parcourir", picks the
#     archive in Windows' open dialog and clicks "Ouvrir", clicks "Restaurer", waits for code 2 and
#     checks both files are back; closes the window with Alt+F4 and checks the status file says 120.
#  3. Tavrel: saves its window to build-windows/tavrel-windows.png, types 42 and 0,25 into the first
#     two boxes, clicks the unit "0.3", clicks "Reconstruire Fichier", answers the confirmation and
#     checks ValFt.inf's bytes.
# Every window it sees is saved under build-windows/smoke/pictures/ as well.
#
#   scripts/windows-smoke.sh [--docs]   # --docs: copies the two pictures into docs/ afterwards
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/ensure-packages.sh
source scripts/virtual-display.sh
kestrova_ensure_packages "${KESTROVA_WINDOWS_PACKAGES[@]}"
kestrova_ensure_locales
docs=0
case ${1:-} in
--docs) docs=1 ;;
"") ;;
*) echo "usage: $0 [--docs]" >&2; exit 2 ;;
esac

build=$repo/build-windows
package=$build/Kestrova-windows-x64.zip
[ -f "$package" ] || { echo "windows-smoke: run scripts/windows-build.sh first" >&2; exit 1; }
smoke=$build/smoke
pictures=$smoke/pictures
mirovel=$smoke/Mirovel
rm -rf "$smoke"
mkdir -p "$pictures"

fail() { echo "windows-smoke: $*" >&2; exit 1; }

# The package holds what LISEZMOI.txt promises, age's tools included.
for name in kestrova.exe tavrel.exe mvcloud-lic.exe age.exe age-keygen.exe LISEZMOI.txt \
    platforms/qwindows.dll translations/qtbase_fr.qm; do
    unzip -l "$package" "$name" >/dev/null || fail "the package holds no $name"
done
scripts/make-demo.sh "$mirovel" >/dev/null
unzip -q "$package" -d "$mirovel"
# One Tavrel record as the file holds it: 12, twelve gap bytes, 0.5 as an 80-bit extended value
# (significand 0x8000000000000000, exponent 0x3FFE), two gap bytes, unit 5; then a second record,
# which a rebuild drops.
record() { printf "$1"'\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\x00\x00\x00\x00\x00\x00\x00\x80'"$2"'\xB1\xB2'"$3"; }
{ record '\x0C\x00\x00\x00' '\xFE\x3F' '\x05\x00\x00\x00'
  record '\x63\x00\x00\x00' '\xFE\x3F' '\x09\x00\x00\x00'; } >"$mirovel/ValFt.inf"
# What the edit makes of it: 42, the gaps kept, 0.25 (exponent 0x3FFD), unit 3; one record.
record '\x2A\x00\x00\x00' '\xFD\x3F' '\x03\x00\x00\x00' >"$smoke/ValFt.expected"

# A practice's French Windows: the user's locale and Qt's windows platform, nothing set for Qt.
export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8
export WINEPREFIX=$smoke/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset QT_QPA_PLATFORM
wineboot -i >/dev/null 2>&1
# Windows has Tahoma in its Fonts folder; Wine's own is not offered to programs.
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
wineserver -w

virtual_display_start
smoke_cleanup() {
    wineserver -k 2>/dev/null || true
    virtual_display_cleanup
}
trap smoke_cleanup EXIT

# Wine draws no frame (there is no window manager): a window's coordinates are its client's.
# A search fails (X BadWindow) when a window Wine made for a moment goes while it is read: search again.
window_named() {
    local found
    for _ in $(seq 150); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
        [ -n "$found" ] && { echo "$found"; return; }
        sleep 0.2
    done
    fail "no window \"$1\""
}
window_gone() {
    for _ in $(seq 100); do
        [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
        sleep 0.2
    done
    fail "the window \"$1\" stayed open"
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.5; }
# Saves a window once it is drawn: a window Wine has just shown again can read back as one colour.
save() {
    for _ in $(seq 20); do
        import -window "$1" "$2" 2>/dev/null &&
            [ "$(convert "$2" -format '%k' info:)" -gt 1 ] && { echo "window saved to $2"; return; }
        sleep 0.3
    done
    fail "the window for $2 was never drawn"
}
status() { cat "$mirovel/transit" 2>/dev/null || true; }
wait_for_status() {
    for _ in $(seq 150); do [ "$(status)" = "$1" ] && return; sleep 0.2; done
    fail "status file: $(status), not $1"
}
wait_for_end() {
    timeout 30 tail --pid="$app_pid" -f /dev/null || fail "$1 did not end"
    wait "$app_pid" || fail "$1 ended with an error"
    app_pid=
}

# 1. A local backup.
(cd "$mirovel" && exec wine kestrova.exe) >"$smoke/kestrova.log" 2>&1 &
app_pid=$!
window=$(window_named '^Mirovel Backup/Restore$')
sleep 1 # the first paint
save "$window" "$pictures/kestrova-start.png"
click "$window" 75 60  # btn2 "Mode Sauvegarde"
click "$window" 421 60 # btn4 "Sauvegarder"
wait_for_status 1
archive=$(find "$mirovel/backup" -name 'MvBcK *.zip')
[[ "$(basename "$archive")" =~ ^MvBcK\ [0-9]{2}-[0-9]{2}-[0-9]{4}\ [0-9]{2}-[0-9]{2}-[0-9]{2}\.zip$ ]] ||
    fail "unexpected archive name: $archive"
python3 - "$archive" <<'PY'
import hashlib, sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as archive:
    assert archive.testzip() is None
    names = archive.namelist()
    assert "Patients/Cat1/fiche-1042.txt" in names and "index.inf" in names, names
    assert "Patients/Cat0/Cmt/Éléonore Dupré.txt" in names, names
    assert "Confg.inf" not in names and not any(n.endswith(".exe") for n in names), names
# The sidecar holds the archive's MD5 in hexadecimal, each character masked with 0x4B2D.
sidecar = open(path + ".ini", encoding="utf-8").read()
digest = "".join(chr(ord(c) ^ 0x4B2D) for c in sidecar)
actual = hashlib.md5(open(path, "rb").read()).hexdigest()
assert digest.lower() == actual, (digest, actual)
print(f"archive {path.rsplit('/', 1)[1]}: {len(names)} entries, sidecar holds its MD5 {actual}")
PY
xdotool mousemove --window "$window" 250 170 # off the buttons
sleep 0.5
save "$window" "$pictures/kestrova-windows.png"

# 2. A restore through Windows' open dialog.
journal=$mirovel/Logs/journal.log
record_file=$mirovel/Patients/Cat1/fiche-1042.txt
saved_journal=$(cat "$journal")
echo "changed after the backup" >"$journal"
rm "$record_file"
click "$window" 226 60  # btn3 "Mode Restauration"
click "$window" 454 112 # btn1 "Parcourir"
dialog=$(window_named '^Ouvrir$')
sleep 1
read -r width height < <(xwininfo -id "$dialog" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
[ "$width" = 660 ] && [ "$height" = 488 ] || fail "the open dialog is $width x $height, not 660 x 488"
save "$dialog" "$pictures/open-dialog.png"
click "$dialog" 250 48  # the one archive, first in the list of the backup folder
save "$dialog" "$pictures/open-dialog-chosen.png"
click "$dialog" 561 472 # "Ouvrir"
window_gone '^Ouvrir$'
sleep 0.5
click "$window" 421 60 # btn4 "Restaurer"
wait_for_status 12
[ "$(cat "$journal")" = "$saved_journal" ] || fail "Logs/journal.log was not restored"
[ "$(cat "$record_file")" = "Fiche patient 1042" ] || fail "Patients/Cat1/fiche-1042.txt was not restored"
[ "$(find "$mirovel/backup" -name '*.zip' | wc -l)" -eq 2 ] || fail "no safety copy beside the archive"
echo "restored from the archive picked in the open dialog"
xdotool mousemove --window "$window" 250 170
sleep 0.5
save "$window" "$pictures/kestrova-windows-restored.png"
click "$window" 250 20 # the title strip, so that Alt+F4 goes to the window
xdotool windowfocus --sync "$window" key alt+F4
wait_for_end Kestrova
wait_for_status 120
echo "status file after the backup, the restore and the close: 120"

# 3. Tavrel edits ValFt.inf.
(cd "$mirovel" && exec wine tavrel.exe) >"$smoke/tavrel.log" 2>&1 &
app_pid=$!
form=$(window_named '^Form1$')
sleep 1
save "$form" "$pictures/tavrel-windows.png"
xdotool mousemove --window "$form" 42 21 click 1 key ctrl+a type 42     # Edit1
xdotool mousemove --window "$form" 128 21 click 1 key ctrl+a type 0,25  # Edit2
click "$form" 30 105 # ListBox1's "0.3"
save "$form" "$pictures/tavrel-windows-edited.png"
click "$form" 172 100 # Button1 "Reconstruire Fichier"
confirmation=$(window_named '^tavrel$')
sleep 0.5
save "$confirmation" "$pictures/tavrel-windows-confirmation.png"
xdotool windowfocus --sync "$confirmation" key Return
wait_for_end Tavrel
cmp "$mirovel/ValFt.inf" "$smoke/ValFt.expected" || fail "ValFt.inf does not hold 42, 0.25 and unit 3"
echo "ValFt.inf rewritten: one record of $(stat -c %s "$mirovel/ValFt.inf") bytes, 42, 0.25, unit 3, gaps kept"

cp "$pictures/kestrova-windows.png" "$pictures/tavrel-windows.png" "$build/"
if [ "$docs" -eq 1 ]; then
    cp "$build/kestrova-windows.png" "$build/tavrel-windows.png" docs/
    echo "copied to docs/kestrova-windows.png and docs/tavrel-windows.png"
fi
echo "windows-smoke: passed"
