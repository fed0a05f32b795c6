#!/usr/bin/env bash
# A provisioning session with ipmi.efi in one boot of the UEFI Shell under
# QEMU. startup.nsh loads the driver and runs each command of the table below
# after a "=== name" marker, with %lasterror% behind it.
#
# usage: provisioning-test.sh MODE IPMI.efi DRIVER.efi
#   MODE  openipmi  ipmi_sim with tools/ipmi/tests/openipmi: each command's
#                   output equals ipmitool's for the same BMC over LAN, and
#                   what the guest set reads back over LAN after the boot
#         openipmi-bt  the same with the BMC on BT instead of KCS
#         openipmi-pci-kcs  the same with the BMC on PCI (pci-ipmi-kcs), which
#                   the driver finds by its class code
#         openipmi-ssif  the same with the BMC on SSIF (smbus-ipmi), through
#                   SmbusHc.efi from beside the driver
#         qemu      QEMU's BMC: its chassis, SEL, mc and watchdog commands work,
#                   the others fail naming the BMC's completion code
# environment: as scripts/qemu-machine.sh; TOOL_TEST_TIMEOUT seconds of the boot
#   (default 150); TOOL_TEST_SHOW=1 prints the console also when the test passes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../scripts/script-setup.sh"
source "$here/console-sections.sh"
[[ $# -eq 3 ]] || usage
mode=$1 tool=$2 driver=$3
launcher=$here/../../../scripts/qemu-machine.sh
case $mode in
  openipmi) machine=(--bmc openipmi --sim-config "$here/openipmi") ;;
  # The same session with the BMC on BT (isa-ipmi-bt and QEMU's type 38 for it).
  openipmi-bt) machine=(--bmc openipmi --sim-config "$here/openipmi" --interface bt) mode=openipmi ;;
  # On SSIF (smbus-ipmi), through SmbusHc.efi from beside the driver.
  openipmi-ssif)
    machine=(--bmc openipmi --sim-config "$here/openipmi" --interface ssif) mode=openipmi
    smbushc=$(dirname "$driver")/SmbusHc.efi
    ;;
  openipmi-pci-kcs)
    machine=(--bmc openipmi --sim-config "$here/openipmi" --interface pci-kcs) mode=openipmi
    ;;
  qemu) machine=(--bmc qemu) ;;
  *) echo "provisioning-test: unknown mode '$mode'" >&2 && exit 2 ;;
esac
need_files "$tool" "$driver" ${smbushc:+"$smbushc"}

