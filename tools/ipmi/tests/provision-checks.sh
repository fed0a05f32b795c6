# shellcheck shell=bash
# The machines' files and the checks of their reports, shared by the stick
# and network provisioning tests. Sourced; the caller has `fail`.
#
#   provision_files DIR         writes the provision files: SN-A, SN-B, SN-E and
#                               SN-F their own (user, password, address, VLAN),
#                               default.conf (for SN-C), SN-D's with a fault
#   provision_after SERIAL USER PASSWORD WORK
#                               the launcher's --after command for a machine:
#                               its chassis state and lan print 1 over LAN as
#                               USER (the harness's admin where empty) into WORK
#   check_machines REPORTS WORK  checks each machine's latest report in REPORTS
#                               and what WORK holds of its boot: lan-SERIAL.txt
#                               (lan print 1 over LAN as its user), console-SERIAL.txt,
#                               state-SERIAL.txt (the simulator's chassis state);
#                               the machines are those of PROVISION_GOOD and
#                               PROVISION_FAILED

# serial:user:password:address:vlan of the machines whose file commits;
# default.conf (SN-C's) gives no address: every machine would get it.
provision_machines=(SN-A:alpha:alphapw8:10.0.1.11:11 SN-B:bravo:bravopw8:10.0.2.12:22
  SN-C:fleet:fleetpw8:192.168.50.20:99 SN-E:echo:echopw88:10.0.5.15:55
  SN-F:foxtrot:foxtrotp:10.0.6.16:66)
PROVISION_GOOD=${PROVISION_GOOD:-"SN-A SN-B SN-C"}
PROVISION_FAILED=${PROVISION_FAILED:-"SN-D"}

_provision_conf() {  # user password address vlan [extra Lan_Conf line]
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
${5:-}EndSection
CONF
}

provision_files() {
  local dir=$1 m serial user password ip vlan
  mkdir -p "$dir"
  for m in "${provision_machines[@]}"; do
    IFS=: read -r serial user password ip vlan <<<"$m"
    [[ $serial != SN-C ]] || { serial=default && ip=""; }
    _provision_conf "$user" "$password" "$ip" "$vlan" | sed 's/$/\r/' >"$dir/$serial.conf"
  done
  # ipmi-config's name is Use_DHCP: the whole file is refused.
  _provision_conf broken brokenpw 10.0.4.14 44 $'\tIP_Address_Source                             DHCP\n' |
    sed 's/$/\r/' >"$dir/SN-D.conf"
}

provision_after() {
  local serial=$1 user=$2 password=$3 work=$4
  local after="cp \$IPMI_SIM_STATE $work/state-$serial.txt 2>/dev/null || true;"
  after+=" ipmitool -I lanplus -C 3 -H 127.0.0.1 -p \$IPMI_LAN_PORT -N 5 -R 3"
  if [[ -n $user ]]; then
    after+=" -U $user -P $password lan print 1 >$work/lan-$serial.txt"
  else
    after+=" -U \$IPMI_LAN_USER -E lan print 1 >$work/lan-$serial.txt"
  fi
  printf '%s' "$after"
}

_expect() {  # file, regex, what
  if ! grep -Eq -- "$2" "$1" 2>/dev/null; then
    echo "provision-test: $3: no line matching '$2' in $(basename "$1")"
    [[ -f $1 ]] && sed 's/^/    /' "$1" | head -20
    fail=1
  fi
}

# The machine's latest run folder.
_latest() { find "$1/$2" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | sort | tail -n1; }

_check_common() {  # reports work serial outcome
  local run=$1 work=$2 serial=$3 outcome=$4 f
  [[ -n $run ]] || { echo "provision-test: $serial: no report folder" && fail=1 && return; }
  _expect "$run/result.txt" "^$outcome\$" "$serial's result.txt outcome"
  _expect "$run/result.txt" "^Serial: $serial\$" "$serial's result.txt serial"
  for f in result applied differs mc-info lan-print fru-print sel-elist; do
    [[ -f $run/$f.txt ]] || { echo "provision-test: $serial: no $f.txt" && fail=1; }
    if LC_ALL=C grep -q $'[^\t\n -~]' "$run/$f.txt" 2>/dev/null; then
      echo "provision-test: $serial's $f.txt holds bytes that are not plain ASCII text:"
      od -c "$run/$f.txt" | tail -4
      fail=1
    fi
  done
  if [[ $(dmidecode --from-dump "$run/smbios.bin" -s system-serial-number 2>&1) != "$serial" ]]; then
    echo "provision-test: $serial's smbios.bin does not read back with dmidecode --from-dump" && fail=1
  fi
  # The console's last word is the outcome.
  local last
  last=$(grep -a '^ipmi provision: ' "$work/console-$serial.txt" | tail -n1)
  [[ $last == "ipmi provision: $outcome $serial: "* ]] ||
    { echo "provision-test: $serial's console ends '$last'" && fail=1; }
}

