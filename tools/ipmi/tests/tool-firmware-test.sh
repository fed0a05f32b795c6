#!/usr/bin/env bash
# ipmi.efi in the UEFI Shell under QEMU. startup.nsh runs each command after a
# "=== name" marker and echoes %lasterror% behind it; the console is then
# judged section by section: the Shell's lasterror and lines that must appear
# (exactly, or matching an extended regex when written ~regex).
#
# usage: tool-firmware-test.sh MODE IPMI.efi DRIVER.efi
#   MODE  kcs       QEMU's BMC at 0xca2
#         kcs-ca8   QEMU's BMC at 0xca8, which the driver learns from SMBIOS
#         openipmi  OpenIPMI's ipmi_sim; the decoded output must also equal
#                   ipmitool's for the same BMC over LAN
# environment: as scripts/qemu-machine.sh; TOOL_TEST_TIMEOUT seconds (default 150);
#   TOOL_TEST_SHOW=1 prints the console also when the test passes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../scripts/script-setup.sh"
source "$here/console-sections.sh"
[[ $# -eq 3 ]] || usage
mode=$1 tool=$2 driver=$3
launcher=$here/../../../scripts/qemu-machine.sh

case $mode in
  # base: the KCS data port; SMBIOS gives it with bit 0 set (I/O space).
  kcs) base=ca2 smbios=ca3 machine=(--bmc qemu) ;;
  kcs-ca8) base=ca8 smbios=ca9 machine=(--bmc qemu --port 0xca8) ;;
  openipmi) base=ca2 smbios=ca3 machine=(--bmc openipmi) ;;
  *) echo "tool-firmware-test: unknown mode '$mode'" >&2 && exit 2 ;;
esac
need_files "$tool" "$driver"

work_folder "ipmi-tool-$mode" keep
guest_volume "$tool" ipmi.efi "$driver" IpmiTransport.efi
mkdir -p "$work/lan"

# name|Shell command line, in the order run.
sections=(
  "unloaded|ipmi status"
  "load|load IpmiTransport.efi"
  "status|ipmi status"
  "mc-info|ipmi mc info"
  "mc-guid|ipmi mc guid"
  "raw-device-id|ipmi raw 0x06 0x01"
  "raw-invalid|ipmi raw 0x06 0x5f"
  "raw-decimal|ipmi raw 10 64"
  "raw-not-a-number|ipmi raw 06 5f"
  "chassis|ipmi chassis status"
  "smbios-38|ipmi smbios -t 38"
  "sel-add|ipmi raw 0x0a 0x44 0 0 2 0 0 0 0 0x41 0 4 0x12 0x6b 0x6f 0xa1 0xb2 0xc3"
  "sel-info|ipmi sel info"
  "sel-list|ipmi sel list"
  "sel-elist|ipmi sel elist"
  "chassis-power|ipmi chassis power status"
  "chassis-identify|ipmi chassis identify 1"
  "bootdev|ipmi chassis bootdev pxe"
  "selftest|ipmi mc selftest"
  "getenables|ipmi mc getenables"
  "watchdog-get|ipmi mc watchdog get"
  "watchdog-reset|ipmi mc watchdog reset"
  "watchdog-off|ipmi mc watchdog off"
  "sel-clear|ipmi sel clear"
  "sel-cleared|ipmi sel list"
  "wait-obf|ipmi wait obf 10"
  "bad-netfn|ipmi raw 0x40 0x01"
  "too-few|ipmi raw 6"
  "unknown|ipmi bogus"
  "help|ipmi -h"
  "lan-help|ipmi lan help"
  "help-sensor|ipmi help sensor"
)
# QEMU's BMC queues a message for the host on Send Message (an IPMB Get
# Device ID) and raises SMS_ATN until Get Message takes it.
if [[ $mode != openipmi ]]; then
  sections+=(
    "atn-before|ipmi wait atn 10"
    "send-message|ipmi raw 6 0x34 0 0x40 0x18 0xa8 0x20 6 1 0xd9"
    "atn|ipmi wait atn 1000"
    "get-message|ipmi raw 6 0x33"
  )
fi

{
  echo '@echo -off'
  echo 'fs0:'
  for entry in "${sections[@]}"; do
    echo "echo === ${entry%%|*}"
    echo "${entry#*|}"
    echo 'echo rc %lasterror%'
  done
  echo 'echo === end'
  echo 'reset -s'
} | sed 's/$/\r/' >"$work/volume/startup.nsh"

# For openipmi, ipmitool reads the same simulator over LAN once QEMU is done
# (the SEL then holds what the guest added).
# shellcheck disable=SC2016 # expanded by the launcher's shell
lan=(ipmitool -I lanplus -C 3 -H 127.0.0.1 -p '"$IPMI_LAN_PORT"' -U '"$IPMI_LAN_USER"' -E -N 5 -R 3)
after=""
for command in "mc info" "chassis status" "raw 0x06 0x01" "sel info" "sel list"; do
  after+="${lan[*]} $command >'$work/lan/${command// /-}' 2>>'$work/lan/errors' || true; "
