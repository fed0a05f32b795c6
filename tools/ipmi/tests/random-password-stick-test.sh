#!/usr/bin/env bash
# Per-machine BMC passwords: one stick whose ipmi-provision.cfg says
# `RandomPassword User3` and whose default.conf gives user 3 a name, an
# administrator's rights and a password of its own, booted on four machines
# one after another (each its own QEMU with a virtio RNG device, its own
# ipmi_sim and serial). Each run must end OK with a node.json whose password
# logs in as user 3 over LAN (ipmitool, while that machine's simulator
# still runs) and the file's own password no longer does; no two machines
# share a password, and no other report file, nor the console, holds any
# of them. A fifth machine without an RNG device fails before writing
# anything: its user 3 still logs in with the simulator's own password.
#
# usage: random-password-stick-test.sh IMAGE.img
# environment: as scripts/qemu-machine.sh; PROVISION_TEST_SHOW=1 prints the consoles
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../../../scripts/script-setup.sh"
[[ $# -eq 1 ]] || usage
image=$1
scripts=$here/../../../scripts
need_programs mcopy:mtools mmd:mtools ipmitool:ipmitool python3:python3

work_folder ipmi-random-password remove
cp "$image" "$work/stick.img"
stick=$(fat_partition "$work/stick.img")
printf 'RandomPassword User3\r\n' >"$work/ipmi-provision.cfg"
cat >"$work/default.conf" <<'CONF'
Section User3
	Username                                      fleet3
	Password                                      fleetpw3
	Enable_User                                   Yes
	Lan_Enable_IPMI_Msgs                          Yes
	Lan_Privilege_Limit                           Administrator
EndSection
CONF
mcopy -i "$stick" "$work/ipmi-provision.cfg" ::ipmi-provision.cfg
mmd -i "$stick" ::provision
mcopy -i "$stick" "$work/default.conf" ::provision/default.conf
mkdir "$work/disk" "$work/sim"
cp -r "$here/openipmi" "$work/sim/openipmi"

# Run once QEMU is gone, its simulator still up: the machine's latest
# node.json off the stick, and logins as user 3 with its password and with
# the file's. ipmitool takes the passwords from its environment.
cat >"$work/after.sh" <<'AFTER'
set -uo pipefail
serial=$1 work=$2 stick=$3
out=$work/out-$serial
mkdir -p "$out"
mcopy -s -i "$stick" "::reports/$serial" "$out/" 2>/dev/null
node=$(find "$out" -name node.json | sort -V | tail -n 1)
login() {  # PASSWORD -> ipmitool's exit status
  IPMI_PASSWORD=$1 ipmitool -I lanplus -C 3 -H 127.0.0.1 -p "$IPMI_LAN_PORT" -N 2 -R 1 \
    -U fleet3 -E raw 0x06 0x01 >/dev/null 2>&1
}
if [[ -n $node ]]; then
  password=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["driver_info"]["ipmi_password"])' "$node")
  login "$password" && echo "random: logs in" >>"$out/logins"
fi
login fleetpw3 && echo "file's: logs in" >>"$out/logins"
IPMI_PASSWORD=$IPMI_PASSWORD ipmitool -I lanplus -C 3 -H 127.0.0.1 -p "$IPMI_LAN_PORT" -N 2 -R 1 \
  -U "$IPMI_LAN_USER" -E user list 1 >"$out/users" 2>&1
exit 0
AFTER

fail=0
say() { echo "random-password-test: $*"; }
# boot SERIAL RNG(yes|no)
boot() {
  local serial=$1 rng=$2 rc=0 extra=()
  [[ $rng == no ]] || extra=(--qemu-arg -device --qemu-arg virtio-rng-pci)
  "$scripts/qemu-machine.sh" --bmc openipmi --sim-config "$work/sim/openipmi" \
    --smbios "type=1,serial=$serial" --timeout 120 --until 'ipmi provision: left on' \
    --qemu-arg -drive --qemu-arg "format=raw,file=$work/stick.img" "${extra[@]}" \
    --after "bash $work/after.sh $serial $work $stick" "$work/disk" \
    >"$work/console-$serial.txt" 2>"$work/launcher-$serial.err" || rc=$?
  if [[ $rc -ne 0 || ${PROVISION_TEST_SHOW:-0} == 1 ]]; then
    echo "--- $serial (exit $rc)"
    tail -30 "$work/console-$serial.txt"
    cat "$work/launcher-$serial.err"
  fi
  [[ $rc -eq 0 ]] || fail=1
}

machines=(SN-R1 SN-R2 SN-R3 SN-R4)
for m in "${machines[@]}"; do boot "$m" yes; done
boot SN-R5 no

declare -A seen
for m in "${machines[@]}"; do
  out=$work/out-$m
  node=$(find "$out" -name node.json | sort -V | tail -n 1)
  result=$(find "$out" -name result.txt | sort -V | tail -n 1)
  if [[ -z $node || $(head -n 1 "$result" 2>/dev/null) != OK ]]; then
    say "$m: no OK run with a node.json" && fail=1 && continue
  fi
  password=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["driver_info"]["ipmi_password"])' "$node")
  user=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["driver_info"]["ipmi_username"])' "$node")
  [[ $password =~ ^[A-Za-z0-9]{16}$ ]] || { say "$m: the password is not 16 letters and digits" && fail=1; }
  [[ $user == fleet3 ]] || { say "$m: node.json names user '$user', not fleet3" && fail=1; }
  grep -qx "random: logs in" "$out/logins" 2>/dev/null ||
    { say "$m: user 3 does not log in with node.json's password" && fail=1; }
  if grep -qx "file's: logs in" "$out/logins" 2>/dev/null; then
    say "$m: user 3 still logs in with the file's own password" && fail=1
  fi
  grep -qx "Random password: User3: a new random one, in node.json only; the file's own Password for User3 overridden" \
    "$result" || { say "$m: result.txt does not say the file's password was overridden" && fail=1; }
  [[ -z ${seen[$password]:-} ]] || { say "$m has the same password as ${seen[$password]}" && fail=1; }
  seen[$password]=$m
  # Nowhere but node.json: no report file of any machine, no console.
  if grep -rlF --exclude=node.json -- "$password" "$work"/out-* "$work"/console-* "$work"/launcher-*; then
    say "$m's password is in the files above" && fail=1
  fi
