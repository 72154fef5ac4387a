#!/usr/bin/env bash
# Runs Kestrova as a new user would, on a virtual X display with a window manager: a fresh demo
# Mirovel folder holding the program, French regional settings, real mouse clicks and keys.
#  1. Without a cloud account file: clicks "Mode Sauvegarde" then "Sauvegarder", waits for
#     completion code 1, checks the archive with Python's zipfile and its sidecar; changes a data
#     file, clicks "Mode Restauration" and "Parcourir", saves the open dialog (captioned "Ouvrir",
#     Qt's texts in French) to docs/kestrova-open.png (or $3), types the archive's path into it,
#     clicks "Restaurer", waits for code 2 and checks the file is back; closes the window with
#     Alt+F4 and checks that the program ended with the status file holding "120".
#  2. With a cloud account file: saves the panel shown, clicks the cloud picture, saves the other
#     one: the local panel to docs/kestrova-local.png (or $1), the online panel to
#     docs/kestrova-online.png (or $2).
#  3. Without it again, with a data file of about 160 MB: clicks "Sauvegarder" and pictures the
#     window every 0.3 s until completion code 1; the window must have painted several different
#     pictures meanwhile (the wheel moving), and the one halfway through is saved to
#     docs/kestrova-backup.png (or $4).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
source scripts/virtual-display.sh
kestrova_ensure_packages xvfb xdotool imagemagick openbox x11-utils
kestrova_ensure_locales
local_shot=$(realpath -m "${1:-docs/kestrova-local.png}")
online_shot=$(realpath -m "${2:-docs/kestrova-online.png}")
open_shot=$(realpath -m "${3:-docs/kestrova-open.png}")
backup_shot=$(realpath -m "${4:-docs/kestrova-backup.png}")

virtual_display_build kestrova
virtual_display_start
# A title bar with the caption and the close button only, like the window's own frame.
sed 's|<titleLayout>.*</titleLayout>|<titleLayout>NLC</titleLayout>|' /etc/xdg/openbox/rc.xml \
    >"$work/openbox.xml"
openbox --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

start() {
    (cd "$work" && LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 Mirovel/kestrova) &
    app_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Mirovel Backup/Restore$' | head -1)
    sleep 1 # let the first paint finish
}
finish() {
    xdotool windowactivate --sync "$window" key alt+F4
    timeout 20 tail --pid="$app_pid" -f /dev/null || { echo "Kestrova did not end"; exit 1; }
    wait "$app_pid" || { echo "Kestrova ended with an error"; exit 1; }
    app_pid=
}
# The colour of the client area's pixel x,y, as #RRGGBB.
pixel() {
    import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1
}
save() {
    mkdir -p "$(dirname "$1")"
    import -frame -window "${2:-$window}" "$1"
    echo "window saved to $1"
}

scripts/make-demo.sh "$work/Mirovel" >/dev/null
cp "$build/kestrova/app/kestrova" "$work/Mirovel/"

