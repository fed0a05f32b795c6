#!/usr/bin/env bash
# Keys typed at the UEFI Shell's console while ipmi.efi runs, against OpenIPMI's
# ipmi_sim with the project's configuration: a key ends `ipmi wait atn 600000`
# with EFI_ABORTED, `ipmi user set password 3` asks twice without echo
# and sets what was typed, which then logs in over LAN, and `ipmi -b help`
# stops after each screen at the Shell's prompt, a space showing the next
# and Q ending it with EFI_ABORTED.
#
# usage: keys-firmware-test.sh IPMI.efi DRIVER.efi
# environment: as scripts/qemu-machine.sh; KEYS_TEST_SHOW=1 prints the console
#   also when the test passes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../scripts/script-setup.sh"
source "$here/console-sections.sh"
[[ $# -eq 2 ]] || usage
tool=$1 driver=$2
launcher=$here/../../../scripts/qemu-machine.sh
need_files "$tool" "$driver"

# Private, and never kept: the typed password is in the key script.
umask 077
work_folder ipmi-keys remove
guest_volume "$tool" ipmi.efi "$driver" IpmiTransport.efi
printf '%s\r\n' '@echo -off' 'fs0:' 'load IpmiTransport.efi' \
  'echo === wait' 'ipmi wait atn 600000' 'echo === lasterror %lasterror%' \
  'echo === password' 'ipmi user set password 3' 'echo === lasterror %lasterror%' \
  'echo === page' 'ipmi -b help' 'echo === lasterror %lasterror%' \
  'echo === end' 'reset -s' >"$work/volume/startup.nsh"
# Made up for each run: only the keys and the login check know it.
password=K$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')

prompt="Press ENTER to continue or 'Q' break:"

rc=0
start=$SECONDS
IPMI_NEW_PASSWORD=$password "$launcher" --bmc openipmi --sim-config "$here/openipmi" \
  --no-countdown --timeout 120 \
  --type-after '=== wait' 'q' \
  --type-after 'Password for user 3: ' "$password\\r" \
  --type-after 'Password for user 3: ' "$password\\r" \
  --type-after "$prompt" ' ' --type-after "$prompt" 'q' \
  --after 'IPMI_PASSWORD=$IPMI_NEW_PASSWORD ipmitool -I lanplus -C 3 -H 127.0.0.1 \
    -p "$IPMI_LAN_PORT" -U operator -E -N 5 -R 3 mc info >/dev/null && echo "login as operator: ok"' \
  "$work/volume" >"$work/console.txt" 2>"$work/launcher.err" || rc=$?
took=$((SECONDS - start))

section() { console_block "$work/console.txt" "$1"; }
problems=()
[[ $rc -eq 0 ]] || problems+=("the boot or the login failed (status $rc): $(cat "$work/launcher.err")")
# EFI_ABORTED, as the Shell shows lasterror (without the error bit).
# In order: the wait, the password, the paged help.
[[ $(grep '^=== lasterror ' "$work/console.txt" | tr '\n' ' ') == \
  "=== lasterror 0x15 === lasterror 0x0 === lasterror 0x15 " ]] ||
  problems+=("the wait and the paged help did not end with EFI_ABORTED (lasterror 0x15), or the password setting failed")
grep -q 'WaitForSignal(SMS_ATN, 600000 ms)' "$work/console.txt" ||
  problems+=("the wait did not say what was stopped")
[[ $(section password | grep -c 'Password for user 3: ') -eq 2 ]] || problems+=("not asked twice")
if grep -qF "$password" "$work/console.txt"; then problems+=("the password was echoed"); fi
grep -q '^login as operator: ok$' "$work/console.txt" || problems+=("the new password does not log in")
[[ $(section page | grep -cF "$prompt") -eq 2 ]] || problems+=("-b did not stop at two screens")
section page | grep -q '^Numbers as ipmitool reads them' && problems+=("the paged help went on after Q")
section page | grep -q '^ipmi: help: stopped by a key press: EFI_ABORTED' ||
  problems+=("Q at the page break did not say what was stopped")
((took < 100)) || problems+=("took $took s")
if [[ ${#problems[@]} -gt 0 || -n ${KEYS_TEST_SHOW:-} ]]; then
  sed -n '/=== wait/,$p' "$work/console.txt" | sed "s/$password/<password>/g"
fi
if [[ ${#problems[@]} -gt 0 ]]; then
  printf 'keys firmware test FAILED: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "keys firmware test passed"