done
[[ ${#seen[@]} -eq ${#machines[@]} ]] || { say "${#seen[@]} distinct passwords, not ${#machines[@]}" && fail=1; }

# Without an RNG: FAILED before anything is written, and no node.json.
result=$(find "$work/out-SN-R5" -name result.txt | sort -V | tail -n 1)
[[ $(head -n 1 "$result" 2>/dev/null) == FAILED ]] || { say "SN-R5 did not fail without an RNG" && fail=1; }
grep -q "^Reason: RandomPassword User3: no random password from the firmware's EFI_RNG_PROTOCOL: EFI_NOT_FOUND\$" \
  "$result" 2>/dev/null ||
  { say "SN-R5's result.txt does not name the missing RNG" && fail=1; }
[[ -z $(find "$work/out-SN-R5" -name node.json) ]] || { say "SN-R5 left a node.json" && fail=1; }
if ! grep -q operator "$work/out-SN-R5/users" || grep -q fleet3 "$work/out-SN-R5/users"; then
  say "SN-R5's user 3 was changed" && fail=1
fi
grep -q 'EFI_RNG_PROTOCOL' "$work/console-SN-R5.txt" || { say "SN-R5's console does not name the RNG" && fail=1; }

[[ $fail -eq 0 ]] && say "four machines, four passwords, each only in its node.json; none without an RNG"
exit "$fail"