# Without a cloud account file: a backup, the close.
start
# The window manager's frame, title bar included, is centred on the 800 x 600 screen.
frame=$(xwininfo -id "$window" -children | awk '/Parent window id/ {print $4}')
read -r fx fy fw fh < <(xwininfo -id "$frame" |
    awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
         /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
[ $(((800 - fw) / 2)) -eq "$fx" ] && [ $(((600 - fh) / 2)) -eq "$fy" ] ||
    { echo "the frame ($fw x $fh at $fx,$fy) is not centred"; exit 1; }
echo "the frame ($fw x $fh) is centred at $fx,$fy"
xdotool mousemove --window "$window" 75 60 click 1   # btn2 "Mode Sauvegarde"
sleep 0.5
xdotool mousemove --window "$window" 421 60 click 1  # btn4 "Sauvegarder"
for _ in $(seq 100); do [ "$(cat "$work/Mirovel/transit" 2>/dev/null)" = 1 ] && break; sleep 0.2; done
[ "$(cat "$work/Mirovel/transit" 2>/dev/null)" = 1 ] || { echo "no completion code 1"; exit 1; }
archive=$(find "$work/Mirovel/backup" -name 'MvBcK *.zip')
[[ "$(basename "$archive")" =~ ^MvBcK\ [0-9]{2}-[0-9]{2}-[0-9]{4}\ [0-9]{2}-[0-9]{2}-[0-9]{2}\.zip$ ]] ||
    { echo "unexpected archive name: $archive"; exit 1; }
python3 - "$archive" <<'PY'
import hashlib, sys, zipfile
path = sys.argv[1]
names = zipfile.ZipFile(path).namelist()
assert zipfile.ZipFile(path).testzip() is None
assert "Patients/Cat1/fiche-1042.txt" in names and "index.inf" in names, names
assert "Confg.inf" not in names, names
sidecar = open(path + ".ini", encoding="utf-8").read()
assert len(sidecar) == 32, sidecar
print(f"archive {path.rsplit('/', 1)[1]}: {len(names)} entries, sidecar of 32 masked digits")
PY
wait_for_status() {
    for _ in $(seq 100); do [ "$(cat "$work/Mirovel/transit" 2>/dev/null)" = "$1" ] && return; sleep 0.2; done
    echo "status file: $(cat "$work/Mirovel/transit" 2>/dev/null), not $1"
    exit 1
}
journal="$work/Mirovel/Logs/journal.log"
saved=$(cat "$journal")
echo "changed after the backup" >"$journal"
xdotool mousemove --window "$window" 226 60 click 1  # btn3 "Mode Restauration"
sleep 0.5
xdotool mousemove --window "$window" 454 112 click 1 # btn1 "Parcourir"
# The caption is exactly "Ouvrir": Qt appends nothing to it.
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ouvrir$' | head -1)
sleep 0.5
save "$open_shot" "$dialog"
xdotool windowfocus --sync "$dialog" type --delay 20 "$archive"
# Return to the focused dialog, not sent to the window found: the window manager may have wrapped
# that one meanwhile (X BadWindow). The panel is clicked once the dialog has taken the name.
xdotool key Return
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Ouvrir$' >/dev/null || break
    sleep 0.2
done
sleep 0.5
xdotool mousemove --window "$window" 421 60 click 1  # btn4 "Restaurer"
wait_for_status 12
[ "$(cat "$journal")" = "$saved" ] || { echo "Logs/journal.log was not restored"; exit 1; }
echo "restored from the archive chosen in the open dialog"
finish
wait_for_status 120
echo "status file after the backup, the restore and the close: 120"

# With a cloud account file: both panels. The cloud picture at 26,19 switches panels; the local
# panel's disc is light blue, the online panel's dark blue.
printf 'jeton\n5\n' >"$work/Mirovel/mvcloud.lic"
rm -f "$work/Mirovel/transit"
start
for _ in 1 2; do
    case "$(pixel 10 19)" in
    "#6EC6F2") save "$local_shot" ;;
    "#1F4F8F") save "$online_shot" ;;
    *) echo "no cloud picture where expected"; exit 1 ;;
    esac
    xdotool mousemove --window "$window" 26 19 click 1
    xdotool mousemove --window "$window" 300 150
    sleep 0.5
done
finish

# A long backup: the window keeps painting while it works.
rm -f "$work/Mirovel/mvcloud.lic" "$work/Mirovel/transit"
head -c 120000000 /dev/urandom | base64 >"$work/Mirovel/Transfert/export.txt"
start
xdotool mousemove --window "$window" 75 60 click 1   # btn2 "Mode Sauvegarde"
sleep 0.5
xdotool mousemove --window "$window" 421 60 click 1  # btn4 "Sauvegarder"
frames=0
for _ in $(seq 600); do
    [ "$(cat "$work/Mirovel/transit" 2>/dev/null)" = 1 ] && break
    import -window "$window" "$work/frame-$frames.png" 2>/dev/null && frames=$((frames + 1))
    sleep 0.3
done
[ "$(cat "$work/Mirovel/transit" 2>/dev/null)" = 1 ] || { echo "no completion code 1"; exit 1; }
distinct=$(for f in "$work"/frame-*.png; do convert "$f" rgb:- | md5sum; done | sort -u | wc -l)
echo "during the backup: $frames pictures taken, $distinct different"
[ "$distinct" -ge 3 ] || { echo "the window did not paint during the backup"; exit 1; }
mkdir -p "$(dirname "$backup_shot")"
cp "$work/frame-$((frames / 2)).png" "$backup_shot"
echo "window halfway through the backup saved to $backup_shot"
finish
