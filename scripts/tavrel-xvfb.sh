#!/usr/bin/env bash
# Runs Tavrel as a new user would, on a virtual X display: a fresh folder holding only the program and
# its record file (12, 0.5, 5 and a second record), a French locale, real mouse clicks. Saves the window
# to docs/tavrel.png (or $1), picks the unit "0.7" by dragging the selection down from "0.2", presses
# "Reconstruire Fichier", saves the confirmation to /tmp/tavrel-confirmation.png, answers it and
# checks that the program ended and that the file holds exactly the new record.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
source scripts/virtual-display.sh
kestrova_ensure_packages xvfb xdotool imagemagick
kestrova_ensure_locales
screenshot=$(realpath -m "${1:-docs/tavrel.png}")

virtual_display_build tavrel
virtual_display_start

mkdir "$work/Mirovel"
cp "$build/tavrel/tavrel" "$work/Mirovel/"
# One record as the file holds it: 12, twelve gap bytes, 0.5 as an 80-bit extended value (significand
# 0x8000000000000000, exponent 0x3FFE), two gap bytes, 5; then a second record that a rebuild drops.
record() { printf "$1"'\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\x00\x00\x00\x00\x00\x00\x00\x80\xFE\x3F\xB1\xB2'"$2"; }
{ record '\x0C\x00\x00\x00' '\x05\x00\x00\x00'; record '\x63\x00\x00\x00' '\x09\x00\x00\x00'; } \
    >"$work/Mirovel/ValFt.inf"
record '\x0C\x00\x00\x00' '\x07\x00\x00\x00' >"$work/expected"


(cd "$work" && LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 Mirovel/tavrel) &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -1)
sleep 1 # let the first paint finish
mkdir -p "$(dirname "$screenshot")"
import -window "$window" "$screenshot"
echo "window saved to $screenshot"

# ListBox1 is at 16,48 with items 15 pixels high: "0.7" is the eighth. Button1 is at 104,88, 136 x 25.
item() { echo $((48 + 2 + $1 * 15 + 7)); }
xdotool mousemove --window "$window" 44 "$(item 2)" mousedown 1
for row in 3 4 5 6 7; do
    sleep 0.1
    xdotool mousemove --window "$window" 44 "$(item "$row")"
done
xdotool mouseup 1
sleep 0.5
xdotool mousemove --window "$window" 172 100 click 1
confirmation=$(timeout 20 xdotool search --sync --onlyvisible --name '^tavrel$' | head -1)
sleep 0.5
import -window "$confirmation" /tmp/tavrel-confirmation.png
echo "confirmation saved to /tmp/tavrel-confirmation.png"
xdotool windowfocus --sync "$confirmation" key Return

status=0
timeout 20 tail --pid="$app_pid" -f /dev/null || { echo "Tavrel did not end"; exit 1; }
wait "$app_pid" || status=$?
app_pid=
echo "Tavrel ended with status $status"
cmp "$work/Mirovel/ValFt.inf" "$work/expected"
echo "ValFt.inf rewritten: $(stat -c %s "$work/Mirovel/ValFt.inf") bytes, unit 7, gaps kept"
