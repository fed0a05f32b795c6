#!/usr/bin/env bash
# The stick provisioning machines: one image, its writes kept, booted on four
# machines one after another, each its own QEMU with its own ipmi_sim (the
# project's configuration) and its own SMBIOS serial number. SN-A and SN-B
# have their own files in \provision, SN-C gets default.conf (no address:
# the shared default gives none), SN-D's file has a fault after good keys. Each BMC is read back over LAN with ipmitool,
# logging in as the user its file created; the stick must end with a report
# folder per machine provisioned.
#
# usage: provision-stick-test.sh IMAGE.img
# environment: as scripts/qemu-machine.sh; PROVISION_TEST_SHOW=1 prints the consoles
set -euo pipefail

[[ $# -eq 1 ]] || { sed -n '9,10p' "$0" | sed 's/^# \{0,1\}//' >&2 && exit 2; }
image=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
launcher=$here/../../../scripts/qemu-machine.sh
for tool in mtype mcopy mmd mdir ipmitool dmidecode; do
  command -v "$tool" >/dev/null || { echo "provision-test: $tool not found" >&2 && exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ipmi-provision.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$image" "$work/stick.img"
start=$(od -An -t u4 -j 454 -N 4 "$work/stick.img" | tr -d ' ')
stick="$work/stick.img@@$((start * 512))"
crlf() { sed 's/\r*$/\r/'; }
{ mtype -i "$stick" ::startup.nsh | tr -d '\r' && echo 'reset -s'; } | crlf >"$work/startup.nsh"
mcopy -o -i "$stick" "$work/startup.nsh" ::startup.nsh
mmd -i "$stick" ::provision

# user, password, address (none: left as it is) and a VLAN per file.
conf() {
  cat <<CONF
# provisioning of $1
Section User8
	Username                                      $1
	Password                                      $2
	Enable_User                                   Yes
	Lan_Enable_IPMI_Msgs                          Yes
	Lan_Privilege_Limit                           Administrator
EndSection
Section Lan_Conf
${3:+	IP_Address                                    $3
}	Vlan_id                                       $4
	Vlan_Id_Enable                                Yes
$5EndSection
CONF
}
conf alpha alphapw8 10.0.1.11 11 "" | crlf >"$work/SN-A.conf"
conf bravo bravopw8 10.0.2.12 22 "" | crlf >"$work/SN-B.conf"
conf fleet fleetpw8 "" 99 "" | crlf >"$work/default.conf"
conf broken brokenpw 10.0.4.14 44 $'\tSubnet_Mask 255.255.0.300\n' | crlf >"$work/SN-D.conf"
for f in SN-A SN-B default SN-D; do mcopy -i "$stick" "$work/$f.conf" "::provision/$f.conf"; done

mkdir "$work/disk" "$work/sim"
cp -r "$here/openipmi" "$work/sim/openipmi"
fail=0
boot() {
  local serial=$1 user=$2 password=$3 rc=0
  # Read back over LAN as the file's user (the harness's admin for SN-D).
  local after="ipmitool -I lanplus -C 3 -H 127.0.0.1 -p \$IPMI_LAN_PORT -N 5 -R 3"
  if [[ -n $user ]]; then
    after+=" -U $user -P $password lan print 1 >$work/lan-$serial.txt"
  else
    after+=" -U \$IPMI_LAN_USER -E lan print 1 >$work/lan-$serial.txt"
  fi
  "$launcher" --bmc openipmi --sim-config "$work/sim/openipmi" --smbios "type=1,serial=$serial" \
    --no-countdown --timeout 150 --qemu-arg -drive --qemu-arg "format=raw,file=$work/stick.img" \
    --after "$after" "$work/disk" >"$work/console-$serial.txt" 2>"$work/launcher-$serial.err" || rc=$?
  if [[ $rc -ne 0 || ${PROVISION_TEST_SHOW:-0} == 1 ]]; then
    echo "--- $serial (exit $rc)"
    tr -d '\r' <"$work/console-$serial.txt" | tail -40
    cat "$work/launcher-$serial.err"
  fi
  [[ $rc -eq 0 ]] || fail=1
}
expect() {  # file, regex, what
  if ! grep -Eq -- "$2" "$1" 2>/dev/null; then
    echo "provision-test: $3: no line matching '$2' in $(basename "$1")"
    [[ -f $1 ]] && sed 's/^/    /' "$1"
    fail=1
  fi
}
report() { mtype -i "$stick" "::reports/$1/$2" 2>/dev/null | tr -d '\r' >"$work/$1-$2" || true; }

boot SN-A alpha alphapw8
boot SN-B bravo bravopw8
boot SN-C fleet fleetpw8
boot SN-D "" ""

for m in SN-A:10.0.1.11:11 SN-B:10.0.2.12:22 SN-C:192.168.50.20:99; do
  IFS=: read -r serial ip vlan <<<"$m"
  expect "$work/lan-$serial.txt" "^IP Address +: $ip\$" "$serial read back over LAN"
  expect "$work/lan-$serial.txt" "^802.1q VLAN ID +: $vlan\$" "$serial VLAN"
  report "$serial" applied.txt
  report "$serial" differs.txt
  report "$serial" mc-info.txt
  report "$serial" lan-print.txt
  report "$serial" fru-print.txt
  report "$serial" sel-elist.txt
  if [[ $ip != 192.168.50.20 ]]; then
    expect "$work/$serial-applied.txt" "^Lan_Conf:IP_Address - applied=\`$ip':was=\`192.168.50.20'\$" "$serial applied"
  fi
  expect "$work/$serial-applied.txt" "^Lan_Conf:Vlan_id - applied=\`$vlan':was=\`0'\$" "$serial VLAN applied"
  expect "$work/$serial-mc-info.txt" '^IPMI Version +: 2\.0$' "$serial mc info report"
  expect "$work/$serial-lan-print.txt" "^IP Address +: $ip\$" "$serial lan print report"
  # Both listings with the report's own sdr.bin: the sensors by name.
  expect "$work/$serial-fru-print.txt" '^ Board Mfg +: ' "$serial fru print report"
  expect "$work/$serial-sel-elist.txt" ' \| Temperature CPU Temp \| ' "$serial sel elist report"
  mcopy -n -i "$stick" "::reports/$serial/sdr.bin" "$work/$serial-sdr.bin" 2>/dev/null || true
  [[ -s $work/$serial-sdr.bin ]] || { echo "provision-test: $serial's report holds no sdr.bin" && fail=1; }
  if [[ -s $work/$serial-differs.txt ]]; then
    echo "provision-test: $serial still differs:" && sed 's/^/    /' "$work/$serial-differs.txt"
    fail=1
  fi
  # The SMBIOS table as dmidecode reads it back.
  mcopy -n -i "$stick" "::reports/$serial/smbios.bin" "$work/$serial-smbios.bin" 2>/dev/null || true
  if [[ $(dmidecode --from-dump "$work/$serial-smbios.bin" -s system-serial-number 2>&1) != "$serial" ]]; then
    echo "provision-test: $serial's smbios.bin does not read back with dmidecode --from-dump" && fail=1
  fi
  if grep -rq "pw8" "$work/$serial-"*.txt; then echo "provision-test: a password in $serial's report" && fail=1; fi
done
# The faulty file changed nothing.
expect "$work/lan-SN-D.txt" '^IP Address +: 192\.168\.50\.20$' "SN-D left as it was"
tr -d '\r' <"$work/console-SN-D.txt" >"$work/SN-D-console.txt"
expect "$work/SN-D-console.txt" 'SN-D.conf:$' "SN-D's file named"
expect "$work/SN-D-console.txt" '^  line 13: Lan_Conf:Subnet_Mask: takes' "SN-D's fault named"
reports=$(mdir -b -i "$stick" ::reports 2>/dev/null | tr -d '\r' | sed 's|/$||; s|.*/||' | sort | tr '\n' ' ')
if [[ $reports != "SN-A SN-B SN-C SN-D " ]]; then
  echo "provision-test: report folders: $reports" && fail=1
fi
[[ $fail -eq 0 ]] && echo "provision-test: four machines provisioned from one stick"
exit "$fail"
