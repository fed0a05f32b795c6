#!/usr/bin/env bash
# ipmi config files interchanged with FreeIPMI's ipmi-config over LAN, on one
# ipmi_sim (the project's configuration) kept across two boots of the stick:
#   boot 1  the guest diffs an ipmi-config file as ipmi-config --diff does,
#           commits ipmi-config's whole checkout unchanged (nothing to change),
#           commits the edited file (read back over LAN: ipmi-config --diff,
#           and a login as the user it made), and checks out every section,
#           key for key what ipmi-config --checkout writes of the same BMC;
#   LAN     ipmi-config commits the guest's file, edited, and reads it back;
#   boot 2  the second run: both files commit with nothing to change and
#           diff empty, and the whole first checkout diffs as ipmi-config's.
#
# usage: config-interchange-test.sh IMAGE.img
# environment: as scripts/qemu-machine.sh; INTERCHANGE_TEST_SHOW=1 prints the consoles
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../../../scripts/script-setup.sh"
[[ $# -eq 1 ]] || usage
image=$1
launcher=$here/../../../scripts/qemu-machine.sh
need_programs mtype:mtools mcopy:mtools mdeltree:mtools ipmitool:ipmitool ipmi-config:freeipmi-tools
# shellcheck source-path=SCRIPTDIR
source "$here/../../../scripts/ipmi-sim.sh"
# shellcheck source-path=SCRIPTDIR
source "$here/console-sections.sh"

umask 077
work_folder ipmi-interchange keep ipmi_sim_stop
cp "$image" "$work/stick.img"
stick=$(fat_partition "$work/stick.img")
# The Shell runs these boots' startup.nsh: the stick's boot program goes.
mdeltree -i "$stick" ::EFI
mkdir "$work/disk" "$work/sim" "$work/lan"
cp -r "$here/openipmi" "$work/sim/openipmi"
# Both boots and the LAN side in between, well within the bound.
if ! ipmi_sim_start "$work/sim/run" 600 admin "$work/sim/openipmi"; then
  echo "interchange-test: $ipmi_sim_error" >&2 && exit 2
fi
# The password in a file of ipmi-config's, not on its command line.
echo "password $ipmi_sim_password" >"$work/freeipmi.conf"

# ipmi-config over LAN, every section it has of the guest's: the chassis ones
# need --category, the VLAN keys --verbose. It exits 1 where ipmi_sim lacks
# a key, after the rest.
ic() {
  ipmi-config --config-file="$work/freeipmi.conf" -h "127.0.0.1:$ipmi_sim_lan_port" \
    -u "$ipmi_sim_user" -D LAN_2_0 -I 3 -l ADMIN -W opensesspriv,idzero \
    --category=core,chassis -v "$@"
}
# ipmitool over LAN as USER with PASSWORD and PRIVILEGE.
lan_as() {
  local user=$1 password=$2 privilege=$3
  shift 3
  IPMI_PASSWORD=$password ipmitool -I lanplus -C 3 -H 127.0.0.1 -p "$ipmi_sim_lan_port" \
    -U "$user" -L "$privilege" -E -N 5 -R 3 "$@"
}

fail=0
problem() { printf 'FAIL %s\n' "$@" >&2 && fail=1; }
crlf() { sed 's/\r*$/\r/'; }
# SECTION... of a file, in its order.
sections() {
  awk -v want=" $* " '/^Section / { on = index(want, " " $2 " ") > 0 } on { print } /^EndSection/ { on = 0 }'
}
# Section:Key=value of each key a file sets, sorted.
keys() {
  tr -d '\r' | awk '/^[ \t]*#/ { next } /^Section / { s = $2; next } /^EndSection/ { next }
    NF >= 1 { k = $1; $1 = ""; sub(/^ +/, ""); print s ":" k "=" $0 }' | sort
}
# set SECTION KEY VALUE: the key in that section set to VALUE, commented out or not.
set_key() {
  awk -v s="Section $1" -v k="$2" -v v="$3" '
    $0 == s { on = 1 } /^EndSection/ { on = 0 }
    on && ($1 == k || ($1 == "##" && $2 == k)) { printf "\t%-46s%s\n", k, v; next } { print }'
}
# ipmi-config refuses at commit and diff the blank values it writes itself at
# checkout (a user without a privilege limit): those are commented out in the
# files both tools are given to compare.
commented_blanks() { sed -E 's/^(\t)([A-Za-z_0-9]+) *$/\1## \2/'; }
# ipmi-config shows the enable state of a user that ipmi_sim does not report
# as a difference always (actual=`'); the guest cannot tell either, and
# leaves it out, so that a second run reports no difference.
# shellcheck disable=SC2016 # backquotes of ipmi-config's text, not expansions
unreported() { grep -Ev '^User[0-9]+:Enable_User - input=`[^`]*'"'"':actual=`'"'"'$' || true; }

# ---- before boot 1: ipmi-config's checkout, and a provisioning file of it ----
ic --checkout -n "$work/ic.conf" 2>"$work/lan/ic-checkout.err" || true
grep -q '^Section Chassis_Boot_Flags$' "$work/ic.conf" 2>/dev/null ||
  { cat "$work/lan/ic-checkout.err" >&2 && echo "interchange-test: ipmi-config --checkout failed" >&2 && exit 1; }
# A user, VLAN, a SOL rate and the boot device. Not a cipher suite's
# privilege: ipmi-config places Id_N at another nibble of LAN parameter 24
# than IPMI's entry order (the guest's) on ipmi_sim's list (docs/config.md).
sections User8 Lan_Conf SOL_Conf Rmcpplus_Conf_Privilege Chassis_Boot_Flags <"$work/ic.conf" |
  set_key User8 Username tech8 | set_key User8 Password Tech8-pw |
  set_key User8 Enable_User Yes | set_key User8 Lan_Enable_IPMI_Msgs Yes |
  set_key User8 Lan_Privilege_Limit Operator |
  set_key Lan_Conf Vlan_id 42 | set_key Lan_Conf Vlan_Id_Enable Yes |
  set_key SOL_Conf Volatile_Bit_Rate 57600 |
  set_key Chassis_Boot_Flags Boot_Device PXE | commented_blanks >"$work/provision.conf"
ic --diff -n "$work/provision.conf" >"$work/lan/diff-before.txt" 2>&1 || true
commented_blanks <"$work/ic.conf" >"$work/whole.conf"
crlf <"$work/ic.conf" >"$work/ic-crlf.conf"
mcopy -i "$stick" "$work/ic-crlf.conf" ::ic.conf
mcopy -i "$stick" "$work/provision.conf" ::provision.conf
mcopy -i "$stick" "$work/whole.conf" ::whole.conf

# boot N NAME|ARGS...: each `ipmi ARGS` after "=== NAME", its status behind it.
boot() {
  local n=$1 rc=0
  shift
  {
    echo '@echo -off'
    echo 'load %0\..\IpmiTransport.efi'
    for entry in "$@"; do
      echo "echo === ${entry%%|*}"
      echo "%0\\..\\ipmi.efi ${entry#*|}"
      echo 'echo rc %lasterror%'
    done
    echo 'echo === end'
    echo 'reset -s'
  } | crlf >"$work/startup.nsh"
  mcopy -o -i "$stick" "$work/startup.nsh" ::startup.nsh
  "$launcher" --bmc none --no-countdown --timeout 150 \
    --qemu-arg -chardev --qemu-arg "socket,id=ipmi0,host=127.0.0.1,port=$ipmi_sim_link_port,reconnect=10" \
    --qemu-arg -device --qemu-arg ipmi-bmc-extern,id=bmc0,chardev=ipmi0 \
    --qemu-arg -device --qemu-arg isa-ipmi-kcs,bmc=bmc0 \
    --qemu-arg -drive --qemu-arg "format=raw,file=$work/stick.img" \
    "$work/disk" >"$work/console-$n.txt" 2>"$work/launcher-$n.err" || rc=$?
  if [[ $rc -ne 0 || ${INTERCHANGE_TEST_SHOW:-0} == 1 ]]; then
    echo "--- boot $n (exit $rc)"
    cat "$work/console-$n.txt" "$work/launcher-$n.err"
  fi
  [[ $rc -eq 0 ]] || problem "boot $n failed (status $rc)"
  grep -qx '=== end' "$work/console-$n.txt" || problem "boot $n: startup.nsh did not run to its end"
}
# out N NAME: the guest's output of NAME in boot N; rc N NAME its status.
out() { console_output "$work/console-$1.txt" "$2"; }
rc() { console_rc "$work/console-$1.txt" "$2"; }
want_rc() { [[ $(rc "$1" "$2") == "$3" ]] || problem "boot $1 $2: rc $(rc "$1" "$2"), want $3:"$'\n'"$(out "$1" "$2")"; }
# same WHAT FILE-A FILE-B: the two equal, line for line.
same() {
  if ! cmp -s "$2" "$3"; then
    problem "$1 (< ipmi-config over LAN, > the guest):"$'\n'"$(diff "$2" "$3" || true)"
  fi
}
# The guest's output of a config diff against ipmi-config's, less what ipmi_sim
# does not report.
same_diff() {
  out "$1" "$2" >"$work/guest-$1-$2.txt"
  unreported <"$3" >"$work/lan-$1-$2.txt"
  same "boot $1 $2: the guest's diff" "$work/lan-$1-$2.txt" "$work/guest-$1-$2.txt"
}

boot 1 \
  "diff-before|config diff -f %0\\..\\provision.conf" \
  "commit-unchanged|config commit -f %0\\..\\ic.conf" \
  "commit|config commit -f %0\\..\\provision.conf" \
  "diff-after|config diff -f %0\\..\\provision.conf" \
  "checkout|config checkout -f %0\\..\\guest.conf"

same_diff 1 diff-before "$work/lan/diff-before.txt"
[[ -s $work/guest-1-diff-before.txt ]] || problem "boot 1: the diff before the commit is empty"
want_rc 1 diff-before 0x0
want_rc 1 commit-unchanged 0x0
out 1 commit-unchanged | grep -Eq '^0 changed, [0-9]+ already as the file says$' ||
  problem "boot 1: ipmi-config's own checkout changed something:"$'\n'"$(out 1 commit-unchanged)"
want_rc 1 commit 0x0
for key in User8:Username User8:Lan_Privilege_Limit Lan_Conf:Vlan_id SOL_Conf:Volatile_Bit_Rate \
  Chassis_Boot_Flags:Boot_Device; do
  out 1 commit | grep -q "^$key - applied=" || problem "boot 1: the commit did not apply $key"
done
want_rc 1 diff-after 0x0
[[ -z $(out 1 diff-after) ]] || problem "boot 1: differs after the commit:"$'\n'"$(out 1 diff-after)"
# As ipmi-config: the keys ipmi_sim lacks are left out, and the status says so.
want_rc 1 checkout 0x7

# ---- LAN: the guest's settings read back, its checkout against ipmi-config's ----
ic --diff -n "$work/provision.conf" 2>&1 | unreported >"$work/lan/diff-after.txt" || true
[[ ! -s $work/lan/diff-after.txt ]] ||
  problem "ipmi-config --diff after the guest's commit:"$'\n'"$(cat "$work/lan/diff-after.txt")"
lan_as tech8 Tech8-pw OPERATOR lan print 1 >"$work/lan/tech8.txt" 2>&1 ||
  problem "no login as the guest's tech8:"$'\n'"$(cat "$work/lan/tech8.txt")"
grep -Eq '^802.1q VLAN ID +: 42$' "$work/lan/tech8.txt" || problem "VLAN 42 does not read back over LAN"

ic --checkout -n "$work/ic-after.conf" 2>/dev/null || true
if ! mtype -i "$stick" ::guest.conf | tr -d '\r' >"$work/guest.conf"; then
  problem "boot 1 wrote no guest.conf"
fi
# Key for key, in the sections the guest has: a key only one of them writes
# is a difference too.
guest_sections=$(sed -n 's/^Section //p' "$work/guest.conf" | tr '\n' ' ')
sections "$guest_sections" <"$work/ic-after.conf" | keys >"$work/ic-after.keys"
keys <"$work/guest.conf" >"$work/guest.keys"
same "the guest's checkout, key for key" "$work/ic-after.keys" "$work/guest.keys"
[[ $(wc -l <"$work/guest.keys") -gt 300 ]] || problem "the guest checked out $(wc -l <"$work/guest.keys") keys"

# The guest's file, edited, through ipmi-config. ipmi-config writes every key
# of a file: of the guest's sections, those ipmi_sim takes (it refuses
# Lan_Conf_Auth as read-only, bit rate Serial, and a restore policy; the
# library behind ipmi-config will not write a user without a privilege limit).
sections User2 User3 User4 User9 Lan_Channel <"$work/guest.conf" |
  set_key User9 Username field9 | set_key User9 Password Field9-pw |
  set_key User9 Enable_User Yes | set_key User9 Lan_Enable_IPMI_Msgs Yes |
  set_key User9 Lan_Privilege_Limit Administrator | set_key User4 Lan_Privilege_Limit Operator |
  set_key Lan_Channel Non_Volatile_Channel_Privilege_Limit Operator >"$work/edited.conf"
ic --commit -n "$work/edited.conf" >"$work/lan/commit.txt" 2>&1 ||
  problem "ipmi-config --commit of the guest's file:"$'\n'"$(cat "$work/lan/commit.txt")"
ic --diff -n "$work/edited.conf" 2>&1 | unreported >"$work/lan/diff-edited.txt" || true
[[ ! -s $work/lan/diff-edited.txt ]] ||
  problem "ipmi-config --diff after its commit:"$'\n'"$(cat "$work/lan/diff-edited.txt")"
lan_as field9 Field9-pw ADMINISTRATOR user list 1 >"$work/lan/field9.txt" 2>&1 ||
  problem "no login as field9:"$'\n'"$(cat "$work/lan/field9.txt")"
grep -Eq '^4 +viewer .* OPERATOR$' "$work/lan/field9.txt" || problem "user 4's new limit does not read back"
crlf <"$work/edited.conf" >"$work/edited-crlf.conf"
mcopy -i "$stick" "$work/edited-crlf.conf" ::edited.conf

# ---- boot 2: the same machine again ----
boot 2 \
  "commit|config commit -f %0\\..\\provision.conf" \
  "diff|config diff -f %0\\..\\provision.conf" \
  "commit-edited|config commit -f %0\\..\\edited.conf" \
  "diff-edited|config diff -f %0\\..\\edited.conf" \
  "diff-whole|config diff -f %0\\..\\whole.conf"
ic --diff -n "$work/whole.conf" >"$work/lan/diff-whole.txt" 2>&1 || true

for name in commit commit-edited; do
  want_rc 2 "$name" 0x0
  # A password the BMC cannot show is written every time, and said so; the
  # edited non-volatile limit (Operator) is a lock-out at the next reset the
  # BMC already has, noted.
  changed=$(out 2 "$name" | grep -Ev ' - written \(the BMC does not report it\)$|: note: ' || true)
  [[ $changed =~ ^0\ changed,\ [0-9]+\ already\ as\ the\ file\ says$ ]] ||
    problem "boot 2 $name: the second run applied something:"$'\n'"$(out 2 "$name")"
done
for name in diff diff-edited; do
  want_rc 2 "$name" 0x0
  [[ -z $(out 2 "$name") ]] || problem "boot 2 $name: differs:"$'\n'"$(out 2 "$name")"
done
same_diff 2 diff-whole "$work/lan/diff-whole.txt"
for key in User4:Lan_Privilege_Limit User8:Lan_Enable_IPMI_Msgs User9:Lan_Enable_IPMI_Msgs Lan_Conf:Vlan_id; do
  grep -q "^$key - " "$work/guest-2-diff-whole.txt" || problem "boot 2: the whole file's diff misses $key"
done

if grep -rqE 'Tech8-pw|Field9-pw' "$work"/console-*.txt "$work/guest.conf"; then
  problem "a password in the guest's output"
fi
[[ $fail -eq 0 ]] && echo "interchange-test: files interchanged with ipmi-config over two boots"
exit "$fail"
