#!/usr/bin/env bash
# A machine whose SMBIOS type 38 structure describes an interface the KCS
# transport cannot drive, as real servers carry them (a BT interface at 0xE4,
# an SMIC one at 0xECF4), beside QEMU's BMC on KCS at 0xCA2. In the UEFI
# Shell the driver is loaded: it must print why it keeps 0xCA2, publish that
# base (ipmi status) and still reach the BMC (ipmi mc info); ipmi smbios must
# say the same of the record.
#
# usage: type38-firmware-test.sh bt|smic IPMI.efi DRIVER.efi
# environment: as scripts/qemu-machine.sh; TYPE38_TEST_SHOW=1 prints the
#   console also when the test passes
set -euo pipefail

if [[ $# -ne 3 ]]; then
  sed -n '8,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
kind=$1 tool=$2 driver=$3
launcher=$(dirname "${BASH_SOURCE[0]}")/../../scripts/qemu-machine.sh
# The structure's bytes: type 38, length 18, handle 0x0100; interface type,
# IPMI 2.0, BMC at 20h, no NV storage; Base Address with the I/O-space bit;
# modifier and interrupt 0; no strings.
case $kind in
  bt)
    record='\x26\x12\x00\x01\x03\x20\x20\xff\xe5\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    warning='Warning: SMBIOS IPMI entry is for interface type BT, not KCS - using fixed value of 0xCA2'
    refusal='interface type BT, not KCS'
    ;;
  smic)
    record='\x26\x12\x00\x01\x02\x20\x20\xff\xf5\xec\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    warning='Warning: SMBIOS IPMI entry is for interface type SMIC, not KCS (SMIC is served only at 0xCA9-0xCAB) - using fixed value of 0xCA2'
    refusal='interface type SMIC, not KCS'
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
printf "$record" >"$work/type38.bin"
printf '%s\r\n' 'fs0:' 'load IpmiTransport.efi' 'ipmi status' 'ipmi mc info' 'ipmi smbios -t 38' \
  'reset -s' \
  >"$work/volume/startup.nsh"

rc=0
"$launcher" --bmc qemu --smbios "file=$work/type38.bin" --no-countdown --timeout 120 \
  "$work/volume" >"$work/console.txt" 2>"$work/launcher.err" || rc=$?

problems=()
[[ $rc -eq 0 ]] || problems+=("the boot failed (status $rc): $(cat "$work/launcher.err")")
[[ $(grep -cxF "$warning" "$work/console.txt") -eq 1 ]] || problems+=("not once: $warning")
grep -qxF 'KcsBaseAddress: 0x0ca2 (status/command port 0x0ca3)' "$work/console.txt" ||
  problems+=("ipmi status does not show the base 0xCA2")
grep -qE '^Device ID +: 32$' "$work/console.txt" || problems+=("ipmi mc info got no answer")
for line in 'KCS Base Port: 0x0CA2 (driver default)' "Driver Refuses Record: $refusal"; do
  grep -qxF $'\t'"$line" "$work/console.txt" || problems+=("ipmi smbios -t 38 does not say: $line")
done
if [[ ${#problems[@]} -gt 0 || -n ${TYPE38_TEST_SHOW:-} ]]; then
  cat "$work/console.txt"
fi
if [[ ${#problems[@]} -gt 0 ]]; then
  printf 'type 38 firmware test %s FAILED: %s\n' "$kind" "${problems[@]}" >&2
  exit 1
fi
echo "type 38 firmware test '$kind' passed"
