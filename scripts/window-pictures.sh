#!/usr/bin/env bash
# Takes the pictures of Kestrova's window that docs/ shows beside the ones of kestrova-xvfb.sh: a
# restore's final text, a refused restore and the list of online backups (against the
# storage-service emulator on 127.0.0.1). Each picture is the window as it paints itself on a
# virtual X display, once the program of tests/app/WindowPictures.cpp has brought it there by
# clicks and checked what it shows. Pictures go to docs/ (or the folder $1).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
source scripts/virtual-display.sh
kestrova_ensure_packages xvfb
kestrova_ensure_locales
folder=$(realpath -m "${1:-docs}")

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target window_pictures
virtual_display_start
QT_QPA_PLATFORM=xcb KESTROVA_PICTURES="$folder" LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 \
    "$build/tests/app/window_pictures"
