#!/usr/bin/env bash
# The driver end to end: installs what is missing, builds everything, then
# boots OVMF under QEMU with a BMC on KCS into the UEFI Shell. Its startup.nsh
# loads IpmiTransport.efi with the Shell's load command, runs a provisioning
# session with the ipmi tool over the installed protocol and powers off.
# Prints the console as plain text.
#
# usage: scripts/demo.sh [--interactive] [--qemu-bmc | --openipmi] [--interface NAME]
#                       [--bt] [--port PORT]
#   --interactive  stay in the Shell after the commands (Ctrl-A X quits QEMU)
#   --qemu-bmc     QEMU's own emulated BMC instead of OpenIPMI's ipmi_sim (with
#                  the project's sensors, FRU, SEL, users and LAN settings);
#                  the session is then status, mc info, smbios -t 38, raw 0x06 0x01
#   --openipmi     OpenIPMI's ipmi_sim, the default; ipmitool then reads the
#                  same BMC over LAN, for comparison
#   --interface NAME  the BMC's system interface (scripts/qemu-machine.sh's):
#                  kcs (isa-ipmi-kcs, the default); bt (isa-ipmi-bt at 0xe4),
#                  found through SMBIOS type 38; ssif (smbus-ipmi at 42h on the
#                  ICH9's SMBus), found through type 38, SmbusHc.efi loaded first;
#                  pci-kcs, pci-bt (pci-ipmi-kcs, pci-ipmi-bt at 00:02.0), found
#                  through PCI
#   --bt           the same as --interface bt
#   --port PORT    the BMC's ISA interface at another I/O port, e.g. 0xca8: the
#                  driver finds it through SMBIOS type 38
set -euo pipefail

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/script-setup.sh"

interactive=0 interface=kcs machine=(--bmc openipmi)
while [[ $# -gt 0 ]]; do
  case $1 in
    --interactive) interactive=1 && shift ;;
    --qemu-bmc) machine[1]=qemu && shift ;;
    --openipmi) machine[1]=openipmi && shift ;;
    --interface) [[ $# -ge 2 ]] || usage && interface=$2 && shift 2 ;;
    --bt) interface=bt && shift ;;
    --port) [[ $# -ge 2 ]] || usage && machine+=(--port "$2") && shift 2 ;;
    -h | --help) usage 0 ;;
    *) echo "demo: unknown argument '$1'" >&2 && usage ;;
  esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# shellcheck source=scripts/setup.sh
source scripts/setup.sh
ipmi_setup_packages

mkdir -p build
log=build/demo-build.log
echo "demo: configuring and building (log: $log)"
if ! { cmake -S . -B build && cmake --build build -j"$(nproc)"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "demo: build failed, see $log" >&2
  exit 1
fi

# The Shell's volume: the driver, the tool and the script, no boot loader.
volume=build/demo-volume
rm -rf "$volume"
mkdir -p "$volume"
cp build/efi/IpmiTransport.efi build/efi/SmbusHc.efi build/efi/ipmi.efi "$volume/"
# The session: what a new server's BMC is asked first.
if [[ ${machine[1]} == openipmi ]]; then
  session=('ipmi status' 'ipmi mc info' 'ipmi lan print 1' 'ipmi user list 1' 'ipmi fru print 0'
    'ipmi sensor list' 'ipmi sel elist' 'ipmi chassis power status')
  machine+=(--sim-config tools/ipmi/tests/openipmi)
else
  session=('ipmi status' 'ipmi mc info' 'ipmi smbios -t 38' 'ipmi raw 0x06 0x01')
fi
{
  echo 'fs0:'
  # SSIF needs an SMBus host controller protocol, which OVMF has not.
  [[ $interface != ssif ]] || echo 'load SmbusHc.efi'
  echo 'load IpmiTransport.efi'
  printf '%s\n' "${session[@]}"
  if [[ $interactive -eq 1 ]]; then
    echo 'echo "demo: try ipmi help; reset -s powers off"'
  else
    echo 'reset -s'
  fi
} | sed 's/$/\r/' >"$volume/startup.nsh"

machine+=(--interface "$interface")
if [[ $interactive -eq 1 ]]; then
  machine+=(--interactive)
else
  machine+=(--no-countdown)
fi
if [[ ${machine[1]} == openipmi && $interactive -eq 0 ]]; then
  # shellcheck disable=SC2016 # expanded by the launcher's shell
  machine+=(--after 'echo; echo "demo: the same BMC over LAN, ipmitool -I lanplus sensor list:";
    TZ=UTC ipmitool -I lanplus -C 3 -H 127.0.0.1 -p "$IPMI_LAN_PORT" -U "$IPMI_LAN_USER" -E sensor list')
fi
bmc_text="QEMU's ipmi-bmc-sim"
[[ ${machine[1]} == openipmi ]] && bmc_text="OpenIPMI's ipmi_sim"
echo "demo: booting OVMF under QEMU into the UEFI Shell, $bmc_text on interface $interface"
exec scripts/qemu-machine.sh "${machine[@]}" "$volume"
