#!/usr/bin/env bash
# Installs what is missing, builds in Release, lays out a demo Mirovel folder in demo/ with the
# programs copied into it, and starts Kestrova there: its base folder is the folder of its
# executable, so it works on demo/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
kestrova_ensure_packages

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2
scripts/make-demo.sh demo
for program in kestrova tavrel mvcloud-lic; do
    found=$(find "$build" -type f -name "$program" -perm -u+x -print -quit)
    if [ -n "$found" ]; then cp "$found" demo/; fi
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: Kestrova is a desktop window and needs one." >&2
    echo "The demo folder is ready in demo/. On a machine without a screen, run it under a" >&2
    echo "virtual display (Debian package xvfb): xvfb-run -a ./run.sh" >&2
    exit 1
fi
echo "Kestrova starts on $(pwd)/demo; closing its window ends it."
exec demo/kestrova
