#!/usr/bin/env bash
# Builds age.exe and age-keygen.exe for 64-bit Windows from Debian's own source of age, so that the
# Windows package ships the tool its recovery sheet names and the practice downloads nothing.
#
# Debian's Go builds them in GOPATH mode: the Go libraries age imports come from Debian's -dev
# packages under /usr/share/gocode, except golang.org/x/sys/windows, which golang-golang-x-sys-dev
# leaves out; that one comes from the golang-golang-x-sys source package. The sources are fetched
# with apt-get source through a private apt configuration (deb-src twins of this machine's own
# entries, its own lists folder), so the machine's apt setup is left as it is.
#
# The result is cached by a hash of this script and of the versions it builds from. The last line
# on standard output is the folder that holds age.exe, age-keygen.exe and age-LICENSE.txt.
# With --cached it installs, fetches and builds nothing: it prints the folder of a build already
# made from the sources apt last listed, or fails.
set -euo pipefail

cached_only=0
[ "${1:-}" = --cached ] && cached_only=1

script=$(readlink -f "$0")
cd "$(dirname "$script")/.."
# shellcheck source=ensure-packages.sh
. scripts/ensure-packages.sh
[ "$cached_only" -eq 1 ] || kestrova_ensure_packages

cache_root=${KESTROVA_CACHE:-/var/cache/kestrova}/windows-age
apt_root=$cache_root/apt
[ "$cached_only" -eq 0 ] || [ -d "$apt_root/lists" ] || exit 1
if [ ! -w "$(dirname "$cache_root")" ] && [ ! -w "$cache_root" ]; then
    kestrova_as_root mkdir -p "$cache_root"
    kestrova_as_root chown "$(id -u):$(id -g)" "$cache_root"
fi
mkdir -p "$apt_root/lists/partial" "$apt_root/sources.list.d"

# deb-src twins of the machine's enabled Debian entries: the same archives, suites and components.
derive_sources() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v RS= '
            /(^|\n)Types:[^\n]*deb([ \n]|$)/ && /debian-archive-keyring/ {
                n = split($0, lines, "\n")
                out = ""
                for (i = 1; i <= n; i++) {
                    if (lines[i] ~ /^#/) continue
                    if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                    out = out lines[i] "\n"
                }
                print out
            }' "$file"
    done
    local type uri suite components
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" |
            while read -r type uri suite components; do
                [ "$type" = deb ] && [ -n "$components" ] || continue
                printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' \
                    "$uri" "$suite" "$components"
            done
    done
}
derive_sources >"$apt_root/sources.list.d/kestrova-src.sources"
if ! grep -q '^URIs:' "$apt_root/sources.list.d/kestrova-src.sources"; then
    echo "windows-age: no Debian entry in this machine's apt sources to fetch age's source from" >&2
    exit 1
fi

apt_private() {
    apt-get -q \
        -o Dir::Etc::SourceList=/dev/null \
        -o Dir::Etc::SourceParts="$apt_root/sources.list.d" \
        -o Dir::State::Lists="$apt_root/lists" \
        -o Dir::Cache="$apt_root/cache" \
        -o Debug::NoLocking=1 \
        -o APT::Sandbox::User="$(id -un)" \
        "$@"
}

mkdir -p "$apt_root/cache/archives/partial"
[ "$cached_only" -eq 1 ] || apt_private update >&2

# The source versions apt would fetch, read from the .dsc names without fetching anything.
source_version() {
    apt_private source --print-uris "$1" 2>/dev/null |
        sed -n "s/^'[^']*' \($1_[^ ]*\)\.dsc .*/\1/p" | head -n 1
}
age_source=$(source_version age)
sys_source=$(source_version golang-golang-x-sys)
if [ -z "$age_source" ] || [ -z "$sys_source" ]; then
    echo "windows-age: apt offers no source of age or golang-golang-x-sys" >&2
    exit 1
fi

libraries=(golang-filippo-edwards25519-dev golang-golang-x-crypto-dev golang-golang-x-sys-dev
    golang-golang-x-term-dev)
recipe=$(
    cat "$script"
    echo "$age_source $sys_source"
    go version
    dpkg-query -W -f '${Package} ${Version}\n' "${libraries[@]}"
)
hash=$(printf '%s' "$recipe" | sha256sum | cut -c1-16)
result=$cache_root/$hash
if [ -f "$result/age.exe" ] && [ -f "$result/age-keygen.exe" ] && [ -f "$result/age-LICENSE.txt" ]; then
    echo "$result"
    exit 0
fi
[ "$cached_only" -eq 0 ] || exit 1

work=$(mktemp -d "$cache_root/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt_private source --download-only age golang-golang-x-sys >&2 &&
    dpkg-source -x --no-check "$age_source.dsc" age >&2 &&
    dpkg-source -x --no-check "$sys_source.dsc" x-sys >&2)

# GOPATH: age and golang.org/x/sys of our own first, Debian's Go libraries after them.
gopath=$work/gopath
mkdir -p "$gopath/src/filippo.io" "$gopath/src/golang.org/x"
mv "$work/age" "$gopath/src/filippo.io/age"
mv "$work/x-sys" "$gopath/src/golang.org/x/sys"

staging=$work/out
upstream=${age_source#age_}
upstream=${upstream%-*}
mkdir -p "$staging"
for tool in age age-keygen; do
    (cd "$gopath/src/filippo.io/age" &&
        env GO111MODULE=off GOOS=windows GOARCH=amd64 CGO_ENABLED=0 \
            GOPATH="$gopath:/usr/share/gocode" GOCACHE="$work/gocache" GOFLAGS= \
            go build -trimpath -ldflags "-s -w -X main.Version=$upstream" \
            -o "$staging/$tool.exe" "filippo.io/age/cmd/$tool" >&2)
done
cp "$gopath/src/filippo.io/age/LICENSE" "$staging/age-LICENSE.txt"

mkdir -p "$result"
cp "$staging/age.exe" "$staging/age-keygen.exe" "$staging/age-LICENSE.txt" "$result/"
echo "$result"
