#!/usr/bin/env bash
# Boots OVMF under QEMU on the machine a mode describes, with the firmware test
# application as the removable-media boot loader and IpmiTransport.efi beside
# it, and judges the run by what the application printed on the serial console.
#
# usage: run-firmware-test.sh [--show] MODE TEST_APP.efi DRIVER.efi
#   MODE     kcs | kcs-ca8 | no-ipmi | kcs-attention | kcs-soak | bt | bt-soak |
#            ipmi-sim | smbios | safety | bmc-away | callers | kcs-3only |
#            demo | bench | bench-ssif (the application's mode table has the same
#            names; bench-ssif also loads SmbusHc.efi from DRIVER.efi's folder)
#   --show   print the console even when the run passes
# environment: OVMF_DIR (default /usr/share/OVMF), QEMU (default qemu-system-x86_64),
#   FIRMWARE_TEST_TIMEOUT seconds for one boot (default 120),
#   SMBIOS_DUMP_COMPARE: the host comparison of mode smbios (default
#   tests/firmware/smbios-dump-compare of the build that holds TEST_APP.efi),
#   IPMI_SIM_USER, IPMI_SIM_PASSWORD: LAN login of ipmi_sim in mode ipmi-sim
#   (default user fwtest; the password is made up for each run unless given),
#   FIRMWARE_TEST_QEMU_ARGS: further QEMU arguments, split at spaces
# shellcheck disable=SC2054 # QEMU device options are comma lists
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/script-setup.sh"

show=0
if [[ ${1:-} == --show ]]; then
  show=1
  shift
fi
[[ $# -eq 3 ]] || usage
mode=$1 app=$2 driver=$3
ovmf_dir=${OVMF_DIR:-/usr/share/OVMF}
qemu=${QEMU:-qemu-system-x86_64}
boot_timeout=${FIRMWARE_TEST_TIMEOUT:-120}
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/ipmi-sim.sh"

launcher=$(dirname "${BASH_SOURCE[0]}")/../../scripts/qemu-machine.sh

# The machine for each mode, as launcher options; the application holds what
# the driver must show on it.
# Fields for the SMBIOS comparison: spaces, punctuation, an escaped comma
# (",,"), a UUID, a BIOS release, OEM strings, and an asset tag longer than
# the library's 64-byte text fields.
long_tag=ASSET-0123456789-abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJKLMNOPQRSTUVWXYZ
smbios_fields=(
  --smbios "type=0,vendor=Acme Firmware,, Inc.,version=2.7.1-rc3,date=07/04/2026,release=3.14"
  --smbios "type=1,manufacturer=Acme Systems,product=Model X-9000 (rack),version=Rev. B,serial=SN-0042/7,uuid=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0,sku=SKU 12,family=Servers"
  --smbios "type=2,manufacturer=Acme Boards,product=MB-77,version=1.0a,serial=BRD#0001,asset=BOARD-TAG"
  --smbios "type=3,manufacturer=Acme Chassis,version=3U,serial=CH-9 / 2,asset=$long_tag,sku=CHS"
  --smbios "type=11,value=OEM string one,value=second: with colon"
)
use_sim=0
case $mode in
  kcs | kcs-attention | kcs-soak | callers | demo | bench | timebase) machine=(--bmc qemu) ;;
  kcs-3only) machine=(--bmc qemu --port 0xca8 --machine smbios-entry-point-type=64) ;;
  kcs-ca8) machine=(--bmc qemu --port 0xca8) ;;
  bt | bt-soak) machine=(--bmc qemu --interface bt) ;;
  bench-ssif) machine=(--bmc qemu --interface ssif) ;;
  smbios) machine=(--bmc qemu "${smbios_fields[@]}") ;;
  no-ipmi) machine=(--bmc none) ;;
  safety) machine=(--bmc qemu --port 0xca8) ;;
  ipmi-sim | bmc-away) use_sim=1 machine=() ;; # set once the simulator has its ports
  *)
    echo "run-firmware-test: unknown mode '$mode'" >&2
    exit 2
    ;;
esac

smbios_compare=${SMBIOS_DUMP_COMPARE:-$(dirname "$app")/../tests/firmware/smbios-dump-compare}
required=("$app" "$driver")
if [[ $mode == smbios ]]; then
  required+=("$smbios_compare")
fi
smbushc=$(dirname "$driver")/SmbusHc.efi
if [[ $mode == bench-ssif ]]; then
  required+=("$smbushc")
fi
need_files "${required[@]}"
needed=()
if [[ $use_sim -eq 1 ]]; then
  needed+=("${ipmi_sim_needed[@]}")
fi
need_programs "${needed[@]}"

# One private directory per run: runs of different modes go in parallel, and
# the simulator's configuration (it holds the LAN password) stays unreadable
# to others.
umask 077
qemu_pid=""
stop() {
  if [[ -n $qemu_pid ]] && kill -0 "$qemu_pid" 2>/dev/null; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
  qemu_pid=""
  ipmi_sim_stop
}
work_folder "ipmi-firmware-$mode" remove stop
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "firmware test '$mode' FAILED: $*" >&2
  exit 1
}

