#!/usr/bin/env bash
# The BMC exchanges of each listing, ipmi.efi in OVMF beside ipmitool over
# LAN, against one ipmi_sim with the project's configuration
# (tools/ipmi/tests/openipmi). A report, not a test: it fails only when a
# measurement could not be made.
#
# usage: bench/listing-exchanges.sh [BUILD_DIR]     (default: build)
#   LISTING_EXCHANGES_KEEP=1 keeps the counters' logs and the console
#
# The guest's requests are counted on QEMU's link to ipmi_sim
# (bench/bmc-counter.py link passes them on and logs each); between two listings
# startup.nsh sends a marker request (NetFn 30h, Cmd 7Fh, the listing's
# number) that splits the log. ipmitool's (lanplus, cipher suite 3, as the
# tests run it) are counted on its way to ipmi_sim (bench/bmc-counter.py lan):
# its IPMI messages, less those of its session's set-up and close (Get
# Channel Authentication Capabilities, Set Session Privilege, Get Device ID,
# the DCMI probes, Close Session), which `raw 0x06 0x01` makes too, less its
# one request. (ipmitool -vvv does not show the SDR reads of every command.)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
source "$root/scripts/ipmi-sim.sh"
for file in "$build/efi/ipmi.efi" "$build/efi/IpmiTransport.efi"; do
  [[ -f $file ]] || { echo "listing-exchanges: missing $file (build first)" >&2 && exit 2; }
done

# NAME|ARGS: the same words for ipmi in the Shell and for ipmitool; @SDR@ is
# a sdr dump file (the guest's own on its volume, ipmitool's on the host),
# @DUMP@ another one to write.
mapfile -t listings <<'END'
sdr list|sdr list
sdr elist all|sdr elist all
sensor list|sensor list
sel elist|sel elist
sel elist -S FILE|-S @SDR@ sel elist
sdr list -S FILE|-S @SDR@ sdr list
fru print 0|fru print 0
fru print|fru print
sdr dump FILE|sdr dump @DUMP@
fru print -S FILE|-S @SDR@ fru print
END

work=$(mktemp -d "${TMPDIR:-/tmp}/listing-exchanges.XXXXXX")
counters=()
cleanup() {
  for pid in "${counters[@]}"; do kill "$pid" 2>/dev/null || true; done
  ipmi_sim_stop
  if [[ -n ${LISTING_EXCHANGES_KEEP:-} ]]; then
    echo "listing-exchanges: the logs are in $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

ipmi_sim_start "$work/sim" 600 demo "$root/tools/ipmi/tests/openipmi" ||
  { echo "listing-exchanges: $ipmi_sim_error" >&2 && exit 1; }
# counter SIDE UPSTREAM_PORT: bench/bmc-counter.py in front of ipmi_sim, its
# port in $work/SIDE.port, its log $work/SIDE.log.
counter() {
  /usr/bin/python3 "$root/bench/bmc-counter.py" "$1" --upstream "$2" \
    --port-file "$work/$1.port" --log "$work/$1.log" 2>"$work/$1.err" &
  counters+=($!)
  for ((tenths = 0; tenths < 100; tenths++)); do
    [[ ! -s $work/$1.port ]] || return 0
    sleep 0.1
  done
  echo "listing-exchanges: the $1 counter did not start: $(cat "$work/$1.err")" >&2
  exit 1
}
counter link "$ipmi_sim_link_port"
counter lan "$ipmi_sim_lan_port"

mkdir -p "$work/volume"
cp "$build/efi/ipmi.efi" "$build/efi/IpmiTransport.efi" "$work/volume/"
{
  echo '@echo -off'
  echo 'fs0:'
  echo 'load IpmiTransport.efi'
  echo 'ipmi sdr dump sdr.bin'
  index=0
  for entry in "${listings[@]}"; do
    args=${entry#*|}
    echo "ipmi raw 0x30 0x7f $index"
    args=${args//@DUMP@/again.bin}
    echo "ipmi ${args//@SDR@/sdr.bin}"
    index=$((index + 1))
  done
  echo "ipmi raw 0x30 0x7f $index"
  echo 'reset -s'
} | sed 's/$/\r/' >"$work/volume/startup.nsh"

rc=0
"$root/scripts/qemu-machine.sh" --bmc none --no-countdown --timeout 300 \
  --qemu-arg -chardev --qemu-arg "socket,id=ipmi0,host=127.0.0.1,port=$(cat "$work/link.port"),reconnect=1" \
  --qemu-arg -device --qemu-arg ipmi-bmc-extern,id=bmc0,chardev=ipmi0 \
  --qemu-arg -device --qemu-arg isa-ipmi-kcs,bmc=bmc0 \
  "$work/volume" >"$work/console.txt" 2>&1 || rc=$?
if [[ $rc -ne 0 ]]; then
  tail -n 30 "$work/console.txt" >&2
  echo "listing-exchanges: the boot failed ($rc)" >&2
  exit 1
fi

# The guest's requests between marker N and marker N+1, and the refusals
# among them (completion codes C7h, C8h, CAh: a piece too large).
guest_count() {
  awk -v n="$(printf 'm%02x' "$1")" '
    BEGIN { at = "" }
    /^30 7f / { at = "m" $3; next }
    at == n && /^< / { if ($2 == "c7" || $2 == "c8" || $2 == "ca") refused++; next }
    at == n { all++; by[$1 " " $2]++ }
    END { printf "%d, %d Get SDR", all, by["0a 23"]; if (refused) printf ", %d refused", refused }' "$work/link.log"
}

ipmitool_lan() {
  IPMI_PASSWORD=$ipmi_sim_password ipmitool -I lanplus -C 3 -H 127.0.0.1 -p "$(cat "$work/lan.port")" \
    -U "$ipmi_sim_user" -E -N 5 -R 3 "$@"
}
# ipmitool's IPMI messages for one command line.
ipmitool_messages() {
  local before
  before=$(grep -c '^ipmi$' "$work/lan.log" || true)
  ipmitool_lan "$@" >/dev/null 2>&1 || true
  echo $(($(grep -c '^ipmi$' "$work/lan.log" || true) - before))
}
ipmitool_lan sdr dump "$work/ipmitool-sdr.bin" >/dev/null 2>&1
setup=$(($(ipmitool_messages raw 0x06 0x01) - 1))
ipmitool_count() {
  local all
  all=$(ipmitool_messages "$@")
  printf '%d (%d with its set-up)' $((all - setup)) "$all"
}

echo "== BMC exchanges per listing, ipmi_sim with tools/ipmi/tests/openipmi, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo 'no git')"
echo "== SDRs: $(ipmitool_lan sdr info 2>/dev/null | sed -n 's/^Record Count *: //p') records as ipmitool counts them; SEL: $(ipmitool_lan sel info 2>/dev/null | sed -n 's/^Entries *: //p') entries"
printf '%-22s %-24s %s\n' "listing" "ipmi.efi (OVMF)" "ipmitool (LAN)"
index=0
for entry in "${listings[@]}"; do
  name=${entry%%|*} args=${entry#*|}
  args=${args//@DUMP@/$work/ipmitool-again.bin}
  read -r -a words <<<"${args//@SDR@/$work/ipmitool-sdr.bin}"
  printf '%-22s %-24s %s\n' "$name" "$(guest_count "$index")" "$(ipmitool_count "${words[@]}")"
  index=$((index + 1))
done
