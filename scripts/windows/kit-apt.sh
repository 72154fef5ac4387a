#!/usr/bin/env bash
# A private apt configuration that fetches Debian source packages without touching the machine's
# own: a source list derived from the machine's "deb" entries as "deb-src" (same archives, suites,
# components and keys), with a lists folder and caches of its own. Sourced by windows-kit.sh.

# Writes the derived source list into "$1/sources.list.d/kit.sources".
kit_apt_write_sources() {
    local root=$1
    mkdir -p "$root/sources.list.d"
    : >"$root/sources.list"
    {
        # deb822 stanzas: keep enabled ones whose Types name "deb".
        local file
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] || continue
            awk 'BEGIN { RS = ""; FS = "\n" }
                {
                    deb = 0; enabled = 1; body = ""
                    for (i = 1; i <= NF; i++) {
                        line = $i
                        if (line ~ /^#/ || line ~ /^[ \t]/) continue
                        split(line, kv, ":")
                        key = kv[1]
                        value = substr(line, length(key) + 2)
                        sub(/^[ \t]+/, "", value)
                        if (key == "Types") { if (value ~ /(^| )deb( |$)/) deb = 1; continue }
                        if (key == "Enabled" && value == "no") enabled = 0
                        body = body key ": " value "\n"
                    }
                    if (deb && enabled) printf "Types: deb-src\n%s\n", body
                }' "$file"
        done
        # One-line entries "deb [options] uri suite components" become deb822 stanzas.
        for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$file" ] || continue
            awk '$1 == "deb" {
                    options = ""; i = 2
                    if ($2 ~ /^\[/) {
                        while ($i !~ /\]$/) { options = options " " $i; i++ }
                        options = options " " $i; i++
                        gsub(/[\[\]]/, "", options)
                    }
                    printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
                    for (j = i + 2; j <= NF; j++) printf " %s", $j
                    printf "\n"
                    n = split(options, parts, " ")
                    for (j = 1; j <= n; j++)
                        if (parts[j] ~ /^signed-by=/) printf "Signed-By: %s\n", substr(parts[j], 11)
                    printf "\n"
                }' "$file"
        done
    } >"$root/sources.list.d/kit.sources"
    if ! grep -q '^Types: deb-src' "$root/sources.list.d/kit.sources"; then
        echo "windows-kit: no Debian archive found in the machine's apt sources" >&2
        return 1
    fi
}

# Runs apt-get with the private configuration rooted at "$1".
kit_apt() {
    local root=$1
    shift
    mkdir -p "$root/lists/partial" "$root/cache/archives/partial"
    apt-get -o Dir::Etc::SourceList="$root/sources.list" \
        -o Dir::Etc::SourceParts="$root/sources.list.d" \
        -o Dir::State::Lists="$root/lists" \
        -o Dir::Cache="$root/cache" \
        -o Dir::State::status=/var/lib/dpkg/status \
        -o APT::Sandbox::User=root \
        "$@"
}

# Fetches and unpacks source package "$2" at version "$3" into folder "$1"; prints the unpacked folder.
kit_apt_source() {
    local root=$1 dest=$2 package=$3 version=$4
    mkdir -p "$dest"
    (cd "$dest" && kit_apt "$root" source -qq "$package=$version" >"$dest.log" 2>&1) ||
        { cat "$dest.log" >&2; return 1; }
    local folder
    folder=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "${package}-*" | head -n 1)
    [ -n "$folder" ] || { echo "windows-kit: apt-get source $package=$version unpacked nothing" >&2; return 1; }
    echo "$folder"
}

# Runs apt-cache with the same private configuration.
kit_apt_cache() {
    local root=$1
    shift
    apt-cache -o Dir::Etc::SourceList="$root/sources.list" \
        -o Dir::Etc::SourceParts="$root/sources.list.d" \
        -o Dir::State::Lists="$root/lists" \
        -o Dir::Cache="$root/cache" \
        "$@"
}
