#!/usr/bin/env bash
# Boots OVMF under QEMU on a q35 machine with a BMC on KCS and a folder as its
# FAT volume, and prints the serial console with terminal control removed.
# Without EFI/BOOT/BOOTX64.EFI on the volume OVMF starts the UEFI Shell, which
# runs startup.nsh from it. Shared by the demo and the tool's firmware test.
#
# usage: qemu-machine.sh [options] VOLUME_DIR
#   --bmc qemu|openipmi|none  QEMU's ipmi-bmc-sim (default); OpenIPMI's ipmi_sim
#                             behind QEMU's external BMC link; no IPMI device
#   --port PORT               KCS base I/O port of the BMC (default 0xca2)
#   --interactive             the console on this terminal, unfiltered, no time
#                             limit (Ctrl-A X quits QEMU)
#   --timeout SECONDS         bound of a boot that is not interactive (default 180)
#   --raw FILE                also keep the unfiltered console in FILE
#   --sim-config DIR          with --bmc openipmi: ipmi_sim's lan.conf and bmc.emu
#                             from DIR (see scripts/ipmi-sim.sh), not the bare BMC
#   --before COMMAND          with --bmc openipmi: bash COMMAND once ipmi_sim answers,
#                             before QEMU starts (QEMU does not start if it fails)
#   --after COMMAND           with --bmc openipmi: bash COMMAND once QEMU has exited,
#                             ipmi_sim still running; both find the LAN side in
#                             IPMI_LAN_PORT, IPMI_LAN_USER and IPMI_PASSWORD
#                             (for ipmitool -I lanplus -C 3 -p ... -U ... -E)
# environment: OVMF_DIR (default /usr/share/OVMF), QEMU (default qemu-system-x86_64),
#   IPMI_SIM_USER, IPMI_SIM_PASSWORD: with --bmc openipmi, the LAN login (default
#   user demo; the password is made up for each run unless given)
# exit status: QEMU's (COMMAND's if that fails); 124 when the time ran out;
#   2 for bad usage or a missing program
# shellcheck disable=SC2054 # QEMU device options are comma lists
set -euo pipefail

# The usage text: on standard output when asked for, else on standard error.
usage() {
  if [[ ${1:-2} -eq 0 ]]; then
    sed -n '7,27p' "$0" | sed 's/^# \{0,1\}//'
  else
    sed -n '7,27p' "$0" | sed 's/^# \{0,1\}//' >&2
  fi
  exit "${1:-2}"
}

# An option's value must follow it.
value() { [[ $# -ge 2 && -n $2 ]] || usage; }
bmc=qemu port="" interactive=0 boot_timeout=180 raw="" before="" after="" sim_config=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --bmc) value "$@" && bmc=$2 && shift 2 ;;
    --port) value "$@" && port=$2 && shift 2 ;;
    --interactive) interactive=1 && shift ;;
    --timeout) value "$@" && boot_timeout=$2 && shift 2 ;;
    --raw) value "$@" && raw=$2 && shift 2 ;;
    --before) value "$@" && before=$2 && shift 2 ;;
    --after) value "$@" && after=$2 && shift 2 ;;
    --sim-config) value "$@" && sim_config=$2 && shift 2 ;;
    -h | --help) usage 0 ;;
    -*) echo "qemu-machine: unknown option '$1'" >&2 && usage ;;
    *) break ;;
  esac
done
[[ $# -eq 1 && -d $1 ]] || usage
volume=$(cd "$1" && pwd)
case $bmc in qemu | openipmi | none) ;; *) usage ;; esac
if [[ -n $port && ! $port =~ ^(0[xX][0-9a-fA-F]{1,4}|[0-9]{1,5})$ ]]; then
  echo "qemu-machine: --port takes an I/O port such as 0xca8, not '$port'" >&2
  exit 2
fi
[[ $boot_timeout =~ ^[0-9]+$ ]] || usage
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/ipmi-sim.sh"

