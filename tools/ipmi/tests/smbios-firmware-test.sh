#!/usr/bin/env bash
# `ipmi smbios` in the UEFI Shell under QEMU against dmidecode on the same
# table. The Shell prints the view and `ipmi smbios -u`; smbios-compare turns
# the latter back into a table for `dmidecode --from-dump` and compares line by
# line. Given a real table, QEMU gets its structures one file each (`-smbios
# file=`, type 127 left out, as many sockets as type 4 structures), and the
# firmware must publish them byte for byte. The guest's `ipmi smbios -q` and
# `-s KEYWORD` (each keyword dmidecode lists) must equal dmidecode's on the
# same table.
#
# usage: smbios-firmware-test.sh TABLE|ovmf|ovmf-64|ovmf-3only IPMI.efi SMBIOS-COMPARE
#   TABLE       a --from-dump file (entry point at 0, structure table at 32)
#   ovmf        OVMF's own table
#   ovmf-64     OVMF's own table with QEMU's smbios-entry-point-type=64
#   ovmf-3only  the same, its 2.x entry point removed first (Smbios3Only.efi,
#               beside IPMI.efi), as firmware that publishes only SMBIOS 3
# environment: as scripts/qemu-machine.sh; SMBIOS_TEST_TIMEOUT seconds (default 150);
#   SMBIOS_TEST_SHOW=1 prints the comparison's lines also when it passes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../scripts/script-setup.sh"
source "$here/console-sections.sh"
[[ $# -eq 3 ]] || usage
table=$1 tool=$2 compare=$3
launcher=$here/../../../scripts/qemu-machine.sh
need_files "$tool" "$compare"

work_folder ipmi-smbios keep
guest_volume "$tool" ipmi.efi
mkdir -p "$work/structures"

machine=(--bmc none)
given=()
case $table in
  ovmf) name=ovmf ;;
  # What OVMF 2022.11 publishes then: both a 3.x ("_SM3_", 3.0.0) and a 2.x
  # entry point (which says 3.0) for the same table, so the view shows the
  # 2.x table and names the 3.x one. No QEMU option leaves the 2.x one out:
  # ovmf-3only removes it from the configuration table before the view runs.
  ovmf-64) name=ovmf-64 machine+=(--machine smbios-entry-point-type=64) ;;
  ovmf-3only)
    name=ovmf-3only machine+=(--machine smbios-entry-point-type=64)
    helper=$(dirname "$tool")/Smbios3Only.efi
    need_files "$helper"
    cp "$helper" "$work/volume/Smbios3Only.efi"
    ;;
  *)
    need_files "$table"
    name=$(basename "$table")
    given=("$table")
    # One file per structure: formatted area, strings and double NUL.
    python3 - "$table" "$work/structures" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
length, count = struct.unpack_from('<H', data, 22)[0], struct.unpack_from('<H', data, 28)[0]
at, end, sockets = 32, 32 + length, 0
for index in range(count):
    if at + 4 > end:
        break
    stop = at + data[at + 1]
    while data[stop:stop + 2] != b'\0\0':
        stop += 1
    if data[at] == 4:
        sockets += 1
    if data[at] != 127:
        open('%s/%03d.bin' % (sys.argv[2], index), 'wb').write(data[at:stop + 2])
    at = stop + 2
open(sys.argv[2] + '/sockets', 'w').write(str(max(sockets, 1)))
EOF
    sockets=$(cat "$work/structures/sockets")
    machine+=(--machine smbios-entry-point-type=32 --qemu-arg -smp --qemu-arg "$sockets,sockets=$sockets")
    for file in "$work"/structures/*.bin; do machine+=(--smbios "file=$file"); done
    ;;
esac
keywords=$( (dmidecode -s 2>&1 || true) | sed -n "s/^  \([a-z-]*\)$/\1/p")
[[ -n $keywords ]] || { echo "smbios-firmware-test: dmidecode lists no -s keywords" >&2 && exit 2; }

{
  echo '@echo -off'
  echo 'fs0:'
  [[ $name == ovmf-3only ]] && echo 'Smbios3Only.efi'
  echo 'echo === view'
  echo 'ipmi smbios'
  echo 'echo === dump'
  echo 'ipmi smbios -u'
  echo 'echo === quiet'
  echo 'ipmi smbios -q'
  for keyword in $keywords; do
    echo "echo === s-$keyword"
    echo "ipmi smbios -s $keyword"
  done
  echo 'echo === end'
  echo 'reset -s'
} | sed 's/$/\r/' >"$work/volume/startup.nsh"

rc=0
"$launcher" "${machine[@]}" --no-countdown --timeout "${SMBIOS_TEST_TIMEOUT:-150}" "$work/volume" \
  >"$work/console.txt" 2>"$work/launcher.err" || rc=$?
if [[ $rc -ne 0 ]]; then
  echo "smbios-firmware-test $name: QEMU ended with $rc" >&2
  cat "$work/launcher.err" >&2
  tail -n 30 "$work/console.txt" >&2
  exit 1
fi
section() { console_block "$work/console.txt" "$1"; }
section view >"$work/view.txt"
section dump >"$work/dump.txt"

status=0
SMBIOS_COMPARE_SAVE=$work/table.bin "$compare" "$name" "$work/view.txt" "$work/dump.txt" \
  "${given[@]}" >"$work/compare.txt" || status=$?
if [[ -s $work/table.bin ]]; then
  section quiet >"$work/quiet.txt"
  "$compare" --file "$name -q" "$work/quiet.txt" "$work/table.bin" -q >>"$work/compare.txt" || status=1
  for keyword in $keywords; do
    ours=$(section "s-$keyword" | sed 's/\r$//')
    theirs=$(dmidecode --from-dump "$work/table.bin" -s "$keyword" 2>&1)
    if [[ $ours != "$theirs" ]]; then
      printf '%s -s %s: ipmi.efi printed %q, dmidecode %q\n' "$name" "$keyword" "$ours" "$theirs" >>"$work/compare.txt"
      status=1
    fi
  done
fi
if [[ $status -ne 0 || -n ${SMBIOS_TEST_SHOW:-} ]]; then
  cat "$work/compare.txt"
else
  head -n 1 "$work/compare.txt"
fi
exit "$status"
