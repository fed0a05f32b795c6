#!/usr/bin/env bash
# The stick provisioning machines with no Shell involved: one image, its
# writes kept, whose \EFI\BOOT\BOOTX64.EFI (the boot program) the firmware
# starts, booted on machines one after another, each its own QEMU with its
# own ipmi_sim (the project's configuration) and its own SMBIOS serial. SN-A
# and SN-B have their own files in \provision, SN-C gets default.conf, SN-D's
# file has a fault the commit refuses (IP_Address_Source DHCP); SN-A is
# booted twice; SN-E's BMC is away for its first 15 s (QEMU's link answers
# D2h, as a BMC still starting), and the run waits for it. Each BMC is read back over LAN with ipmitool, logging in as
# the user its file created; SN-D's BMC is unchanged, its identify light on
# (the simulator's chassis state), its result.txt FAILED naming the key;
# both of SN-A's runs keep their reports; every report file is plain ASCII,
# and the fleet summary lists every machine.
#
# usage: provision-stick-test.sh IMAGE.img
# environment: as scripts/qemu-machine.sh; PROVISION_TEST_SHOW=1 prints the consoles
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../../../scripts/script-setup.sh"
[[ $# -eq 1 ]] || usage
image=$1
scripts=$here/../../../scripts
need_programs mtype:mtools mcopy:mtools mmd:mtools mdir:mtools ipmitool:ipmitool dmidecode:dmidecode
# shellcheck source-path=SCRIPTDIR
source "$here/provision-checks.sh"
PROVISION_GOOD="SN-A SN-B SN-C SN-E"

work_folder ipmi-provision remove
cp "$image" "$work/stick.img"
stick=$(fat_partition "$work/stick.img")
mmd -i "$stick" ::provision
provision_files "$work/files"
for f in "$work/files/"*.conf; do mcopy -i "$stick" "$f" "::provision/$(basename "$f")"; done

mkdir "$work/disk" "$work/sim"
cp -r "$here/openipmi" "$work/sim/openipmi"
fail=0
# boot SERIAL USER PASSWORD [LAUNCHER OPTION...]: one machine from the stick,
# read back over LAN as USER (the harness's admin where empty) with its
# chassis state kept.
boot() {
  local serial=$1 user=$2 password=$3 rc=0 began ended
  shift 3
  local after
  after=$(provision_after "$serial" "$user" "$password" "$work")
  began=$(date +%s.%N)
  "$scripts/qemu-machine.sh" --bmc openipmi --sim-config "$work/sim/openipmi" \
    --smbios "type=1,serial=$serial" --timeout 120 --until 'ipmi provision: left on' \
    --qemu-arg -drive --qemu-arg "format=raw,file=$work/stick.img" \
    --after "$after" "$@" "$work/disk" >"$work/console-$serial.txt" 2>"$work/launcher-$serial.err" || rc=$?
  ended=$(date +%s.%N)
  awk -v s="$serial" -v a="$began" -v b="$ended" \
    'BEGIN { printf "provision-test: %s: %.1f s from power-on to power-off\n", s, b - a }'
  if [[ $rc -ne 0 || ${PROVISION_TEST_SHOW:-0} == 1 ]]; then
    echo "--- $serial (exit $rc)"
    tail -40 "$work/console-$serial.txt"
    cat "$work/launcher-$serial.err"
  fi
  [[ $rc -eq 0 ]] || fail=1
}

rack_began=$(date +%s.%N)
boot SN-A alpha alphapw8
mkdir "$work/first"
mcopy -s -i "$stick" ::reports "$work/first/"
boot SN-B bravo bravopw8
boot SN-C fleet fleetpw8
boot SN-D "" ""
boot SN-A alpha alphapw8
boot SN-E echo echopw88 --bmc-late 15
awk -v a="$rack_began" -v b="$(date +%s.%N)" 'BEGIN { printf "provision-test: all boots: %.1f s\n", b - a }'

mkdir "$work/out"
mcopy -s -i "$stick" ::reports "$work/out/"
check_machines "$work/out/reports" "$work"
# Both of SN-A's runs, the first one's files as they were.
runs=$(find "$work/out/reports/SN-A" -mindepth 1 -maxdepth 1 -type d | wc -l)
[[ $runs -eq 2 ]] || { echo "provision-test: SN-A has $runs report folders, not 2" && fail=1; }
changes=$(diff -r "$work/first/reports/SN-A" "$work/out/reports/SN-A" || true)
if ! grep -q '^Only in' <<<"$changes"; then
  echo "provision-test: SN-A's second run did not get a folder of its own" && fail=1
fi
if grep -q '^diff' <<<"$changes"; then
  echo "provision-test: SN-A's first report was changed by the second boot" && fail=1
fi
if ! grep -aq 'the BMC is not ready (.*): waiting up to 60 s' "$work/console-SN-E.txt"; then
  echo "provision-test: SN-E's run did not wait for its BMC" && fail=1
fi
[[ $fail -eq 0 ]] && echo "provision-test: six boots of five machines from one stick"
exit "$fail"
