#!/usr/bin/env bash
# ipmi.efi in the UEFI Shell under QEMU against the project's fake BMC
# (fake-bmc/fake-bmc.py behind QEMU's external BMC link), one boot for all
# cases: each switches the fake to a scenario of bad data (SDR and SEL links
# that loop, FRU areas cut by C1h or lying outside the device, short answers),
# runs a command after a "=== name" marker and echoes %lasterror%. Every case
# must end, quickly, with its named error and status.
#
# usage: bad-bmc-firmware-test.sh IPMI.efi DRIVER.efi
# environment: as scripts/qemu-machine.sh; TOOL_TEST_TIMEOUT seconds (default 150);
#   TOOL_TEST_SHOW=1 prints the console also when the test passes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../scripts/script-setup.sh"
source "$here/console-sections.sh"
[[ $# -eq 2 ]] || usage
tool=$1 driver=$2
launcher=$here/../../../scripts/qemu-machine.sh
need_files "$tool" "$driver"

work_folder ipmi-bad-bmc keep
guest_volume "$tool" ipmi.efi "$driver" IpmiTransport.efi

loop() { echo "ipmi: $1: $2 $3 seen before (a loop in the BMC's $4): EFI_PROTOCOL_ERROR"; }
short() { echo "ipmi: $1: $2 response data bytes, $3 expected: EFI_PROTOCOL_ERROR"; }

# NAME|SCENARIO|COMMAND|LASTERROR|lines that must appear, separated by ";"
# (a line written !TEXT must not appear). EFI_PROTOCOL_ERROR is 0x18,
# EFI_VOLUME_CORRUPTED 0xA.
cases=(
  "good|good|ipmi sdr list|0x0|Rec 0001         | 0x01              | ok"
  "sdr-self|sdr-self-loop|ipmi sdr list|0x18|$(loop 'sdr list' 'record ID' 0001h 'SDR repository')"
  "sdr-pair|sdr-pair-loop|ipmi sdr elist|0x18|$(loop 'sdr elist' 'record ID' 0001h 'SDR repository');Rec 0002         | 02h | ok  | 10.1 | Presence detected"
  "sensor-pair|sdr-pair-loop|ipmi sensor list|0x18|$(loop 'sensor list' 'record ID' 0001h 'SDR repository')"
  "fru-all-pair|sdr-pair-loop|ipmi fru print|0x18|$(loop 'fru print' 'record ID' 0001h 'SDR repository'); Board Mfg             : Acme"
  "sel-loop|sel-loop|ipmi sel list|0x18|$(loop 'sel list' 'entry ID' 0001h SEL)"
  "sel-eloop|sel-loop|ipmi sel elist|0x18|$(loop 'sel elist' 'entry ID' 0001h SEL)"
  "sel-names-loop|sdr-self-loop|ipmi sel elist|0x18|$(loop 'sel elist' 'record ID' 0001h 'SDR repository')"
  "fru-end-mark|fru-end-mark|ipmi fru print 0|0x0| Board Mfg             : Acme;! Board Product         : JUNK!;!~ Board Serial.*"
  "fru-beyond|fru-beyond|ipmi fru print 0|0xA|ipmi: FRU 0: board area at offset 256 lies outside the device's 64 bytes: EFI_VOLUME_CORRUPTED; Chassis Serial        : CH-SER"
  "fru-past-end|fru-past-end|ipmi fru print 0|0xA|ipmi: FRU 0: board area of 32 bytes at offset 32 ends outside the device's 48 bytes: EFI_VOLUME_CORRUPTED"
  "short-device-id|short-device-id|ipmi mc info|0x18|$(short 'Get Device ID' 10 11);!~Device ID .*"
  "short-sel-entry|short-sel-entry|ipmi sel list|0x18|$(short 'Get SEL Entry' 5 18)"
  "short-reading|short-reading|ipmi sdr list|0x18|$(short 'Get Sensor Reading (sensor 01h)' 2 3)"
)

declare -A scenario_number=()
while read -r number name; do
  scenario_number[$name]=$number
done < <(/usr/bin/python3 "$here/fake-bmc/fake-bmc.py" --list)

{
  echo '@echo -off'
  echo 'fs0:'
  echo 'load IpmiTransport.efi'
  for entry in "${cases[@]}"; do
    IFS='|' read -r name scenario command _ <<<"$entry"
    echo "ipmi raw 0x30 0x01 ${scenario_number[$scenario]}"
    echo "echo === $name"
    echo "$command"
    echo 'echo rc %lasterror%'
  done
  echo 'echo === end'
  echo 'reset -s'
} | sed 's/$/\r/' >"$work/volume/startup.nsh"

rc=0
start=$SECONDS
"$launcher" --bmc fake --no-countdown --timeout "${TOOL_TEST_TIMEOUT:-150}" "$work/volume" \
  >"$work/console.txt" 2>"$work/launcher.err" || rc=$?
elapsed=$((SECONDS - start))

problems=()
section() { console_block "$work/console.txt" "$1"; }
for entry in "${cases[@]}"; do
  IFS='|' read -r name scenario command want_rc lines <<<"$entry"
  text=$(section "$name")
  if [[ -z $text ]]; then
    problems+=("$name: no output (section missing)")
    continue
  fi
  [[ $(tail -n1 <<<"$text") == "rc $want_rc" ]] ||
    problems+=("$name ($command): $(tail -n1 <<<"$text"), want rc $want_rc")
  IFS=';' read -ra wanted <<<"$lines"
  for line in "${wanted[@]}"; do
    case $line in
      '!~'*) ! grep -Eq -- "^${line#\!\~}\$" <<<"$text" || problems+=("$name: a line matching /${line#\!\~}/") ;;
      '!'*) ! grep -Fxq -- "${line#\!}" <<<"$text" || problems+=("$name: a line '${line#\!}'") ;;
      *) grep -Fxq -- "$line" <<<"$text" || problems+=("$name: no line '$line'") ;;
    esac
  done
done

boot_problems "$rc" "$work/console.txt" "$work/launcher.err"

verdict "$work/console.txt" "bad BMC firmware test" "(${#cases[@]} cases in one boot of ${elapsed} s)"
