#!/usr/bin/env bash
# Where the driver finds the BMC's interface, in the UEFI Shell under OVMF:
# the driver is loaded, ipmi status must name the interface and where it came
# from, ipmi mc info must be answered, ipmi smbios must say of a type 38
# record what the driver made of it, and the load must print no other line
# than the one the case expects.
#   bt       a real server's type 38 BT record at 0xE4 (given with -smbios
#            file=, the first type 38) with QEMU's BMC on isa-ipmi-bt at 0xE4:
#            BT is spoken
#   bt-qemu  QEMU's BMC on isa-ipmi-bt with the record QEMU makes for it
#   smic     an SMIC record at 0xECF4 beside QEMU's BMC on KCS at 0xCA2: the
#            driver says why it keeps 0xCA2 and reaches the BMC there
#   pci-kcs-qemu, pci-kcs-openipmi, pci-bt-qemu, pci-bt-openipmi
#            QEMU's BMC or ipmi_sim on pci-ipmi-kcs or pci-ipmi-bt (00:02.0,
#            no type 38 for it): found through PCI
#   spmi     an SPMI table (-acpitable) naming the PCI KCS interface's
#            registers at 0x6060, where OVMF puts its BAR: SPMI comes first
#   spmi-disagrees  QEMU's BMC on isa-ipmi-kcs (type 38: KCS at 0xCA2) and an
#            SPMI table naming BT at 0xE4: type 38 holds, the load says so
#
# usage: interface-firmware-test.sh CASE IPMI.efi DRIVER.efi [MAKE-SPMI]
#   MAKE-SPMI (tests/firmware/MakeSpmi.cpp) for the spmi cases
# environment: as scripts/qemu-machine.sh; INTERFACE_TEST_SHOW=1 prints the
#   console also when the test passes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/script-setup.sh"
source "$here/../../tools/ipmi/tests/console-sections.sh"
[[ $# -ge 3 && $# -le 4 ]] || usage
kind=$1 tool=$2 driver=$3 make_spmi=${4:-}
launcher=$here/../../scripts/qemu-machine.sh
kcs_ports='~KcsBaseAddress: 0x[0-9a-f]{4} \(status/command port 0x[0-9a-f]{4}\)'
bt_ports='~KcsBaseAddress: 0x[0-9a-f]{4} \(BT control 0x[0-9a-f]{4}, buffer 0x[0-9a-f]{4}, interrupt mask 0x[0-9a-f]{4}\)'
bt_status=('Interface     : BT (from SMBIOS type 38)'
  'KcsBaseAddress: 0x00e4 (BT control 0x00e4, buffer 0x00e5, interrupt mask 0x00e6)')
# Per case: the launcher's BMC and interface; a type 38 structure's bytes
# (type 38, length 18, handle 0x0100; interface type, IPMI 2.0, BMC at 20h,
# no NV storage; Base Address with the I/O-space bit; modifier and interrupt
# 0; no strings); an SPMI table as make-spmi's arguments; the status lines
# (~ a regular expression), the one load line, the smbios -t 38 lines.
bmc=qemu record='' spmi='' warning='' smbios_lines=()
case $kind in
  bt)
    record='\x26\x12\x00\x01\x03\x20\x20\xff\xe5\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    interface=bt status=("${bt_status[@]}") smbios_lines=('BT Base Port: 0x00E4')
    ;;
  bt-qemu)
    interface=bt status=("${bt_status[@]}") smbios_lines=('BT Base Port: 0x00E4')
    ;;
  smic)
    record='\x26\x12\x00\x01\x02\x20\x20\xff\xf5\xec\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    interface=kcs
    warning='Warning: SMBIOS IPMI entry is for interface type SMIC, not KCS (SMIC is served only at 0xCA9-0xCAB) - using fixed value of 0xCA2'
    status=('Interface     : KCS, or SMIC at 0x0ca9 if nothing answers at 0x0ca2 (fixed default)'
      'KcsBaseAddress: 0x0ca2 (status/command port 0x0ca3)')
    smbios_lines=('KCS Base Port: 0x0CA2 (driver default)'
      'Driver Refuses Record: interface type SMIC, not KCS or BT')
    ;;
  pci-kcs-qemu | pci-kcs-openipmi | pci-bt-qemu | pci-bt-openipmi)
    bmc=${kind##*-} interface=${kind%-*} name=KCS ports=$kcs_ports
    [[ $interface == pci-bt ]] && name=BT ports=$bt_ports
    status=("Interface     : $name (from PCI 00:02.0)" "$ports")
    ;;
  spmi)
    interface=pci-kcs spmi='kcs io 8 0x6060'
    status=('Interface     : KCS (from ACPI SPMI)'
      'KcsBaseAddress: 0x6060 (status/command port 0x6061)')
    ;;
  spmi-disagrees)
    interface=kcs spmi='bt io 8 0xe4'
    status=('Interface     : KCS (from SMBIOS type 38)'
      'KcsBaseAddress: 0x0ca2 (status/command port 0x0ca3)')
    warning='Warning: ACPI SPMI names BT at I/O 0xE4, SMBIOS type 38 KCS at I/O 0xCA2 - using SMBIOS type 38'
    ;;
  *) echo "interface-firmware-test: unknown case '$kind'" >&2 && exit 2 ;;
