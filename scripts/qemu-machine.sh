#!/usr/bin/env bash
# Boots OVMF under QEMU on a q35 machine with a BMC on KCS and a folder as its
# FAT volume, and prints the serial console with terminal control removed.
# Without EFI/BOOT/BOOTX64.EFI on the volume OVMF starts the UEFI Shell, which
# runs startup.nsh from it. The one QEMU launcher of the demo and the tests.
#
# usage: qemu-machine.sh [options] [VOLUME_DIR]
#   --bmc qemu|openipmi|fake|none  QEMU's ipmi-bmc-sim (default); OpenIPMI's
#                             ipmi_sim behind QEMU's external BMC link; the
#                             project's BMC with bad data there instead
#                             (tools/ipmi/tests/fake-bmc); no IPMI device
#   --interface NAME          the BMC's system interface: kcs isa-ipmi-kcs
#                             (default), bt isa-ipmi-bt (BT at 0xe4 unless --port
#                             says), pci-kcs pci-ipmi-kcs, pci-bt pci-ipmi-bt (at
#                             00:02.0, the BAR where OVMF puts it), ssif
#                             smbus-ipmi on the ICH9's SMBus at address 0x42 (the
#                             guest needs SmbusHc.efi)
#   --port PORT               base I/O port of an ISA interface (default 0xca2
#                             for KCS)
#   --smbios ARG              passed as -smbios ARG (repeatable)
#   --machine OPTS            appended to -machine q35, e.g. smbios-entry-point-type=64
#   --qemu-arg ARG            any further QEMU argument (repeatable)
#   --usb IMAGE               a raw disk image as a USB stick (writes are not kept);
#                             VOLUME_DIR is then optional
#   --vars FILE               the UEFI variable store: kept, created from the
#                             template when missing (default: a fresh copy per run)
#   --code FILE, --vars-template FILE   other OVMF images (default OVMF_CODE_4M.fd
#                             and OVMF_VARS_4M.fd in OVMF_DIR)
#   --secure-boot             Debian's snakeoil Secure Boot build (keys enrolled),
#                             SMM and secure flash
#   --reboot                  a reset reboots the machine instead of ending QEMU
#   --no-countdown            end the Shell's startup countdown at once
#   --type-after TEXT KEYS    once TEXT has appeared on the console (once more
#                             than for the --type-after options before it with
#                             the same TEXT), type KEYS (printf %b escapes, so
#                             \r is Enter); repeatable, taken in order
#   --interactive             the console on this terminal, unfiltered, no time
#                             limit (Ctrl-A X quits QEMU)
#   --timeout SECONDS         bound of a boot that is not interactive (default 180)
#   --until TEXT              end QEMU once TEXT has appeared on the console (a
#                             machine that stays on), exit status 0
#   --pxe DIR                 a virtio NIC on QEMU's user network (restrict=on:
#                             nothing leaves the host) whose DHCP offers DIR's
#                             ipmi.efi from its TFTP; VOLUME_DIR is then optional
#   --web PORT                with --pxe: the guest's 10.0.2.100:80 reaches
#                             127.0.0.1:PORT (guestfwd)
#   --raw FILE                also write the unfiltered console to FILE, as it comes
#   --sim-config DIR          with --bmc openipmi: ipmi_sim's lan.conf and bmc.emu
#                             from DIR (see scripts/ipmi-sim.sh), not the bare BMC
#   --bmc-late SECONDS        with --bmc openipmi: ipmi_sim is away for the first
#                             SECONDS after power-on (QEMU's link answers D2h,
#                             as a BMC still starting), then comes up
#   --before COMMAND          with --bmc openipmi: bash COMMAND once ipmi_sim answers,
#                             before QEMU starts (QEMU does not start if it fails)
#   --after COMMAND           with --bmc openipmi: bash COMMAND once QEMU has exited,
#                             ipmi_sim still running; both find the LAN side in
#                             IPMI_LAN_PORT, IPMI_LAN_USER and IPMI_PASSWORD
#                             (for ipmitool -I lanplus -C 3 -p ... -U ... -E),
#                             and IPMI_SIM_STATE, the file of the chassis state
#                             the simulator's control program keeps (identify)
# environment: OVMF_DIR (default /usr/share/OVMF), QEMU (default qemu-system-x86_64),
#   IPMI_SIM_USER, IPMI_SIM_PASSWORD: with --bmc openipmi, the LAN login (default
#   user demo; the password is made up for each run unless given)
# exit status: QEMU's (COMMAND's if that fails); 124 when the time ran out;
#   2 for bad usage or a missing program
# shellcheck disable=SC2054 # QEMU device options are comma lists
set -euo pipefail

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/script-setup.sh"

