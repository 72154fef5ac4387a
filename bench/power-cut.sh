#!/usr/bin/env bash
# A real power cut after "terminée": a backup, then a restore, each followed at once by the shutdown
# of an ext4 file system without flushing its journal or its data (EXT4_IOC_SHUTDOWN with
# EXT4_GOING_FLAGS_NOLOGFLUSH), as a cut of the power leaves the disk. The file system is mounted
# again and what the status file promised is checked: the archive and its sidecar a valid pair after
# the digit 1, the restored files whole and the marker gone after the digit 2.
# Needs root (a loop mount). Usage: bench/power-cut.sh [build folder]; prints what it found.
set -euo pipefail
build=${1:-build}
probe=$(realpath "$build/tests/archive/durability_probe")
work=$(mktemp -d)
image=$work/disk.img
mnt=$work/mnt
trap 'umount "$mnt" 2>/dev/null || true; rm -rf "$work"' EXIT

cut_power() {
    python3 - "$1" <<'PY'
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.ioctl(fd, 0x8004587D, struct.pack("I", 2))  # EXT4_IOC_SHUTDOWN, no log flush
PY
    umount "$mnt"
    mount -o loop "$image" "$mnt"
}

make_tree() {
    local base=$1 content=$2
    for folder in Logs Transfert Patients Mvmtn; do
        mkdir -p "$base/$folder/sub"
        for i in $(seq 1 200); do
            head -c $((1000 + i * 37)) /dev/urandom | base64 | sed "s/^/$content /" \
                >"$base/$folder/sub/f$i.txt"
        done
    done
    echo "$content" >"$base/index.inf"
    mkdir -p "$base/backup"
}

truncate -s 512M "$image"
mkfs.ext4 -q -F "$image"
mkdir -p "$mnt"
mount -o loop "$image" "$mnt"

base=$mnt/mirovel
make_tree "$base" old
sync
archive="$base/backup/MvBcK 12-11-2018 20-59-00.zip"
"$probe" backup "$base" "$archive"
cut_power "$mnt"
echo "after a backup and a power cut: status file '$(cat "$base/transit" 2>/dev/null)'," \
     "archive $(stat -c %s "$archive" 2>/dev/null || echo missing) bytes"
if "$probe" check "$base" "$archive"; then
    echo "  the archive and its sidecar are a valid pair"
else
    echo "  NOT A VALID PAIR"
fi

# The restore's archive made again and synced, so that this half tests the restore alone.
"$probe" backup "$base" "$archive"
sync
rm -f "$base/transit"
mkdir -p "$work/expected"
(cd "$work/expected" && unzip -q "$archive")
make_tree "$base" new
sync
"$probe" restore "$base" "$archive"
cut_power "$mnt"
echo "after a restore and a power cut: status file '$(cat "$base/transit" 2>/dev/null)'"
# Each file of the archive against what the data tree holds (the restore adds the comment folders).
differing=0
while IFS= read -r -d '' file; do
    cmp -s "$work/expected/$file" "$base/$file" || differing=$((differing + 1))
done < <(cd "$work/expected" && find . -type f -print0)
if [ "$differing" -eq 0 ]; then
    echo "  every restored file is whole and as in the archive"
else
    echo "  $differing RESTORED FILES DIFFER FROM THE ARCHIVE"
fi
if [ -e "$base/restauration-en-cours.txt" ]; then
    echo "  the marker of an unfinished restore is still there"
fi
