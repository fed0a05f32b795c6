#!/usr/bin/env bash
# What config checkout and a one-key config commit ask the BMC, counted on
# QEMU's external BMC link between the guest and ipmi_sim (the project's
# configuration, 63 users): a checkout asks each thing once, no request the
# same as the one before it, one Get User Payload Access after the BMC said
# it has none, at most 170 in all; a commit of Lan_Conf:IP_Address alone
# takes the channel lookup, that parameter's Get and its write (Set In
# Progress, the parameter, commit, complete) and nothing else. Then, with
# ipmi_sim stopped (QEMU's link answers C3h for it), a commit waits, says
# so, and commits once the BMC answers again.
#
# usage: config-exchanges-test.sh IPMI.efi DRIVER.efi
# environment: as scripts/qemu-machine.sh; TOOL_TEST_SHOW=1 prints the console
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../../../scripts/script-setup.sh"
[[ $# -eq 2 ]] || usage
tool=$1 driver=$2
launcher=$here/../../../scripts/qemu-machine.sh
# shellcheck source-path=SCRIPTDIR
source "$here/../../../scripts/ipmi-sim.sh"
# shellcheck source-path=SCRIPTDIR
source "$here/console-sections.sh"

counter=""
sim=""
stop_runs() {
  if [[ -n $sim ]]; then kill -CONT "$sim" 2>/dev/null || true; fi
  ipmi_sim_stop
  if [[ -n $counter ]]; then kill "$counter" 2>/dev/null || true; fi
}
work_folder ipmi-config-exchanges keep stop_runs
guest_volume "$tool" ipmi.efi "$driver" IpmiTransport.efi
mkdir -p "$work/sim"
cp -r "$here/openipmi" "$work/sim/openipmi"
if ! ipmi_sim_start "$work/sim/run" 300 admin "$work/sim/openipmi"; then
  echo "config-exchanges-test: $ipmi_sim_error" >&2 && exit 2
fi
# The bench's counter passes the link on and logs each request.
/usr/bin/python3 "$here/../../../bench/bmc-counter.py" link --upstream "$ipmi_sim_link_port" \
  --port-file "$work/port" --log "$work/requests" 2>"$work/counter.err" &
counter=$!
for _ in $(seq 50); do [[ -s $work/port ]] && break; sleep 0.1; done
[[ -s $work/port ]] ||
  { echo "config-exchanges-test: the link counter did not start: $(cat "$work/counter.err")" >&2 && exit 2; }
printf 'Section Lan_Conf\r\n\tIP_Address 192.168.50.77\r\nEndSection\r\n' >"$work/volume/one.conf"
# A Get Self Test Results (ipmi raw 0x06 0x04), which nothing else asks,
# before and after each command marks its requests in the log.
{
  echo '@echo -off'
  echo 'fs0:'
  echo 'load IpmiTransport.efi'
  for step in "checkout -f fs0:\\all.conf" "commit -f fs0:\\one.conf"; do
    echo "echo === ${step%% *}"
    echo "ipmi raw 0x06 0x04"
    echo "ipmi config $step"
    echo 'echo rc %lasterror%'
  done
  # The harness stops ipmi_sim during the stall.
  echo 'echo === wait'
  echo "ipmi raw 0x06 0x04"
  echo 'stall 5000000'
  echo 'ipmi config commit -f fs0:\one.conf --wait 60'
  echo 'echo rc %lasterror%'
  echo 'echo === end'
  echo 'reset -s'
} | sed 's/$/\r/' >"$work/volume/startup.nsh"
# ipmi_sim (the child of ipmi_sim_start's bound) stopped at "=== wait", let
# go 2 s after the guest said it waits (or after 60 s).
sim=$(pgrep -P "$ipmi_sim_pid" || echo "$ipmi_sim_pid")
(
  for _ in $(seq 900); do grep -qa '=== wait' "$work/raw" 2>/dev/null && break; sleep 0.2; done
  kill -STOP "$sim"
  for _ in $(seq 300); do grep -qa 'is not ready' "$work/raw" && break; sleep 0.2; done
  sleep 2
  kill -CONT "$sim"
) &

rc=0
"$launcher" --bmc none --no-countdown --timeout 200 --raw "$work/raw" \
  --qemu-arg -chardev --qemu-arg "socket,id=ipmi0,host=127.0.0.1,port=$(cat "$work/port"),reconnect=10" \
  --qemu-arg -device --qemu-arg ipmi-bmc-extern,id=bmc0,chardev=ipmi0 \
  --qemu-arg -device --qemu-arg isa-ipmi-kcs,bmc=bmc0 \
  "$work/volume" >"$work/console" 2>"$work/launcher.err" || rc=$?
tr -d '\r' <"$work/console" >"$work/console.txt"

problems=()
boot_problems "$rc" "$work/console.txt" "$work/launcher.err"
# Each request as "STEP netfn cmd data..." (hex bytes), STEP the command it
# belongs to: 1 checkout, 2 commit.
awk '/^</ { next } { sub(/ +$/, "") } $0 == "06 04" { step++; next }
     step >= 1 && step <= 2 { print step, $0 }' "$work/requests" >"$work/steps"
count() { awk -v s="$1" -v re="$2" '$1 == s && ($2 " " $3) ~ re' "$work/steps" | wc -l; }
checkout=$(count 1 .)
repeats=$(awk '$1 == 1 { if ($0 == last) n++; last = $0 } END { print n + 0 }' "$work/steps")
payload=$(count 1 '^06 4d')
commit=$(count 2 .)
[[ $(console_rc "$work/console.txt" checkout) == 0x* ]] ||
  problems+=("config checkout gave no status")
[[ $(console_rc "$work/console.txt" commit) == 0x0 ]] ||
  problems+=("config commit failed: $(console_output "$work/console.txt" commit)")
((checkout > 0 && checkout <= 170)) || problems+=("config checkout made $checkout exchanges, want 1 to 170")
((repeats == 0)) || problems+=("config checkout repeated the request before it $repeats times")
((payload == 1)) || problems+=("config checkout asked Get User Payload Access $payload times, want 1")
# Get Channel Info, Get LAN parameter 3, then the write's four Set LAN.
want=$'2 06 42 01\n2 0c 02 01 03 00 00\n2 0c 01 01 00 01\n2 0c 01 01 03 c0 a8 32 4d\n2 0c 01 01 00 02\n2 0c 01 01 00 00'
[[ $(awk '$1 == 2' "$work/steps") == "$want" ]] ||
  problems+=("a one-key commit asked: $(awk '$1 == 2' "$work/steps" | tr '\n' ';')")
[[ $(console_rc "$work/console.txt" wait) == 0x0 ]] ||
  problems+=("the commit did not wait for the BMC: $(console_output "$work/console.txt" wait)")
console_output "$work/console.txt" wait |
  grep -q '^ipmi: config commit: the BMC is not ready (completion code c3h): waiting up to 60 s$' ||
  problems+=("the commit did not say it waits: $(console_output "$work/console.txt" wait)")
verdict "$work/console.txt" config-exchanges "(checkout $checkout exchanges, a one-key commit $commit)"