# The session, in the order the guest runs it: NAME|STATE|KIND|QEMU|ARGS, ARGS
# being the same for `ipmi` in the Shell and for ipmitool over LAN. Blanks
# within double quotes are part of an argument, as the Shell takes them. A
# file fs1:\NAME is on the guest's second volume (a FAT image) and in a
# folder of the host's for ipmitool: after the boot the two must be equal.
#   STATE  on; pending: the command is not built yet (skipped, reported);
#          differs: built, but its output differs from ipmitool's (compared,
#          and the difference reported without failing the test)
#   KIND   read    ipmitool runs it before the boot; the outputs are equal
#          action  ipmitool runs it after the boot, in the same order as the
#                  guest (so from the same state); the outputs are equal
#          set     the guest's change: `readbacks` checks it over LAN after
#                  the boot; ipmitool then makes the same change, and the
#                  outputs are equal
#          fails:CC  ipmi_sim cannot do it: the guest names completion code
#                  CC, and ipmitool fails too
#          fails:=TEXT  the same, the guest's output holding TEXT
#          short   ipmi_sim's answer is shorter than IPMI's: the guest shows
#                  the lines it holds and names the short answer
#                  (EFI_PROTOCOL_ERROR, 0x18); those lines equal ipmitool's
#          -       only against QEMU's BMC
#   QEMU   against QEMU's BMC: ok (status 0), a completion code the guest must
#          name, or - (not run). QEMU 7.2's BMC has no LAN, user, channel,
#          self-test, identify or boot option commands (C1h), refuses Power Up
#          while on (D5h), and its FRU is all zeros (nothing to compare).
# Reads come first and settings last, so that the reads see the state ipmitool
# saw before the boot.
commands=(
  "lan-print|on|read|c1|lan print 1"
  # Against QEMU's BMC, without a channel the tool finds no LAN channel
  # (EFI_NOT_FOUND) rather than naming Get Channel Info's C1h: not run there.
  "lan-print-default|on|read|c1|lan print"
  "user-list|on|read|c1|user list 1"
  "user-list-default|on|read|c1|user list"
  "channel-info|on|read|c1|channel info 1"
  "channel-getaccess|on|read|c1|channel getaccess 1 2"
  "channel-getaccess-all|on|read|c1|channel getaccess 1"
  "user-summary|on|read|c1|user summary 1"
  "user-summary-default|on|read|c1|user summary"
  # ipmi_sim takes any password as the right one.
  "user-test|on|read|c1|user test 3 16 op3rator"
  "user-test-20|on|read|c1|user test 3 20 op3rator"
  # ipmi_sim answers SOL parameters 0, 1, 5 and 6 only, and has no payload
  # access commands.
  "sol-info|on|read|c1|sol info 1"
  "sol-info-default|on|read|c1|sol info"
  "sol-payload-status|on|fails:c1|c1|sol payload status 1 2"
  "sol-payload-enable|on|fails:c1|c1|sol payload enable 1 2"
  "fru-print|on|read|-|fru print 0"
  "sdr-list|on|read|ok|sdr list"
  "sdr-list-full|on|read|ok|sdr list full"
  "sdr-elist|on|read|ok|sdr elist"
  "sdr-elist-compact|on|read|ok|sdr elist compact"
  "sensor-list|on|read|ok|sensor list"
  "sdr-elist-all|on|read|ok|sdr elist all"
  "fru-print-all|on|read|-|fru print"
  "sdr-type-list|on|read|ok|sdr type list"
  "sdr-type-number|on|read|ok|sdr type 0x01"
  "sdr-type-name|on|read|ok|sdr type Temperature"
  "sdr-entity|on|read|ok|sdr entity 3"
  "sdr-entity-instance|on|read|ok|sdr entity 32.1"
  "sdr-entity-list|on|read|ok|sdr entity"
  "csv-sdr-list|on|read|ok|-c sdr list"
  "csv-sdr-elist-all|on|read|ok|-c sdr elist all"
  "csv-sensor-list|on|read|ok|-c sensor list"
  "csv-sdr-type|on|read|ok|-c sdr type 0x01"
  # QEMU's SEL starts empty; ipmi_sim's holds the configuration's entries.
  "sel-add|on|-|ok|raw 0x0a 0x44 0 0 2 0 0 0 0 0x20 0 4 1 1 1 0x59 0x5c 0x5a"
  "sel-info|on|read|ok|sel info"
  "sel-list|on|read|ok|sel list"
  "sel-elist|on|read|ok|sel elist"
  "sel-save|on|read|ok|sel save fs1:\sel.txt"
  "sel-time-get|on|read|ok|sel time get"
  # Each entry with its sensor; 0 is the first, 0xffff the last.
  "sel-get|on|read|-|sel get 1 2 3 4 5 6 7 8"
  "sel-get-ends|on|read|ok|sel get 0 0xffff"
  "sel-get-missing|on|fails:cb|-|sel get 99"
  # Every sensor of the configuration that has a reading, and the others
  # (a linearization ipmi_sim gives no factors for, scanning off, no sensor
  # behind the record): ipmitool fails on them as the guest does.
  "sensor-get|on|read|-|sensor get \"CPU Temp\" 12V FAN1 \"PSU1 Status\" \"CPU1 Presence\" \"Inlet Temp\" \"Airflow Log\" \"Aux Ones\" \"Raw Only\" \"DIMM Status\" BMC \"POST Events\""
  "sensor-get-nonlinear|on|fails:=Unable to read sensor: Device Not Present|-|sensor get Nonlinear"
  "sensor-get-scan-off|on|fails:=Unable to read sensor: Device Not Present|-|sensor get \"Scan Off\""
  "sensor-get-absent|on|fails:=Unable to read sensor: Device Not Present|-|sensor get Absent"
  "chassis-status|on|read|ok|chassis status"
  # ipmi_sim has no power restore policy, answers boot option parameters 1,
  # 4 (without data) and 5, and refuses the others (CCh). QEMU's BMC answers
  # every boot option parameter without data (named as a short answer).
  "chassis-policy-list|on|fails:c1|c1|chassis policy list"
  "chassis-policy|on|fails:c1|c1|chassis policy always-on"
  "bootparam-get-5|on|read|-|chassis bootparam get 5"
  "bootparam-get-1|on|read|-|chassis bootparam get 1"
  "bootparam-get-0|on|fails:cc|-|chassis bootparam get 0"
  "mc-info|on|read|ok|mc info"
  "mc-getenables|on|read|ok|mc getenables"
  "watchdog-get|on|short|ok|mc watchdog get"
  # ipmi_sim has neither Get Self Test Results nor Cold/Warm Reset.
  "mc-selftest|on|fails:c1|c1|mc selftest"
  "mc-reset|on|fails:c1|ok|mc reset warm"
  "mc-reset-cold|on|fails:c1|-|mc reset cold"
  "identify|on|action|c1|chassis identify 5"
  "identify-force|on|action|c1|chassis identify force"
  "identify-off|on|action|c1|chassis identify 0"
  "identify-default|on|action|c1|chassis identify"
  "watchdog-off|on|action|ok|mc watchdog off"
  "watchdog-reset|on|action|ok|mc watchdog reset"
  # Power control reaches only ipmi_sim's chassis_control program: the guest
  # runs on (QEMU's BMC would end the boot). The cycle comes last: ipmi_sim
  # powers on again a second later.
  "power-status|on|action|ok|chassis power status"
  "power-off|on|action|-|chassis power off"
  "power-status-off|on|action|ok|chassis power status"
  "power-on|on|action|d5|chassis power on"
  "power-status-on|on|action|ok|chassis power status"
  "power-soft|on|action|-|chassis power soft"
  "power-reset|on|action|-|chassis power reset"
  "power-cycle|on|action|-|chassis power cycle"
  "lan-ipaddr|on|set|c1|lan set 1 ipaddr 10.20.30.40"
  "lan-netmask|on|set|c1|lan set 1 netmask 255.255.0.0"
  "lan-macaddr|on|set|c1|lan set 1 macaddr 02:00:5e:10:20:30"
  "lan-defgw|on|set|c1|lan set 1 defgw ipaddr 10.20.0.1"
  "lan-ipsrc|on|set|c1|lan set 1 ipsrc dhcp"
  # ipmi_sim refuses to turn the non-volatile channel access off (83h).
  "lan-access|on|set|c1|lan set 1 access on"
  # off keeps the ID ipmi_sim holds (0); the ID set after it reads back.
  "lan-vlan-off|on|set|c1|lan set 1 vlan id off"
  "lan-vlan-id|on|set|c1|lan set 1 vlan id 100"
  "lan-vlan-priority|on|set|c1|lan set 1 vlan priority 5"
  # Cipher suite 3 stays at a: the harness logs in with it as admin.
  "lan-cipher-privs|on|set|c1|lan set 1 cipher_privs aaaaaaoaXuacaOX"
  "lan-defgw-mac|on|set|c1|lan set 1 defgw macaddr 02:00:5e:10:20:01"
  "lan-bakgw-ip|on|set|c1|lan set 1 bakgw ipaddr 10.20.0.254"
  "lan-bakgw-mac|on|set|c1|lan set 1 bakgw macaddr 02:00:5e:10:20:fe"
  # ipmi_sim has no ARP parameters (80h), holds the authentication types
  # read-only (82h) and takes a community string without keeping it.
  "lan-arp-respond|on|fails:80|c1|lan set 1 arp respond on"
  "lan-arp-generate|on|fails:80|c1|lan set 1 arp generate off"
  "lan-arp-interval|on|fails:80|c1|lan set 1 arp interval 5"
  "lan-auth|on|fails:82|c1|lan set 1 auth admin md5,password"
  "lan-snmp|on|fails:=reads back other data|c1|lan set 1 snmp private"
  # ipmi_sim's channel 15 is its serial link to QEMU; it has no channel 2.
  "lan-print-serial|on|fails:=channel 15 is not a LAN channel|c1|lan print 15"
  "lan-set-serial|on|fails:=channel 15 is not a LAN channel|c1|lan set 15 vlan id 5"
  "lan-set-missing|on|fails:=channel 2 is not a LAN channel|c1|lan set 2 ipaddr 10.0.0.1"
  "user-name|on|set|c1|user set name 8 fieldadmin"
  "user-password|on|set|c1|user set password 8 N3w-Secret"
  # A login with a 20-byte password fails against ipmi_sim: only the answer
  # is compared.
  "user-password-20|on|set|c1|user set password 3 Op-Password-Twenty20 20"
  "user-priv|on|set|c1|user priv 8 4 1"
  "user-enable|on|set|c1|user enable 8"
  "user-enable-5|on|set|c1|user enable 5"
  "user-disable-4|on|set|c1|user disable 4"
  "channel-setaccess|on|set|c1|channel setaccess 1 7 callin=off link=on ipmi=off privilege=2"
  # ipmi_sim keeps only the device (not safe or diag, not the valid bit,
  # persistence, EFI boot or CMOS clear): the last, pxe, reads back.
  "bootdev-options|on|set|c1|chassis bootdev disk options=persistent,efiboot"
  "bootdev-cmos|on|set|c1|chassis bootdev cdrom clear-cmos=yes"
  "bootdev|on|set|c1|chassis bootdev pxe"
  # What a technician checks then; ipmitool reads it after the boot, from the
  # same state.
  "bootparam-after-bootdev|on|action|-|chassis bootparam get 5"
  # ipmi_sim refuses the bit rate "serial" (CCh) and then stays in
  # set-in-progress, which only a commit write ends there.
  "sol-enabled|on|set|c1|sol set enabled false 1"
  "sol-volatile-rate|on|set|c1|sol set volatile-bit-rate 57.6 1"
  "sol-non-volatile-rate|on|set|c1|sol set non-volatile-bit-rate 19.2 1"
  "sensor-thresh|on|set|-|sensor thresh 12V ucr 13.0"
  "sensor-thresh-lower|on|set|-|sensor thresh FAN1 lower 1200 1800 2400"
  # ipmitool 1.8.19 takes a two-digit year only.
  "sel-time-set|on|set|ok|sel time set \"12/04/26 12:05:06\""
  "sel-clear|on|set|ok|sel clear"
  # What the settings above left, every line as ipmitool shows it.
  "lan-print-set|on|action|c1|lan print 1"
)

