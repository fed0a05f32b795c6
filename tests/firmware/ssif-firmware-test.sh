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

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/script-setup.sh"
source "$here/../../tools/ipmi/tests/console-sections.sh"
[[ $# -eq 4 ]] || usage
kind=$1 tool=$2 driver=$3 smbushc=$4
launcher=$here/../../scripts/qemu-machine.sh
need_files "$tool" "$driver" "$smbushc"
work_folder "ipmi-ssif-$kind" keep
guest_volume "$tool" ipmi.efi "$driver" IpmiTransport.efi "$smbushc" SmbusHc.efi

# The session, NAME|COMMAND, each command after "=== NAME" and with its
# status behind it.
load=('load-smbushc|load SmbusHc.efi' 'load-driver|load IpmiTransport.efi')
requests=('status|ipmi status' 'mc-info|ipmi mc info'
  # 68 bytes back: a start part, a middle and an end.
  'fru-read|ipmi raw 0x0a 0x11 0x00 0x00 0x00 0x40'
  # 40 bytes out: a start and an end part; read back.
  'fru-write|ipmi raw 0x0a 0x12 0x00 0x10 0x00 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35'
  'fru-read-back|ipmi raw 0x0a 0x11 0x00 0x10 0x00 0x23' 'smbios|ipmi smbios -t 38')
machine=(--bmc qemu --interface ssif --qemu-arg -global --qemu-arg ipmi-bmc-sim.fruareasize=512)
case $kind in
  first) session=("${load[@]}" "${requests[@]}") ;;
  after) session=("${load[1]}" 'status-before|ipmi status' 'mc-info-before|ipmi mc info' "${load[0]}"
    "${requests[@]}") ;;
  no-bmc)
    session=("${load[@]}" 'mc-info|ipmi mc info' 'mc-info-again|ipmi mc info')
    # QEMU's own record for smbus-ipmi at 42h, without the device.
    printf '\x26\x12\x00\x01\x04\x20\x20\xff\x84\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$work/type38.bin"
    machine=(--bmc none --smbios "file=$work/type38.bin")
    ;;
  *) echo "ssif-firmware-test: unknown kind '$kind'" >&2 && exit 2 ;;
esac
{
  echo 'fs0:'
  for entry in "${session[@]}"; do
    printf '%s\n' "echo === ${entry%%|*}" "${entry#*|}" 'echo rc %lasterror%'
  done
  printf '%s\n' 'echo === end' 'reset -s'
} | sed 's/$/\r/' >"$work/volume/startup.nsh"

rc=0
"$launcher" "${machine[@]}" --no-countdown --timeout 120 "$work/volume" >"$work/console.txt" \
  2>"$work/launcher.err" || rc=$?

console=$work/console.txt
problems=()
boot_problems "$rc" "$console" "$work/launcher.err"
expect() {  # expect NAME LINE: section NAME holds LINE
  console_block "$console" "$1" | grep -qxF -- "$2" || problems+=("'$1' does not say: $2")
}
answered() {
  for line in 'Interface     : SSIF (from SMBIOS type 38)' 'SMBus Address : 0x42 (7-bit)' \
    'KcsBaseAddress: 0x0000 (no I/O port: the BMC is on SMBus)'; do
    expect status "$line"
  done
  console_block "$console" mc-info | grep -qE '^Device ID +: 32$' || problems+=("mc info got no answer")
  expect fru-read ' 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00'
  expect fru-write ' 23'
  expect fru-read-back ' 23 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f'
  expect smbios $'\tSSIF SMBus Address: 0x42'
}
case $kind in
  first)
    ! grep -q '^Warning' "$console" || problems+=("a warning: $(grep '^Warning' "$console")")
    answered
    ;;
  after)
    expect load-driver 'Warning: SSIF BMC at SMBus address 0x42 waits for an SMBus host controller protocol (load SmbusHc.efi)'
    expect status-before 'SMBus Address : 0x42 (7-bit), no SMBus host controller yet (load SmbusHc.efi)'
    expect mc-info-before 'ipmi: Get Device ID: SendCommand: EFI_NOT_READY'
    answered
    ;;
  no-bmc)
    for name in mc-info mc-info-again; do
      expect "$name" 'ipmi: Get Device ID: SendCommand: IPMI_ERROR_TIMEOUT'
    done
    ;;
esac
TOOL_TEST_SHOW=${SSIF_TEST_SHOW:-0} verdict "$console" "SSIF firmware test '$kind'"
