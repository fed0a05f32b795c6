#!/usr/bin/env bash
# The stick image in the UEFI Shell under QEMU: OVMF with QEMU's BMC, the
# image on a USB stick behind an xHCI controller, and an empty disk before it,
# so that the stick is not fs0:. The Shell finds startup.nsh on the stick and
# runs it; the console must show the driver loaded and the BMC's Get Device ID
# decoded. The boot uses a copy whose startup.nsh ends in "reset -s", so that
# QEMU exits once the stick's own commands are done.
#
# usage: stick-test.sh IMAGE.img
# environment: as scripts/qemu-machine.sh; STICK_TEST_TIMEOUT seconds (default 120),
#   STICK_TEST_SHOW=1 prints the console also when the test passes
set -euo pipefail

if [[ $# -ne 1 ]]; then
  sed -n '9,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
image=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
launcher=$here/../../scripts/qemu-machine.sh
[[ -f $image ]] || { echo "stick-test: missing $image" >&2 && exit 2; }
for tool in mtype mcopy; do
  command -v "$tool" >/dev/null || { echo "stick-test: $tool not found (Debian package mtools)" >&2 && exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ipmi-stick.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/disk"
cp "$image" "$work/stick.img"
# The FAT partition's first sector, from partition entry 1 of the MBR.
start=$(od -An -t u4 -j 454 -N 4 "$work/stick.img" | tr -d ' ')
fs="$work/stick.img@@$((start * 512))"
mtype -i "$fs" ::startup.nsh >"$work/startup.nsh"
printf 'reset -s\r\n' >>"$work/startup.nsh"
mcopy -o -i "$fs" "$work/startup.nsh" ::startup.nsh

rc=0
"$launcher" --usb "$work/stick.img" --no-countdown --timeout "${STICK_TEST_TIMEOUT:-120}" \
  "$work/disk" >"$work/console.txt" 2>"$work/launcher.err" || rc=$?

# Lines that must appear, exactly or (written ~regex) matching.
want=(
  "~Image 'FS[0-9]+:\\\\IpmiTransport.efi' loaded at [0-9A-F]+ - Success"
  'Revision      : 0x00010002'
  'KcsBaseAddress: 0x0ca2 (status/command port 0x0ca3)'
  'Device ID                 : 32'
  'Firmware Revision         : 0.00'
  'IPMI Version              : 2.0'
  'Device Available          : yes'
)
problems=()
[[ $rc -eq 0 ]] || problems+=("the boot failed (status $rc): $(cat "$work/launcher.err")")
for line in "${want[@]}"; do
  if [[ $line == "~"* ]]; then
    grep -Eq -- "^${line#\~}\$" "$work/console.txt" || problems+=("no line matching /${line#\~}/")
  else
    grep -Fxq -- "$line" "$work/console.txt" || problems+=("no line '$line'")
  fi
done
if [[ ${#problems[@]} -ne 0 ]]; then
  cat "$work/console.txt"
  printf 'FAIL %s\n' "${problems[@]}" >&2
  echo "stick test FAILED" >&2
  exit 1
fi
[[ ${STICK_TEST_SHOW:-0} == 1 ]] && cat "$work/console.txt"
echo "stick test passed"
