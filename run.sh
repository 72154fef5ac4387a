#!/usr/bin/env bash
# Installs what is missing, builds in Release, lays out a demo Mirovel folder in demo/ and makes a
# backup of it there.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
kestrova_ensure_packages

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target kestrova-backup-demo
scripts/make-demo.sh demo
cp "$build/tools/kestrova-backup-demo" demo/
demo/kestrova-backup-demo
