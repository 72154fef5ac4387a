#!/usr/bin/env bash
# What the scripts that run a program as a person would share: a Release build of one target, a
# scratch folder, and a virtual X display, all ended on exit. Sourced after ensure-packages.sh.
# Sets build, work and DISPLAY; a script records its program's pid in app_pid (and a window
# manager's in wm_pid) so that they are ended too.

# Builds one target in Release into build-release/.
virtual_display_build() {
    build=build-release
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" -j2 --target "$1"
}

virtual_display_cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}

# Makes the scratch folder and starts Xvfb on a display it chooses itself.
virtual_display_start() {
    work=$(mktemp -d)
    xvfb_pid=
    wm_pid=
    app_pid=
    trap virtual_display_cleanup EXIT
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    unset QT_QPA_PLATFORM
}