esac
# An spmi case without MAKE-SPMI is told so by name.
need_files "$tool" "$driver" ${spmi:+"${make_spmi:-MAKE-SPMI}"}

work_folder "ipmi-interface-$kind" remove
guest_volume "$tool" ipmi.efi "$driver" IpmiTransport.efi
machine=(--bmc "$bmc" --interface "$interface")
if [[ -n $record ]]; then
  printf "$record" >"$work/type38.bin"
  machine+=(--smbios "file=$work/type38.bin")
fi
if [[ -n $spmi ]]; then
  # shellcheck disable=SC2086 # make-spmi's four arguments
  "$make_spmi" $spmi "$work/spmi.bin"
  machine+=(--qemu-arg -acpitable --qemu-arg "file=$work/spmi.bin")
fi
printf '%s\r\n' 'fs0:' 'load IpmiTransport.efi' 'ipmi status' 'ipmi mc info' 'ipmi smbios -t 38' \
  'reset -s' \
  >"$work/volume/startup.nsh"

rc=0
"$launcher" "${machine[@]}" --no-countdown --timeout 120 "$work/volume" >"$work/console.txt" \
  2>"$work/launcher.err" || rc=$?

problems=()
[[ $rc -eq 0 ]] || problems+=("the boot failed (status $rc): $(cat "$work/launcher.err")")
if [[ -n $warning ]]; then
  [[ $(grep -cxF "$warning" "$work/console.txt") -eq 1 ]] || problems+=("not once: $warning")
fi
while read -r line; do
  [[ $line == "$warning" ]] || problems+=("a line at load: $line")
done < <(grep '^Warning' "$work/console.txt" || true)
for line in "${status[@]}"; do
  if [[ $line == "~"* ]]; then
    grep -Eqx -- "${line#\~}" "$work/console.txt" || problems+=("ipmi status has no line matching /${line#\~}/")
  else
    grep -qxF -- "$line" "$work/console.txt" || problems+=("ipmi status does not say: $line")
  fi
done
grep -qE '^Device ID +: [0-9]+$' "$work/console.txt" || problems+=("ipmi mc info got no answer")
for line in "${smbios_lines[@]}"; do
  grep -qxF $'\t'"$line" "$work/console.txt" || problems+=("ipmi smbios -t 38 does not say: $line")
done
TOOL_TEST_SHOW=${INTERFACE_TEST_SHOW:+1} verdict "$work/console.txt" "interface firmware test '$kind'"