# An option's value must follow it.
value() { [[ $# -ge 2 && -n $2 ]] || usage; }
bmc=qemu interface=kcs port="" interactive=0 boot_timeout=180 raw="" before="" after="" sim_config=""
machine_opts="" usb="" vars="" code="" vars_template="" secure=0 reboot=0 countdown=1
until="" pxe="" web="" bmc_late=""
extra=() typed=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --bmc) value "$@" && bmc=$2 && shift 2 ;;
    --port) value "$@" && port=$2 && shift 2 ;;
    --interface) value "$@" && interface=$2 && shift 2 ;;
    --smbios) value "$@" && extra+=(-smbios "$2") && shift 2 ;;
    --machine) value "$@" && machine_opts+=",$2" && shift 2 ;;
    --qemu-arg) value "$@" && extra+=("$2") && shift 2 ;;
    --usb) value "$@" && usb=$2 && shift 2 ;;
    --vars) value "$@" && vars=$2 && shift 2 ;;
    --code) value "$@" && code=$2 && shift 2 ;;
    --vars-template) value "$@" && vars_template=$2 && shift 2 ;;
    --secure-boot) secure=1 && shift ;;
    --reboot) reboot=1 && shift ;;
    --no-countdown) countdown=0 && shift ;;
    --type-after)
      [[ $# -ge 3 && -n $2 ]] || usage
      typed+=("$2" "$3") && shift 3
      ;;
    --interactive) interactive=1 && shift ;;
    --timeout) value "$@" && boot_timeout=$2 && shift 2 ;;
    --raw) value "$@" && raw=$2 && shift 2 ;;
    --until) value "$@" && until=$2 && shift 2 ;;
    --bmc-late) value "$@" && bmc_late=$2 && shift 2 ;;
    --pxe) value "$@" && pxe=$(cd "$2" && pwd) && shift 2 ;;
    --web) value "$@" && web=$2 && shift 2 ;;
    --before) value "$@" && before=$2 && shift 2 ;;
    --after) value "$@" && after=$2 && shift 2 ;;
    --sim-config) value "$@" && sim_config=$2 && shift 2 ;;
    -h | --help) usage 0 ;;
    -*) echo "qemu-machine: unknown option '$1'" >&2 && usage ;;
    *) break ;;
  esac