# ---- mode ipmi-sim: OpenIPMI's ipmi_sim as the BMC, ipmitool over LAN to compare ----

# Lower-case hex bytes, one space apart, from ipmitool raw output or a
# host-check line.
bytes() { tr 'A-F' 'a-f' | tr -s ' \n' '  ' | sed -e 's/^ *//' -e 's/ *$//'; }

# Record IDs, in decimal, from 'ipmitool sel list' (the first column, in hex).
listed_ids() {
  local first rest
  while IFS='|' read -r first rest; do
    first=${first// /}
    if [[ $first =~ ^[0-9a-fA-F]+$ ]]; then
      echo $((16#$first))
    fi
  done
}

# What the application read through the driver against what ipmitool reads
# from the same simulator over LAN; prints what differs.
compare_with_lan() {
  local console=$1 problems=0 line guest lan_bytes id hex record listed ids=0
  lan_bytes=$(bytes <<<"$ipmi_sim_device_id")
  while read -r line; do
    ids=$((ids + 1))
    guest=$(bytes <<<"$line")
    if [[ $guest != "$lan_bytes" ]]; then
      echo "Get Device ID through the driver: $guest; over LAN: $lan_bytes" && problems=1
    fi
  done < <(sed -n 's/^  host-check device-id: *//p' "$console")
  if [[ $ids -eq 0 ]]; then
    echo "no device-id line from the application" && problems=1
  fi
  listed=$(ipmi_sim_lan sel list) || { echo "ipmitool sel list failed" && problems=1; }
  local records=0
  while read -r line; do
    records=$((records + 1))
    record=$(bytes <<<"$line")
    read -r -a b <<<"$record"
    id=$(((16#${b[1]} << 8) | 16#${b[0]}))
    hex=$(printf '0x%04x' "$id")
    # Get SEL Entry over LAN: next record ID, then the record as stored.
    lan_bytes=$(ipmi_sim_lan raw 0x0a 0x43 0x00 0x00 "0x${b[0]}" "0x${b[1]}" 0x00 0xff |
      bytes | cut -d' ' -f3-)
    if [[ $lan_bytes != "$record" ]]; then
      echo "SEL record $hex through the driver: $record; over LAN: $lan_bytes" && problems=1
    fi
    if ! listed_ids <<<"$listed" | grep -qx "$id"; then
      # Once more: over LAN a listing can stop short when a reply is lost.
      listed=$(ipmi_sim_lan sel list) || true
      if ! listed_ids <<<"$listed" | grep -qx "$id"; then
        echo "SEL record $hex is not in 'ipmitool sel list'" && problems=1
      fi
    fi
    local got
    got=$(ipmi_sim_lan sel get "$hex" | tr -d ' ') || true
    if ! grep -qix "SensorNumber:${b[11]}" <<<"$got" ||
      ! grep -qix "EventData:${b[13]}${b[14]}${b[15]}" <<<"$got"; then
      echo "'ipmitool sel get $hex' does not show sensor ${b[11]}, event data ${b[13]}${b[14]}${b[15]}" &&
        problems=1
    fi
  done < <(sed -n 's/^  host-check sel-entry: *//p' "$console")
  if [[ $records -eq 0 ]]; then
    echo "no sel-entry line from the application" && problems=1
  fi
  echo "compared with ipmitool over LAN: $ids Get Device ID answers, $records SEL records"
  return $problems
}

if [[ $use_sim -eq 1 ]]; then
  # Outlives the boot by the comparison over LAN afterwards.
  ipmi_sim_start "$work/sim" $((boot_timeout + 60)) fwtest || fail "$ipmi_sim_error"
  machine=(--bmc none)
  for arg in "${ipmi_sim_qemu_args[@]}" -device isa-ipmi-kcs,bmc=bmc0; do
    # A BMC that comes back is found again within a second.
    [[ $mode != bmc-away ]] || arg=${arg/reconnect=10/reconnect=1}
    machine+=(--qemu-arg "$arg")
  done
fi

# ---- mode bmc-away: the simulator stops, continues, dies and restarts ----

# Once the application runs its exchanges: SIGSTOP for 6 s (QEMU's link then
# answers C3 itself after about 4 s), SIGCONT, then killed (D2 at once) and
# restarted 3 s later on the same ports. The application runs 32 s in all.
bmc_goes_away() {
  local deadline=$((SECONDS + boot_timeout)) sim
  until grep -aq 'bmc-away: running' "$work/console.raw" 2>/dev/null; do
    if ((SECONDS > deadline)) || ! kill -0 "$qemu_pid" 2>/dev/null; then
      echo "the application never started its exchanges"
      return 1
    fi
    sleep 0.2
  done
  sim=$(ipmi_sim_process)
  sleep 3
  echo "$(date +%T) SIGSTOP to ipmi_sim ($sim)" && kill -STOP "$sim"
  sleep 6
  echo "$(date +%T) SIGCONT" && kill -CONT "$sim"
  sleep 5
  echo "$(date +%T) ipmi_sim killed" && ipmi_sim_kill
  sleep 3
  echo "$(date +%T) ipmi_sim restarted"
  ipmi_sim_restart $((boot_timeout + 60)) || echo "restart failed: $ipmi_sim_error"
}

# ---- the boot ----

boot="$work/esp/EFI/BOOT"
mkdir -p "$boot"
cp "$app" "$boot/BOOTX64.EFI"
cp "$driver" "$boot/IpmiTransport.efi"
if [[ $mode == bench-ssif ]]; then
  cp "$smbushc" "$boot/SmbusHc.efi"
fi
printf '%s\n' "$mode" >"$boot/ipmi-test.cfg"
read -r -a extra_qemu_args <<<"${FIRMWARE_TEST_QEMU_ARGS:-}"
for arg in "${extra_qemu_args[@]}"; do machine+=(--qemu-arg "$arg"); done
rc=0
# In the background: a signal to this script is then handled at once, and
# the trap stops the launcher too. The launcher checks QEMU and OVMF.
"$launcher" --timeout "$boot_timeout" --raw "$work/console.raw" "${machine[@]}" "$work/esp" \
  >/dev/null 2>"$work/launcher.err" &
qemu_pid=$!
if [[ $mode == bmc-away ]]; then
  bmc_goes_away >"$work/bmc-away.txt" 2>&1 || true
fi
wait "$qemu_pid" || rc=$?
qemu_pid=""
if [[ $rc -eq 2 ]]; then
  cat "$work/launcher.err" >&2
  exit 2
fi

# Terminal control: CSI sequences, charset selection, other two-byte escapes, CRs.
LC_ALL=C sed -e 's/\x1b\[[0-9;?=]*[ -/]*[@-~]//g' -e 's/\x1b[()][0-9A-Za-z]//g' \
  -e 's/\x1b[0-9A-Za-z=>]//g' -e 's/\r//g' "$work/console.raw" >"$work/console.txt"
# Power-off can cut the last line short of its newline.
if [[ -s $work/console.txt && -n $(tail -c1 "$work/console.txt") ]]; then
  echo >>"$work/console.txt"
fi

verdict=""
if [[ $rc -eq 124 ]]; then
  verdict="QEMU did not power off within ${boot_timeout} s"
elif [[ $rc -ne 0 ]]; then
  verdict="QEMU exited with status $rc"
elif grep -q '^FAIL ' "$work/console.txt"; then
  verdict="a check failed"
elif ! grep -Eq '^SUMMARY: [0-9]+ passed, 0 failed$' "$work/console.txt"; then
  verdict="no passing summary line on the console"
fi

# The driver's one start-up message, as the console shows it: the fixed-port
# warning exactly, once per start on a machine without SMBIOS type 38, and
# nothing like it anywhere else. The application marks each start.
warning='Warning: No SMBIOS entry for KCS address - using fixed value of 0xCA2'
case $mode in
  no-ipmi) warnings_per_start=1 ;;
  *) warnings_per_start=0 ;;
esac
if [[ -z $verdict ]]; then
  starts=$(grep -cx '  driver started' "$work/console.txt" || true)
  exact=$(grep -cxF "$warning" "$work/console.txt" || true)
  alike=$(grep -ci 'SMBIOS entry' "$work/console.txt" || true)
  if [[ $exact -ne $((starts * warnings_per_start)) || $alike -ne $exact ]]; then
    verdict="$starts driver starts, $exact exact fixed-port warnings (want $((starts * warnings_per_start))), $alike lines mentioning the SMBIOS entry"
  fi
fi

# The simulator keeps its SEL after the guest is gone: ask it over LAN now.
if [[ $mode == ipmi-sim && -z $verdict ]]; then
  if ! compare_with_lan "$work/console.txt" >"$work/lan-compare.txt"; then
    verdict="the driver and ipmitool over LAN disagree"
  fi
fi
# The library's view against dmidecode on the same bytes.
if [[ $mode == smbios && -z $verdict ]]; then
  verbose=()
  if [[ $show -eq 1 ]]; then
    verbose=(-v)
  fi
  if ! "$smbios_compare" "${verbose[@]}" "$work/console.txt" "$work" >"$work/smbios-compare.txt" 2>&1; then
    verdict="the SMBIOS library and dmidecode disagree"
  fi
fi

if [[ -n $verdict || $show -eq 1 ]]; then
  cat "$work/console.txt"
  if [[ -n $ipmi_sim_dir && -s $ipmi_sim_dir/ipmitool.err ]]; then
    cp "$ipmi_sim_dir/ipmitool.err" "$work/ipmitool.err"
  fi
  for extra in lan-compare.txt bmc-away.txt ipmitool.err dmidecode.txt smbios-compare.txt; do
    if [[ -f $work/$extra ]]; then
      echo "---- $extra"
      cat "$work/$extra"
    fi
  done
fi
if [[ -n $verdict ]]; then
  fail "$verdict"
fi
if [[ $show -eq 0 ]]; then
  for extra in lan-compare.txt smbios-compare.txt; do
    if [[ -f $work/$extra ]]; then
      tail -n1 "$work/$extra"
    fi
  done
fi
echo "firmware test '$mode' passed"
