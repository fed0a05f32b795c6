#!/usr/bin/env bash
# QEMU's BMC on SSIF (smbus-ipmi at 42h on q35's ICH9 SMBus, QEMU's type 38
# naming it) with SmbusHc.efi providing the SMBus host controller protocol:
#   first   SmbusHc.efi loaded before the driver: no warning, ipmi status
#           names SSIF from SMBIOS type 38 at 0x42, mc info and a multi-part
#           read (a 64-byte FRU read) and write (a 40-byte request) answered
#   after   the driver loaded first: its warning, a request refused with
#           EFI_NOT_READY, then SmbusHc.efi loaded and the same answered
#   no-bmc  QEMU's type 38 for SSIF given by hand, no BMC on the bus: each
#           request fails, and the next still reaches the bus
#
# usage: ssif-firmware-test.sh first|after|no-bmc IPMI.efi DRIVER.efi SMBUSHC.efi
# environment: as scripts/qemu-machine.sh; SSIF_TEST_SHOW=1 prints the console
#   also when the test passes
set -euo pipefail

if [[ $# -ne 4 ]]; then
  sed -n '12,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
kind=$1 tool=$2 driver=$3 smbushc=$4
launcher=$(dirname "${BASH_SOURCE[0]}")/../../scripts/qemu-machine.sh
for file in "$tool" "$driver" "$smbushc"; do
  [[ -f $file ]] || { echo "ssif-firmware-test: missing $file" >&2 && exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/ipmi-ssif-$kind.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/volume"
cp "$tool" "$work/volume/ipmi.efi"
cp "$driver" "$work/volume/IpmiTransport.efi"
cp "$smbushc" "$work/volume/SmbusHc.efi"

waiting='Warning: SSIF BMC at SMBus address 0x42 waits for an SMBus host controller protocol (load SmbusHc.efi)'
status=('Interface     : SSIF (from SMBIOS type 38)' 'SMBus Address : 0x42 (7-bit)'
  'KcsBaseAddress: 0x0000 (no I/O port: the BMC is on SMBus)')
# Each command after an "=== name" marker (its text, options' dashes left out:
# the Shell's echo takes them for its own) and with its status behind it.
marker() { echo "=== ${1// -/ }"; }
session() { for command in "$@"; do printf '%s\r\n' "echo $(marker "$command")" "$command" 'echo rc %lasterror%'; done; }
requests=('ipmi status' 'ipmi mc info' 'ipmi raw 0x0a 0x11 0x00 0x00 0x00 0x40'
  'ipmi raw 0x0a 0x12 0x00 0x10 0x00 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35'
  'ipmi raw 0x0a 0x11 0x00 0x10 0x00 0x23' 'ipmi smbios -t 38')
machine=(--bmc qemu --interface ssif --qemu-arg -global --qemu-arg ipmi-bmc-sim.fruareasize=512)
{
  printf '%s\r\n' 'fs0:'
  case $kind in
    first) session 'load SmbusHc.efi' 'load IpmiTransport.efi' "${requests[@]}" ;;
    after) session 'load IpmiTransport.efi' 'ipmi status' 'ipmi mc info' 'load SmbusHc.efi' "${requests[@]}" ;;
    no-bmc) session 'load SmbusHc.efi' 'load IpmiTransport.efi' 'ipmi mc info' 'ipmi mc info' ;;
    *) echo "ssif-firmware-test: unknown kind '$kind'" >&2 && exit 2 ;;
  esac
  printf '%s\r\n' 'echo === end' 'reset -s'
} >"$work/volume/startup.nsh"
if [[ $kind == no-bmc ]]; then
  # QEMU's own record for smbus-ipmi at 42h, without the device.
  printf '\x26\x12\x00\x01\x04\x20\x20\xff\x84\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$work/type38.bin"
  machine=(--bmc none --smbios "file=$work/type38.bin")
fi

rc=0
"$launcher" "${machine[@]}" --no-countdown --timeout 120 "$work/volume" >"$work/console.txt" \
  2>"$work/launcher.err" || rc=$?

# section NAME [NTH]: the console lines after the NTH "=== NAME" marker.
section() {
  awk -v name="$(marker "$1")" -v nth="${2:-1}" '$0 == name { seen++; inside = seen == nth; next }
    /^=== / { inside = 0 } inside' "$work/console.txt"
}
problems=()
[[ $rc -eq 0 ]] || problems+=("the boot failed (status $rc): $(cat "$work/launcher.err")")
grep -qxF '=== end' "$work/console.txt" || problems+=("the session did not reach its end")
expect() {  # expect NAME NTH LINE: the section holds LINE
  section "$1" "$2" | grep -qxF -- "$3" || problems+=("'$1' does not say: $3")
}
answered() {  # answered NTH: the requests' answers, at their NTH run
  for line in "${status[@]}"; do expect 'ipmi status' "$1" "$line"; done
  section 'ipmi mc info' "$1" | grep -qE '^Device ID +: 32$' || problems+=("mc info got no answer")
  # 68 bytes back: a start part, a middle and an end.
  expect 'ipmi raw 0x0a 0x11 0x00 0x00 0x00 0x40' 1 ' 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00'
  # 40 bytes out: a start and an end part; read back.
  expect "${requests[3]}" 1 ' 23'
  expect 'ipmi raw 0x0a 0x11 0x00 0x10 0x00 0x23' 1 ' 23 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f'
  expect 'ipmi smbios -t 38' 1 $'\tSSIF SMBus Address: 0x42'
}
case $kind in
  first)
    ! grep -q '^Warning' "$work/console.txt" || problems+=("a warning: $(grep '^Warning' "$work/console.txt")")
    answered 1
    ;;
  after)
    expect 'load IpmiTransport.efi' 1 "$waiting"
    expect 'ipmi status' 1 'SMBus Address : 0x42 (7-bit), no SMBus host controller yet (load SmbusHc.efi)'
    section 'ipmi mc info' 1 | grep -q 'EFI_NOT_READY' || problems+=("mc info before SmbusHc.efi is not refused as not ready")
    answered 2
    ;;
  no-bmc)
    for nth in 1 2; do
      section 'ipmi mc info' "$nth" | grep -q 'IPMI_ERROR_TIMEOUT' ||
        problems+=("mc info $nth does not fail for want of an answer")
    done
    ;;
esac
if [[ ${#problems[@]} -gt 0 || -n ${SSIF_TEST_SHOW:-} ]]; then
  cat "$work/console.txt"
fi
if [[ ${#problems[@]} -gt 0 ]]; then
  printf 'FAIL %s\n' "${problems[@]}" >&2
  echo "SSIF firmware test '$kind' FAILED" >&2
  exit 1
fi
echo "SSIF firmware test '$kind' passed"