ovmf_dir=${OVMF_DIR:-/usr/share/OVMF}
qemu=${QEMU:-qemu-system-x86_64}
needed=("$qemu:qemu-system-x86")
[[ $bmc == openipmi ]] && needed+=("${ipmi_sim_needed[@]}")
for entry in "${needed[@]}"; do
  if ! command -v "${entry%%:*}" >/dev/null; then
    echo "qemu-machine: ${entry%%:*} not found (Debian package ${entry##*:})" >&2
    exit 2
  fi
done
for file in "$ovmf_dir/OVMF_CODE_4M.fd" "$ovmf_dir/OVMF_VARS_4M.fd"; do
  if [[ ! -f $file ]]; then
    echo "qemu-machine: missing $file (Debian package ovmf)" >&2
    exit 2
  fi
done

# Private: the simulator's configuration holds the LAN password.
umask 077
work=$(mktemp -d "${TMPDIR:-/tmp}/qemu-machine.XXXXXX")
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  ipmi_sim_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# lan_side COMMAND: bash COMMAND with the simulator's LAN login.
lan_side() {
  IPMI_LAN_PORT=$ipmi_sim_lan_port IPMI_LAN_USER=$ipmi_sim_user IPMI_PASSWORD=$ipmi_sim_password \
    bash -c "$1"
}

kcs=(-device "isa-ipmi-kcs,bmc=bmc0${port:+,ioport=$port}")
case $bmc in
  # A fixed GUID: without one the BMC answers no Get Device GUID.
  qemu) ipmi=(-device ipmi-bmc-sim,id=bmc0,guid=5ca1ab1e-0000-4000-8000-00000000ca2e "${kcs[@]}") ;;
  none) ipmi=() ;;
  openipmi)
    # Unbounded only when interactive; else it outlives the boot by --after.
    lifetime=0
    [[ $interactive -eq 1 ]] || lifetime=$((boot_timeout + 60))
    rc=0
    ipmi_sim_start "$work/sim" "$lifetime" demo "$sim_config" || rc=$?
    if [[ $rc -ne 0 ]]; then
      echo "qemu-machine: $ipmi_sim_error" >&2
      exit "$rc"
    fi
    ipmi=("${ipmi_sim_qemu_args[@]}" "${kcs[@]}")
    if [[ -n $before ]]; then
      lan_side "$before" || exit
    fi
    ;;
esac

cp "$ovmf_dir/OVMF_VARS_4M.fd" "$work/vars.fd"
machine=(-machine q35 -m 256M -nographic -no-reboot -net none
  -drive "if=pflash,format=raw,readonly=on,file=$ovmf_dir/OVMF_CODE_4M.fd"
  -drive "if=pflash,format=raw,file=$work/vars.fd"
  -drive "format=raw,file=fat:rw:$volume"
  "${ipmi[@]}")

if [[ $interactive -eq 1 ]]; then
  echo "qemu-machine: the Shell is on this terminal; Ctrl-A X quits QEMU" >&2
  rc=0
  "$qemu" "${machine[@]}" || rc=$?
  exit $rc
fi

# The console as text: cursor positioning becomes a line break (the Shell
# rewrites its startup countdown in place), other control sequences and CRs
# go, the countdown keeps its first line and runs of blank lines shrink to one.
clean() {
  LC_ALL=C sed -u -e 's/\x1b\[[0-9]*;[0-9]*H/\n/g' -e 's/\x1b\[[0-9;?=]*[ -/]*[@-~]//g' \
    -e 's/\x1b[()][0-9A-Za-z]//g' -e 's/\x1b[0-9A-Za-z=>]//g' -e 's/\r//g' |
    LC_ALL=C awk '/^Press ESC in [0-9]+ seconds/ { if (countdown++) next }
                  /^$/ { if (blank++) next; print; fflush(); next }
                  { blank = 0; print; fflush() }'
}

set +e
timeout --kill-after=10 "$boot_timeout" "$qemu" "${machine[@]}" </dev/null 2>&1 |
  tee "${raw:-/dev/null}" | clean
rc=${PIPESTATUS[0]}
set -e
if [[ $rc -eq 124 || $rc -eq 137 ]]; then
  echo "qemu-machine: QEMU did not power off within ${boot_timeout} s" >&2
  rc=124
fi
if [[ -n $after && $bmc == openipmi ]]; then
  lan_side "$after" || rc=$?
fi
exit "$rc"