check_machines() {
  local reports=$1 work=$2 m serial user password ip vlan run
  for m in "${provision_machines[@]}"; do
    IFS=: read -r serial user password ip vlan <<<"$m"
    [[ " $PROVISION_GOOD " == *" $serial "* ]] || continue
    run=$(_latest "$reports" "$serial")
    _check_common "$run" "$work" "$serial" OK
    _expect "$work/lan-$serial.txt" "^IP Address +: $ip\$" "$serial read back over LAN as $user"
    _expect "$work/lan-$serial.txt" "^802.1q VLAN ID +: $vlan\$" "$serial VLAN"
    if [[ $ip != 192.168.50.20 ]]; then
      _expect "$run/applied.txt" "^Lan_Conf:IP_Address - applied=\`$ip':was=\`192.168.50.20'\$" "$serial applied"
    fi
    _expect "$run/applied.txt" "^Lan_Conf:Vlan_id - applied=\`$vlan':was=\`0'\$" "$serial VLAN applied"
    _expect "$run/result.txt" "^BMC IP: $ip\$" "$serial's result.txt BMC IP"
    _expect "$run/result.txt" '^BMC MAC: ([0-9a-f]{2}:){5}[0-9a-f]{2}$' "$serial's result.txt BMC MAC"
    _expect "$run/lan-print.txt" "^IP Address +: $ip\$" "$serial lan print report"
    # Both listings from the report's own sdr.bin: the sensors by name.
    [[ -s $run/sdr.bin ]] || { echo "provision-test: $serial's report holds no sdr.bin" && fail=1; }
    _expect "$run/fru-print.txt" '^ Board Mfg +: ' "$serial fru print report"
    _expect "$run/sel-elist.txt" ' \| Temperature CPU Temp \| ' "$serial sel elist report"
    if [[ -s $run/differs.txt ]]; then
      echo "provision-test: $serial still differs:" && sed 's/^/    /' "$run/differs.txt" && fail=1
    fi
    # node.json alone carries the login, for the fleet manager.
    if grep -rq --exclude=node.json "$password" "$run"; then
      echo "provision-test: a password in $serial's report" && fail=1
    fi
    if ! grep -q "\"ipmi_password\": \"$password\"" "$run/node.json" 2>/dev/null; then
      echo "provision-test: $serial's node.json does not hold its file's login" && fail=1
    fi
  done
  for serial in $PROVISION_FAILED; do
    run=$(_latest "$reports" "$serial")
    _check_common "$run" "$work" "$serial" FAILED
    _expect "$run/result.txt" '^Reason: .*SN-D\.conf line 13: Lan_Conf:IP_Address_Source: ' "$serial's fault named"
    _expect "$work/lan-$serial.txt" '^IP Address +: 192\.168\.50\.20$' "$serial left as it was"
    # IPMI's Chassis Identify as ipmi_sim hands it to its control program.
    _expect "$work/state-$serial.txt" '^identify:[0-9]+ 1$' "$serial's identify light"
    if grep -aq 'committed' "$work/console-$serial.txt"; then
      echo "provision-test: $serial's console claims a commit" && fail=1
    fi
  done
  # The technician's view: a line per machine, the faulty one FAILED.
  "$here/../../../scripts/fleet-summary.sh" "$reports" >"$work/summary.csv"
  echo "provision-test: fleet summary:" && sed 's/^/    /' "$work/summary.csv"
  for serial in $PROVISION_GOOD; do _expect "$work/summary.csv" "^$serial,OK," "summary of $serial"; done
  for serial in $PROVISION_FAILED; do
    _expect "$work/summary.csv" "^$serial,FAILED,\"?[^,]*Lan_Conf:IP_Address_Source" "summary of $serial"
  done
}