done
volume=""
if [[ $# -eq 1 && -d $1 ]]; then
  volume=$(cd "$1" && pwd)
elif [[ $# -ne 0 || (-z $usb && -z $pxe) ]]; then
  usage
fi
if [[ -n $usb && ! -f $usb ]]; then
  echo "qemu-machine: no disk image '$usb'" >&2
  exit 2
fi
case $bmc in qemu | openipmi | fake | none) ;; *) usage ;; esac
# The QEMU device of each --interface; one row each, its options besides bmc=.
declare -A interface_devices=([kcs]=isa-ipmi-kcs [bt]=isa-ipmi-bt [ssif]=smbus-ipmi,address=0x42
  [pci-kcs]=pci-ipmi-kcs [pci-bt]=pci-ipmi-bt)
[[ -n ${interface_devices[$interface]:-} ]] || usage
interface_device=${interface_devices[$interface]}
if [[ -n $port && $interface_device != isa-* ]]; then
  echo "qemu-machine: --port applies to an ISA interface, not $interface_device" >&2
  exit 2
fi
if [[ -n $port && ! $port =~ ^(0[xX][0-9a-fA-F]{1,4}|[0-9]{1,5})$ ]]; then
  echo "qemu-machine: --port takes an I/O port such as 0xca8, not '$port'" >&2
  exit 2
fi
[[ $boot_timeout =~ ^[0-9]+$ ]] || usage
[[ -z $web || ($web =~ ^[0-9]+$ && -n $pxe) ]] || usage
[[ -z $bmc_late || ($bmc_late =~ ^[0-9]+$ && $bmc == openipmi) ]] || usage
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/ipmi-sim.sh"

ovmf_dir=${OVMF_DIR:-/usr/share/OVMF}
qemu=${QEMU:-qemu-system-x86_64}
needed=("$qemu:qemu-system-x86")
[[ $bmc == openipmi ]] && needed+=("${ipmi_sim_needed[@]}")
[[ $bmc == fake ]] && needed+=(/usr/bin/python3:python3)
need_programs "${needed[@]}"
if [[ $secure -eq 1 ]]; then
  code=${code:-$ovmf_dir/OVMF_CODE_4M.snakeoil.fd}
  vars_template=${vars_template:-$ovmf_dir/OVMF_VARS_4M.snakeoil.fd}
  machine_opts+=",smm=on"
  extra+=(-global driver=cfi.pflash01,property=secure,value=on)
fi
code=${code:-$ovmf_dir/OVMF_CODE_4M.fd}
vars_template=${vars_template:-$ovmf_dir/OVMF_VARS_4M.fd}
for file in "$code" "$vars_template"; do
  if [[ ! -f $file ]]; then
    echo "qemu-machine: missing $file (Debian package ovmf)" >&2
    exit 2
  fi
done

# Private: the simulator's configuration holds the LAN password.
umask 077
# shellcheck disable=SC2317 # run by the trap
key_sender="" watcher="" qemu_pid="" fake_pid=""
stop_runs() {
  [[ -z $key_sender ]] || kill "$key_sender" 2>/dev/null || true
  [[ -z $watcher ]] || kill "$watcher" 2>/dev/null || true
  if [[ -n $fake_pid ]]; then
    kill "$fake_pid" 2>/dev/null || true
    wait "$fake_pid" 2>/dev/null || true
  fi
  if [[ -n $qemu_pid ]]; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
  ipmi_sim_stop
}
work_folder qemu-machine remove stop_runs
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# lan_side COMMAND: bash COMMAND with the simulator's LAN login.
lan_side() {
  IPMI_LAN_PORT=$ipmi_sim_lan_port IPMI_LAN_USER=$ipmi_sim_user IPMI_PASSWORD=$ipmi_sim_password \
    IPMI_SIM_STATE=$ipmi_sim_dir/control/bmc-state bash -c "$1"
}

kcs=(-device "$interface_device,bmc=bmc0${port:+,ioport=$port}")
case $bmc in
  # A fixed GUID: without one the BMC answers no Get Device GUID.
  qemu) ipmi=(-device ipmi-bmc-sim,id=bmc0,guid=5ca1ab1e-0000-4000-8000-00000000ca2e "${kcs[@]}") ;;
  none) ipmi=() ;;
  fake)
    # On a port of its own choosing; it ends by itself after the boot's bound.
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../tools/ipmi/tests/fake-bmc/fake-bmc.py" \
      --port-file "$work/fake.port" --lifetime $((interactive ? 86400 : boot_timeout + 30)) \
      </dev/null >"$work/fake.log" 2>&1 &
    fake_pid=$!
    for ((wait_tenths = 0; wait_tenths < 100; wait_tenths++)); do
      [[ ! -s $work/fake.port ]] || break
      sleep 0.1
    done
    if [[ ! -s $work/fake.port ]]; then
      echo "qemu-machine: the fake BMC did not start: $(cat "$work/fake.log")" >&2
      exit 2
    fi
    ipmi=(-chardev "socket,id=ipmi0,host=127.0.0.1,port=$(cat "$work/fake.port"),reconnect=1"
      -device ipmi-bmc-extern,id=bmc0,chardev=ipmi0 "${kcs[@]}")
    ;;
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
    if [[ -n $bmc_late ]]; then
      # Gone until after power-on; the link looks for it again every second.
      ipmi_sim_kill
      ipmi=("${ipmi[@]/reconnect=10/reconnect=1}")
    fi
    ;;