# What the guest set, read back over LAN after the boot: NAME (of the
# setting)|LOGIN|ipmitool ARGS|lines that must appear, as extended regular
# expressions separated by ; (or "fails": ipmitool must fail). LOGIN is - for
# the harness's, or USER:PASSWORD:PRIVILEGE.
readbacks=(
  "lan-ipaddr|-|lan print 1|^IP Address +: 10\.20\.30\.40$"
  "lan-netmask|-|lan print 1|^Subnet Mask +: 255\.255\.0\.0$"
  "lan-macaddr|-|lan print 1|^MAC Address +: 02:00:5e:10:20:30$"
  "lan-defgw|-|lan print 1|^Default Gateway IP +: 10\.20\.0\.1$"
  "lan-ipsrc|-|lan print 1|^IP Address Source +: DHCP Address$"
  "lan-access|-|channel info 1|^    Access Mode +: always available$"
  "lan-vlan-id|-|lan print 1|^802\.1q VLAN ID +: 100$"
  "lan-vlan-priority|-|lan print 1|^802\.1q VLAN Priority +: 5$"
  "lan-cipher-privs|-|lan print 1|^Cipher Suite Priv Max +: aaaaaaoaXuacaOX$"
  "lan-defgw-mac|-|lan print 1|^Default Gateway MAC +: 02:00:5e:10:20:01$"
  "lan-bakgw-ip|-|lan print 1|^Backup Gateway IP +: 10\.20\.0\.254$"
  "lan-bakgw-mac|-|lan print 1|^Backup Gateway MAC +: 02:00:5e:10:20:fe$"
  "user-name|-|user list 1|^8 +fieldadmin +true"
  # A login works only when enabled, with its password and privilege.
  "user-priv|-|user list 1|^8 +fieldadmin .* ADMINISTRATOR$"
  "user-password|fieldadmin:N3w-Secret:ADMINISTRATOR|user list 1|^8 +fieldadmin "
  "user-enable-5|disabled:d1sabled:USER|mc guid|^System GUID"
  "user-disable-4|viewer:v1ewer:USER|mc guid|fails"
  "channel-setaccess|-|channel getaccess 1 7|^Access Available +: callback$;^Link Authentication +: enabled$;^IPMI Messaging +: disabled$;^Privilege Level +: USER$"
  "bootdev|-|chassis bootparam get 5|Boot Device Selector : Force PXE$"
  "sol-enabled|-|sol info 1|^Enabled +: false$"
  "sol-volatile-rate|-|sol info 1|^Volatile Bit Rate \\(kbps\\) +: 57\\.6$"
  "sol-non-volatile-rate|-|sol info 1|^Non-Volatile Bit Rate \\(kbps\\) +: 19\\.2$"
  "sel-time-set|-|sel time get|^12/04/26 12:[0-9]{2}:[0-9]{2} UTC$"
  "sel-clear|-|sel info|^Entries +: 0$"
  "sensor-thresh|-|sensor list|^12V +\\|.*\\| 13\\.021 +\\| 13\\.375 +$"
  "sensor-thresh-lower|-|sensor list|^FAN1 +\\|.*\\| 1200\\.000 +\\| 1800\\.000 +\\| 2400\\.000 +\\|"
)