done
[[ $mode == openipmi ]] && machine+=(--after "$after")

rc=0
"$launcher" "${machine[@]}" --no-countdown --timeout "${TOOL_TEST_TIMEOUT:-150}" "$work/volume" \
  >"$work/console.txt" 2>"$work/launcher.err" || rc=$?

problems=()
section() { console_block "$work/console.txt" "$1"; }

# expect NAME LASTERROR [LINE ...]: the section ends with "rc LASTERROR" and
# holds every LINE.
expect() {
  local name=$1 want_rc=$2 text line
  shift 2
  text=$(section "$name")
  if [[ -z $text ]]; then
    problems+=("$name: no output (section missing)")
    return
  fi
  if [[ $(tail -n1 <<<"$text") != "rc $want_rc" ]]; then
    problems+=("$name: $(tail -n1 <<<"$text"), want rc $want_rc")
  fi
  for line in "$@"; do
    if [[ $line == "~"* ]]; then
      grep -Eq -- "^${line#\~}\$" <<<"$text" || problems+=("$name: no line matching /${line#\~}/")
    else
      grep -Fxq -- "$line" <<<"$text" || problems+=("$name: no line '$line'")
    fi
  done
}

# same NAME FILE [SKIP]: the section (less its rc line) equals ipmitool's
# output, trailing blanks dropped, without ipmitool's name lookups and without
# lines matching SKIP.
same() {
  local name=$1 file=$work/lan/$2 skip=${3:-^$} ours theirs
  if [[ ! -s $file ]]; then
    problems+=("$name: ipmitool over LAN gave nothing ($(tr '\n' ' ' <"$work/lan/errors" 2>/dev/null))")
    return
  fi
  ours=$(section "$name" | sed '$d' | sed 's/[[:space:]]*$//' | grep -Ev -- "$skip")
  theirs=$(sed 's/[[:space:]]*$//' "$file" |
    grep -Ev -- "$skip")
  if [[ $ours != "$theirs" ]]; then
    problems+=("$name differs from ipmitool over LAN:"$'\n'"$(diff <(echo "$theirs") <(echo "$ours") || true)")
  fi
}

usage_line='usage: ipmi raw <netfn> <cmd> [data ...]'
expect unloaded 0xE \
  'ipmi: IPMI_TRANSPORT_PROTOCOL not found (EFI_NOT_FOUND): load IpmiTransport.efi first'
expect load 0x0 '~Image .FS0:\\IpmiTransport.efi. loaded at [0-9A-F]+ - Success'
expect status 0x0 'Revision      : 0x00010002' 'Interface     : KCS (from SMBIOS type 38)' \
  "KcsBaseAddress: 0x0$base (status/command port 0x0$smbios)"
expect raw-invalid 0x7 \
  'ipmi: raw NetFn 06h Cmd 5fh: completion code c1h (Invalid Command): EFI_DEVICE_ERROR'
# The type 38 block's fields are compared with dmidecode in the smbios tests.
expect smbios-38 0x0 '~Handle 0x[0-9A-F]{4}, DMI type 38, (16|18) bytes' 'IPMI Device Information' \
  '~SMBIOS [23]\.[0-9]+ present\.' $'\t'"Base Address: 0x0000000000000${base^^} (I/O)" \
  $'\t'"KCS Base Port: 0x0${base^^}"
expect sel-add 0x0 '~ [0-9a-f]{2} [0-9a-f]{2}'
expect sel-info 0x0 'SEL Information' '~Version          : [0-9]\.[0-9].*' \
  '~Entries          : [1-9][0-9]*' '~Last Add Time    : .*[0-9]{2}:[0-9]{2}:[0-9]{2}|.*Pre-Init.*'
sel_line='~ *[0-9a-f]+ \|.*\| System Event #0x6b \| OEM System boot event \| Asserted'
expect sel-list 0x0 "$sel_line"
expect sel-elist 0x0 "$sel_line"
expect chassis-power 0x0 'Chassis Power is on'
expect selftest 0x7 \
  'ipmi: Get Self Test Results: completion code c1h (Invalid Command): EFI_DEVICE_ERROR'
expect getenables 0x0 'Receive Message Queue Interrupt          : disabled' \
  'System Event Logging                     : enabled' 'OEM 2                                    : disabled'
watchdog_lines=('~Watchdog Timer Use:     .* \(0x[0-9a-f]{2}\)' 'Watchdog Timer Is:      Stopped'
  '~Initial Countdown:      [0-9]+\.[0-9] sec')
# Neither BMC has had the timer set: the reset is refused with its own code.
expect watchdog-reset 0x7 \
  'ipmi: Reset Watchdog Timer: completion code 80h (Command-specific completion code): EFI_DEVICE_ERROR'