esac

if [[ -z $vars ]]; then
  vars=$work/vars.fd
fi
if [[ ! -f $vars ]]; then
  cp "$vars_template" "$vars"
fi
machine=(-machine "q35$machine_opts" -m 256M -nographic
  -drive "if=pflash,format=raw,readonly=on,file=$code"
  -drive "if=pflash,format=raw,file=$vars")
if [[ -n $pxe ]]; then
  # romfile= keeps iPXE out: OVMF's own PXE client boots. Only QEMU's DHCP,
  # TFTP and the one forward are reachable.
  netdev="user,id=n0,restrict=on,tftp=$pxe,bootfile=ipmi.efi"
  [[ -z $web ]] || netdev+=",guestfwd=tcp:10.0.2.100:80-tcp:127.0.0.1:$web"
  machine+=(-netdev "$netdev" -device virtio-net-pci,netdev=n0,romfile=)
else
  machine+=(-net none)
fi
[[ $reboot -eq 1 ]] || machine+=(-no-reboot)
[[ -z $volume ]] || machine+=(-drive "format=raw,file=fat:rw:$volume")
if [[ -n $usb ]]; then
  machine+=(-device qemu-xhci,id=xhci -drive "if=none,id=stick,format=raw,snapshot=on,file=$usb"
    -device usb-storage,bus=xhci.0,drive=stick,removable=on)
fi
machine+=("${ipmi[@]}" "${extra[@]}")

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

# Keys for the Shell, each sent once its text shows on the console. The
# countdown ends at a key, but only at one sent while it runs: a key sent
# earlier is taken by the firmware before the Shell starts. The countdown is
# redrawn in place, without line ends, so the raw stream is watched.
if [[ $countdown -eq 0 ]]; then
  typed=('seconds to skip' '\r' "${typed[@]}")
fi
input=/dev/null
if [[ ${#typed[@]} -gt 0 ]]; then
  mkfifo "$work/input"
  exec {keys}<>"$work/input"
  input=$work/input
  (
    declare -A seen=()
    for ((i = 0; i < ${#typed[@]}; i += 2)); do
      text=${typed[i]}
      want=$((${seen[$text]:-0} + 1))
      seen[$text]=$want
      until [[ $(grep -aoF -- "$text" "$work/console.raw" 2>/dev/null | wc -l) -ge $want ]]; do
        sleep 0.1
      done
      printf '%b' "${typed[i + 1]}" >&"$keys"
    done
  ) &
  key_sender=$!
fi

# QEMU in the background and the console through a process substitution: a
# signal to this script is then handled at once, and the trap stops QEMU.
exec {console}> >(tee "$work/console.raw" ${raw:+"$raw"} | clean)
console_pid=$!
timeout --kill-after=10 "$boot_timeout" "$qemu" "${machine[@]}" <"$input" >&"$console" 2>&1 &
qemu_pid=$!
if [[ -n $bmc_late ]]; then
  sleep "$bmc_late"
  # Without the console's pipe, which would stay open as long as it runs.
  ipmi_sim_restart "$((boot_timeout + 60))" {console}>&- || echo "qemu-machine: $ipmi_sim_error" >&2
fi
if [[ -n $until ]]; then
  # A machine that stays on is ended here once it has said so.
  (
    until grep -aqF -- "$until" "$work/console.raw" 2>/dev/null; do
      kill -0 "$qemu_pid" 2>/dev/null || exit 0
      sleep 0.2
    done
    touch "$work/until.seen"
    kill "$qemu_pid" 2>/dev/null || true
  ) &
  watcher=$!
fi
rc=0
wait "$qemu_pid" || rc=$?
qemu_pid=""
[[ ! -f $work/until.seen ]] || rc=0
exec {console}>&-
wait "$console_pid" 2>/dev/null || true
if [[ $rc -eq 124 || $rc -eq 137 ]]; then
  echo "qemu-machine: QEMU did not power off within ${boot_timeout} s" >&2
  rc=124
fi
if [[ -n $after && $bmc == openipmi ]]; then
  lan_side "$after" || rc=$?
fi
exit "$rc"
