#!/usr/bin/env bash
# Writes a whole-stick disk image: an MBR with one FAT16 partition holding the
# given files in its root. Made with mtools, so it needs no root and no loop
# device; the same inputs always give the same bytes.
#
# usage: make-image.sh OUTPUT.img FILE[=PATH]...
#   FILE=PATH puts FILE at PATH in the image (EFI/BOOT/BOOTX64.EFI), making its
#   folders; a plain FILE goes to the root under its own name.
# environment: SOURCE_DATE_EPOCH, the time stamped on every directory entry
#   (default: the commit time of the sources, else 2026-01-01)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/script-setup.sh"

[[ $# -ge 2 ]] || usage
output=$1
shift
need_programs mformat:mtools mcopy:mtools mmd:mtools

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=""
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1767225600}
fi
# mtools stamps entries with this instead of the clock.
export SOURCE_DATE_EPOCH

# 32 MiB: FAT16 with room to spare, small enough to write in a moment. The
# partition starts at 1 MiB, as partitioning tools align it.
sector=512 total=65536 start=2048
heads=64 per_track=32
count=$((total - start))
# Fixed volume serial ("IPMI") and disk signature: nothing of the moment.
serial=49504d49

# CHS of an LBA in the 64-head, 32-sector geometry the BPB states too.
chs() {
  local lba=$1 c h s
  c=$((lba / (heads * per_track)))
  h=$(((lba / per_track) % heads))
  s=$((lba % per_track + 1))
  printf '\\x%02x\\x%02x\\x%02x' "$h" $((s | (c >> 8 & 3) << 6)) $((c & 255))
}
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

tmp=$output.tmp
rm -f "$tmp"
truncate -s $((total * sector)) "$tmp"
# Partition entry 1: not active, type 0Eh (FAT16, LBA addressed).
{
  printf '%b' "$(le32 $((16#$serial)))\\x00\\x00"
  printf '%b' "\\x00$(chs $start)\\x0e$(chs $((total - 1)))$(le32 $start)$(le32 $count)"
} | dd of="$tmp" bs=1 seek=440 conv=notrunc status=none
printf '\x55\xaa' | dd of="$tmp" bs=1 seek=510 conv=notrunc status=none

fs="$tmp@@$((start * sector))"
mformat -i "$fs" -T "$count" -h "$heads" -s "$per_track" -H "$start" -c 4 \
  -v IPMI -N "$serial" ::
for file in "$@"; do
  if [[ $file == *=* ]]; then
    path=${file#*=}
    folder=""
    IFS=/ read -ra parts <<<"${path%/*}"
    for part in "${parts[@]}"; do
      folder+=/$part
      mmd -D s -i "$fs" "::$folder" 2>/dev/null || true
    done
    mcopy -i "$fs" "${file%%=*}" "::$path"
  else
    mcopy -i "$fs" "$file" ::
  fi
done
# An unchanged image keeps its file time, so nothing downstream reruns.
if cmp -s "$tmp" "$output"; then
  rm -f "$tmp"
else
  mv -f "$tmp" "$output"
fi