expect watchdog-off 0x0 'Watchdog Timer Shutoff successful -- timer stopped'
expect sel-clear 0x0 'Clearing SEL.  Please allow a few seconds to erase.'
expect sel-cleared 0x0 'SEL has no entries'
expect wait-obf 0x12 'ipmi: WaitForSignal(OBF, 10 ms): EFI_TIMEOUT'
expect raw-decimal 0x0 '~ 51( [0-9a-f]{2}){13}'
expect raw-not-a-number 0x2 "ipmi: cmd must be a number up to 255 (0xff), not '5f'" "$usage_line"
expect bad-netfn 0x2 "ipmi: netfn must be a number up to 63 (0x3f), not '0x40'" "$usage_line"
expect too-few 0x2 'ipmi: too few arguments' "$usage_line"
expect unknown 0x2 "ipmi: unknown command 'bogus'" 'usage: ipmi [<option>] <command>'
expect help 0x0 'usage: ipmi [<option>] <command>' \
  "  ipmi help [<command>]               this text, or a command's usage"
expect lan-help 0x0 'usage: ipmi lan print [<channel>]' '       ipmi lan set <channel> <setting>'
expect help-sensor 0x0 'usage: ipmi sensor list'

if [[ $mode == openipmi ]]; then
  expect mc-info 0x0 'Manufacturer ID           : 4753' 'Aux Firmware Rev Info     :'
  # ipmi_sim leaves the present countdown out of its answer until the timer
  # is set: the lines it holds, then the short answer named.
  expect watchdog-get 0x18 "${watchdog_lines[@]}" \
    'ipmi: Get Watchdog Timer: 6 response data bytes, 8 expected: EFI_PROTOCOL_ERROR'
  # ipmi_sim keeps its GUID for the LAN channel: the system interface has
  # neither GUID command.
  expect mc-guid 0x7 'ipmi: Get Device GUID: completion code c1h (Invalid Command): EFI_DEVICE_ERROR'
  same mc-info mc-info
  # Power is on while QEMU is connected, off by the time ipmitool asks.
  same chassis chassis-status '^System Power '

  same raw-device-id raw-0x06-0x01
  # The guest cleared the log: ipmitool over LAN finds it empty.
  [[ ! -s $work/lan/sel-list ]] && grep -qx 'SEL has no entries' "$work/lan/errors" ||
    problems+=("sel list over LAN after sel clear: $(cat "$work/lan/sel-list")")
  theirs=$(grep '^Entries' "$work/lan/sel-info" || true)
  [[ $theirs == 'Entries          : 0' ]] || problems+=("sel info over LAN after sel clear: '$theirs'")
  # Without a chassis_control program ipmi_sim refuses these requests.
  expect chassis-identify 0x7 \
    'ipmi: Chassis Identify: completion code cch (Invalid data field in Request): EFI_DEVICE_ERROR'
  expect bootdev 0x7 \
    'ipmi: Set System Boot Options parameter 5: completion code cch (Invalid data field in Request): EFI_DEVICE_ERROR'
else
  expect watchdog-get 0x0 "${watchdog_lines[@]}" '~Present Countdown:      [0-9]+\.[0-9] sec'
  expect mc-info 0x0 'Device ID                 : 32' 'Device Revision           : 0' \
    'Firmware Revision         : 0.00' 'IPMI Version              : 2.0' \
    'Manufacturer ID           : 0' 'Product ID                : 0 (0x0000)' \
    'Device Available          : yes' 'Provides Device SDRs      : no' \
    'Additional Device Support :' '    Sensor Device' '    SDR Repository Device' '    SEL Device'
  # The launcher gives QEMU's BMC GUID 5ca1ab1e-0000-4000-8000-00000000ca2e,
  # which it returns in that byte order; IPMI reads it least significant first.
  expect mc-guid 0x0 'Device GUID   : 2eca0000-0000-0080-0040-00001eaba15c'
  expect raw-device-id 0x0 ' 20 00 00 00 02 07 00 00 00 00 00'
  expect chassis 0x0 'System Power         : on' 'Power Overload       : false'
  # QEMU's BMC has neither chassis identify nor boot options.
  expect chassis-identify 0x7 \
    'ipmi: Chassis Identify: completion code c1h (Invalid Command): EFI_DEVICE_ERROR'
  expect bootdev 0x7 \
    'ipmi: Set System Boot Options parameter 5: completion code c1h (Invalid Command): EFI_DEVICE_ERROR'
  expect atn-before 0x12 'ipmi: WaitForSignal(SMS_ATN, 10 ms): EFI_TIMEOUT'
  expect send-message 0x0
  expect atn 0x0 'SMS_ATN set'
  expect get-message 0x0 '~ [0-9a-f]{2}( [0-9a-f]{2})*'
fi

boot_problems "$rc" "$work/console.txt" "$work/launcher.err"

verdict "$work/console.txt" "tool firmware test '$mode'"
