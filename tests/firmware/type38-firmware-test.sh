#!/usr/bin/env bash
# A machine whose SMBIOS type 38 structure names the BMC's interface as real
# servers' tables do. In the UEFI Shell the driver is loaded, ipmi status
# shows the interface and base it took, ipmi mc info must be answered, and
# ipmi smbios must say the same of the record.
#   bt       a real server's BT record at 0xE4 (given with -smbios file=, the
#            first type 38) with QEMU's BMC on isa-ipmi-bt at 0xE4: BT is spoken
#   bt-qemu  QEMU's BMC on isa-ipmi-bt with the record QEMU makes for it
#   smic     an SMIC record at 0xECF4 beside QEMU's BMC on KCS at 0xCA2: the
#            driver says why it keeps 0xCA2 and reaches the BMC there
#
# usage: type38-firmware-test.sh bt|bt-qemu|smic IPMI.efi DRIVER.efi
# environment: as scripts/qemu-machine.sh; TYPE38_TEST_SHOW=1 prints the
#   console also when the test passes
set -euo pipefail

if [[ $# -ne 3 ]]; then
  sed -n '13,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
kind=$1 tool=$2 driver=$3
launcher=$(dirname "${BASH_SOURCE[0]}")/../../scripts/qemu-machine.sh
# The structure's bytes: type 38, length 18, handle 0x0100; interface type,
# IPMI 2.0, BMC at 20h, no NV storage; Base Address with the I/O-space bit;
# modifier and interrupt 0; no strings.
bt_status=('Interface     : BT (from SMBIOS type 38)'
  'KcsBaseAddress: 0x00e4 (BT control 0x00e4, buffer 0x00e5, interrupt mask 0x00e6)')
case $kind in
  bt)
    record='\x26\x12\x00\x01\x03\x20\x20\xff\xe5\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    interface=bt warning='' status=("${bt_status[@]}") smbios_lines=('BT Base Port: 0x00E4')
    ;;
  bt-qemu)
    record='' interface=bt warning='' status=("${bt_status[@]}") smbios_lines=('BT Base Port: 0x00E4')
    ;;
  smic)
    record='\x26\x12\x00\x01\x02\x20\x20\xff\xf5\xec\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    interface=kcs
    warning='Warning: SMBIOS IPMI entry is for interface type SMIC, not KCS (SMIC is served only at 0xCA9-0xCAB) - using fixed value of 0xCA2'
    status=('KcsBaseAddress: 0x0ca2 (status/command port 0x0ca3)')
    smbios_lines=('KCS Base Port: 0x0CA2 (driver default)'
      'Driver Refuses Record: interface type SMIC, not KCS or BT')
    ;;
  *) echo "type38-firmware-test: unknown kind '$kind'" >&2 && exit 2 ;;
esac
for file in "$tool" "$driver"; do
  [[ -f $file ]] || { echo "type38-firmware-test: missing $file" >&2 && exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ipmi-type38-$kind.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/volume"
cp "$tool" "$work/volume/ipmi.efi"
cp "$driver" "$work/volume/IpmiTransport.efi"
smbios=()
if [[ -n $record ]]; then
  printf "$record" >"$work/type38.bin"
  smbios=(--smbios "file=$work/type38.bin")
fi
printf '%s\r\n' 'fs0:' 'load IpmiTransport.efi' 'ipmi status' 'ipmi mc info' 'ipmi smbios -t 38' \
  'reset -s' \
  >"$work/volume/startup.nsh"

rc=0
"$launcher" --bmc qemu --interface "$interface" "${smbios[@]}" --no-countdown --timeout 120 \
  "$work/volume" >"$work/console.txt" 2>"$work/launcher.err" || rc=$?

problems=()
[[ $rc -eq 0 ]] || problems+=("the boot failed (status $rc): $(cat "$work/launcher.err")")
if [[ -n $warning ]]; then
  [[ $(grep -cxF "$warning" "$work/console.txt") -eq 1 ]] || problems+=("not once: $warning")
elif grep -q '^Warning: SMBIOS' "$work/console.txt"; then
  problems+=("a warning at load: $(grep '^Warning: SMBIOS' "$work/console.txt")")
fi
for line in "${status[@]}"; do
  grep -qxF "$line" "$work/console.txt" || problems+=("ipmi status does not say: $line")
done
grep -qE '^Device ID +: 32$' "$work/console.txt" || problems+=("ipmi mc info got no answer")
for line in "${smbios_lines[@]}"; do
  grep -qxF $'\t'"$line" "$work/console.txt" || problems+=("ipmi smbios -t 38 does not say: $line")
done
if [[ ${#problems[@]} -gt 0 || -n ${TYPE38_TEST_SHOW:-} ]]; then
  cat "$work/console.txt"
fi
if [[ ${#problems[@]} -gt 0 ]]; then
  printf 'FAIL %s\n' "${problems[@]}" >&2
  echo "type 38 firmware test '$kind' FAILED" >&2
  exit 1
fi
echo "type 38 firmware test '$kind' passed"