# The deliberate differences from ipmitool over LAN, each with its reason:
# NAME|sed script applied to both outputs before they are compared.
differences=(
  # ipmitool looks the IDs up in its own name lists; the tool has none.
  "mc-info|/^(Manufacturer|Product) Name /d"
  # ipmitool's LAN session is the channel's active one while it asks; the
  # guest asks through the system interface.
  "channel-info|/^  Active Session Count  : /d"
  # ipmitool cuts a 16-character name to 15 here (not in user list).
  "channel-getaccess-all|s/^(User Name +: provisioning-bo)t$/\1/"
  # ipmi_sim answers Get Watchdog Timer with 6 of its 8 data bytes before the
  # timer is set: ipmitool shows whatever its buffer holds past them.
  "watchdog-get|/^Present Countdown: /d"
  # The SEL clock runs on between ipmitool's reading and the guest's.
  "sel-time-get|s/[0-9]{2}:[0-9]{2}:[0-9]{2} UTC$/HH:MM:SS UTC/"
  "sel-time-set|s/:[0-9]{2} UTC$/:SS UTC/"
  # Where the BMC has no payload port, ipmitool takes its own LAN session's;
  # the guest has no session and takes the RMCP port, 623.
  "sol-info|s/(Payload Port \\(8\\). not supported - defaulting to )[0-9]+$/\\1PORT/;s/^(Payload Port +: ).*/\\1PORT/"
  "sol-info-default|s/(Payload Port \\(8\\). not supported - defaulting to )[0-9]+$/\\1PORT/;s/^(Payload Port +: ).*/\\1PORT/"
)
# Failures that ipmitool reports as success: it sends Cold Reset without
# looking at the answer ("Sent cold reset command to MC"); the tool names
# ipmi_sim's completion code.
lan_succeeds=(mc-reset-cold)

