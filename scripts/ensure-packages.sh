#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when missing, and the
# locales the tests use. Sourced by run.sh and test.sh.

KESTROVA_PACKAGES=(
    cmake ninja-build g++ pkg-config
    zlib1g-dev libdeflate-dev qt6-base-dev qt6-translations-l10n libcurl4-openssl-dev libssl-dev
    libsodium-dev
    libgtest-dev
    clang libclang-rt-14-dev
    python3 unzip zip openssl locales curl time age strace
    fonts-wine fonts-dejavu-core
    wine wine64
    golang-go dpkg-dev golang-filippo-edwards25519-dev golang-golang-x-crypto-dev
    golang-golang-x-sys-dev golang-golang-x-term-dev
)

# The Windows stage: the MinGW-w64 kit built from Debian's sources (scripts/windows-kit.sh), the
# cross-build and its runs under Wine (scripts/windows-build.sh, scripts/windows-test.sh,
# scripts/windows-smoke.sh).
KESTROVA_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
    libz-mingw-w64-dev
    autoconf automake libtool dpkg-dev make util-linux
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    wine wine64 fonts-wine xvfb xdotool imagemagick x11-utils python3 zip unzip age time
)

kestrova_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

kestrova_ensure_packages() {
    local missing=()
    local package
    for package in "${KESTROVA_PACKAGES[@]}" "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        kestrova_as_root apt-get update -qq
        kestrova_as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

kestrova_ensure_locales() {
    local wanted=(fr_FR.UTF-8 de_DE.UTF-8)
    local have locale generate=0
    have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    for locale in "${wanted[@]}"; do
        local key
        key=$(echo "$locale" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
        if ! grep -qx "$key" <<<"$have"; then
            generate=1
            grep -q "^$locale UTF-8" /etc/locale.gen 2>/dev/null ||
                echo "$locale UTF-8" | kestrova_as_root tee -a /etc/locale.gen >/dev/null
        fi
    done
    if [ "$generate" -eq 1 ]; then
        kestrova_as_root locale-gen >/dev/null
    fi
}