work_folder "ipmi-provisioning-$mode" keep
guest_volume "$tool" ipmi.efi "$driver" IpmiTransport.efi ${smbushc:+"$smbushc" SmbusHc.efi}
mkdir -p "$work/lan/files" "$work/guest-files"
# The guest's files go to a FAT image (QEMU's fat:rw: folders lose what a
# guest writes), fs1: in the Shell.
need_programs mformat:mtools mcopy:mtools
mformat -C -i "$work/files.img" -T 8192 -h 2 -s 16 ::
machine+=(--qemu-arg -drive --qemu-arg "if=ide,index=2,format=raw,file=$work/files.img")

# ARGS as the Shell splits them, into words; fs1:\NAME becomes ipmitool's
# file lan/files/NAME.
split_words() {
  local text=$1 word="" c i quoted=0 any=0
  words=()
  for ((i = 0; i <= ${#text}; i++)); do
    c=${text:i:1}
    if [[ $c == '"' ]]; then
      quoted=$((1 - quoted)) any=1
    elif [[ -z $c || ($c == ' ' && $quoted == 0) ]]; then
      if ((any)); then
        [[ $word == 'fs1:\'* ]] && word=$work/lan/files/${word#fs1:\\}
        words+=("$word")
      fi
      word="" any=0
    else
      word+=$c any=1
    fi
  done
}

pending=() run=() differing=()
for entry in "${commands[@]}"; do
  IFS='|' read -r name state kind qemu args <<<"$entry"
  if [[ $state == pending ]]; then
    pending+=("$name ($args)")
  elif [[ $mode == openipmi && $kind != - ]] || [[ $mode == qemu && $qemu != - ]]; then
    run+=("$entry")
  fi
done

{
  echo '@echo -off'
  echo 'fs0:'
  [[ -z ${smbushc:-} ]] || echo 'load SmbusHc.efi'
  echo 'load IpmiTransport.efi'
  for entry in "${run[@]}"; do
    IFS='|' read -r name state kind qemu args <<<"$entry"
    echo "echo === $name"
    echo "ipmi $args"
    echo 'echo rc %lasterror%'
  done
  echo 'echo === end'
  echo 'reset -s'
} | sed 's/$/\r/' >"$work/volume/startup.nsh"

# The LAN side: scripts for the launcher's --before and --after, each output
# in lan/NAME with its exit status in lan/NAME.rc.
# ipmitool shows SEL and FRU times in the local zone; the guest has only UTC.
# shellcheck disable=SC2016 # the launcher's variables, expanded by the script
lan_script() {
  local file=$1 login=$2 name=$3
  shift 3
  local user='"$IPMI_LAN_USER"' password='"$IPMI_PASSWORD"' privilege=ADMINISTRATOR
  if [[ $login != - ]]; then
    IFS=: read -r user password privilege <<<"$login"
    user=$(printf %q "$user") password=$(printf %q "$password")
  fi
  {
    printf 'TZ=UTC IPMI_PASSWORD=%s ipmitool -I lanplus -C 3 -H 127.0.0.1 -p "$IPMI_LAN_PORT" -U %s -L %s -E -N 5 -R 3' \
      "$password" "$user" "$privilege"
    printf ' %q' "$@"
    printf ' >%q 2>&1; echo $? >%q\n' "$work/lan/$name" "$work/lan/$name.rc"
  } >>"$file"
}
: >"$work/before.sh"
: >"$work/after.sh"
: >"$work/settings.sh"
if [[ $mode == openipmi ]]; then
  for entry in "${run[@]}"; do
    IFS='|' read -r name state kind qemu args <<<"$entry"
    split_words "$args"
    case $kind in
      read | short | fails:*) lan_script "$work/before.sh" - "$name" "${words[@]}" ;;
      action) lan_script "$work/after.sh" - "$name" "${words[@]}" ;;
      set) lan_script "$work/settings.sh" - "$name" "${words[@]}" ;;
    esac
  done
  for entry in "${readbacks[@]}"; do
    IFS='|' read -r name login args lines <<<"$entry"
    [[ " ${run[*]%%|*} " == *" $name "* ]] || continue
    split_words "$args"
    lan_script "$work/after.sh" "$login" "readback-$name" "${words[@]}"
  done
  cat "$work/settings.sh" >>"$work/after.sh"
  machine+=(--before "bash $work/before.sh" --after "bash $work/after.sh")
fi

rc=0
"$launcher" "${machine[@]}" --no-countdown --timeout "${TOOL_TEST_TIMEOUT:-150}" "$work/volume" \
  >"$work/console.txt" 2>"$work/launcher.err" || rc=$?

problems=()
# The guest's output of a command, less its rc line and trailing blanks.
section() { console_output "$work/console.txt" "$1"; }
guest_rc() { console_rc "$work/console.txt" "$1"; }
normalise() {
  local name=$1 entry script=""
  for entry in "${differences[@]}"; do
    [[ ${entry%%|*} == "$name" ]] && script+="${entry#*|};"
  done
  sed 's/[[:space:]]*$//' | sed -E "$script"
}

for entry in "${run[@]}"; do
  IFS='|' read -r name state kind qemu args <<<"$entry"
  got_rc=$(guest_rc "$name")
  if [[ -z $got_rc ]]; then
    problems+=("$name ($args): no output (section missing)")
    continue
  fi
  if [[ $mode == qemu ]]; then
    if [[ $qemu == ok ]]; then
      [[ $got_rc == 0x0 ]] || problems+=("$name ($args): rc $got_rc, want 0x0")
    elif [[ $got_rc == 0x0 ]] || ! section "$name" | grep -q "completion code ${qemu}h ("; then
      problems+=("$name ($args): want a failure naming completion code ${qemu}h, got rc $got_rc:"$'\n'"$(section "$name")")
    fi
    continue
  fi
  case $kind in
    read | action | set | short)
      short_line='^ipmi: .*: [0-9]+ response data bytes, [0-9]+ expected: EFI_PROTOCOL_ERROR$'
      if [[ $kind == short ]]; then
        [[ $got_rc == 0x18 ]] || problems+=("$name ($args): rc $got_rc, want 0x18")
        section "$name" | grep -Eq -- "$short_line" ||
          problems+=("$name ($args): the short answer is not named")
      else
        [[ $got_rc == 0x0 ]] || problems+=("$name ($args): rc $got_rc, want 0x0")
      fi
      if [[ ! -f $work/lan/$name ]]; then
        problems+=("$name: ipmitool over LAN did not run")
        continue
      fi
      ours=$(section "$name" | { grep -Ev -- "$short_line" || true; } | normalise "$name")
      theirs=$(normalise "$name" <"$work/lan/$name")
      if [[ $ours != "$theirs" ]]; then
        difference="$name ($args) differs from ipmitool over LAN (< ipmitool, > ipmi.efi):"$'\n'"$(diff <(echo "$theirs") <(echo "$ours") || true)"
        if [[ $state == differs ]]; then
          differing+=("$difference")
        else
          problems+=("$difference")
        fi
      elif [[ $state == differs ]]; then
        differing+=("$name ($args) now equals ipmitool's output: its STATE can be on")
      fi
      ;;
    fails:*)
      cc=${kind#fails:} want="completion code ${kind#fails:}h ("
      [[ $cc == =* ]] && want=${cc#=}
      if [[ $got_rc == 0x0 ]] || ! section "$name" | grep -qF "$want"; then
        problems+=("$name ($args): want a failure saying '$want', got rc $got_rc:"$'\n'"$(section "$name")")
      fi
      [[ $(cat "$work/lan/$name.rc" 2>/dev/null) != 0 || " ${lan_succeeds[*]} " == *" $name "* ]] ||
        problems+=("$name: ipmitool over LAN succeeded where the guest must fail")
      ;;
  esac
done

# The guest's files, equal to ipmitool's of the same BMC.
for file in "$work"/lan/files/*; do
  [[ -f $file ]] || continue
  name=${file##*/}
  if ! mcopy -n -i "$work/files.img" "::$name" "$work/guest-files/$name" 2>/dev/null; then
    problems+=("fs1:\\$name: the guest wrote no such file")
  elif ! cmp -s "$file" "$work/guest-files/$name"; then
    problems+=("fs1:\\$name differs from ipmitool's file (< ipmitool, > ipmi.efi):"$'\n'"$(diff "$file" "$work/guest-files/$name" || true)")
  fi
done

if [[ $mode == openipmi ]]; then
  for entry in "${readbacks[@]}"; do
    IFS='|' read -r name login args lines <<<"$entry"
    file=$work/lan/readback-$name
    [[ -f $file ]] || continue
    if [[ $lines == fails ]]; then
      [[ $(cat "$file.rc") != 0 ]] || problems+=("$name: ipmitool $args over LAN as ${login%%:*} worked")
      continue
    fi
    [[ $(cat "$file.rc") == 0 ]] || problems+=("$name: ipmitool $args over LAN failed: $(cat "$file")")
    IFS=';' read -ra patterns <<<"$lines"
    for pattern in "${patterns[@]}"; do
      grep -Eq -- "$pattern" "$file" ||
        problems+=("$name: ipmitool $args over LAN shows no line matching /$pattern/:"$'\n'"$(cat "$file")")
    done
  done
fi

boot_problems "$rc" "$work/console.txt" "$work/launcher.err"

for line in "${pending[@]}"; do
  echo "PENDING $line: not built yet"
done
for line in "${differing[@]}"; do
  echo "DIFFERS $line"
done
verdict "$work/console.txt" "provisioning test '$mode'" "(${#run[@]} commands, ${#pending[@]} pending)"
