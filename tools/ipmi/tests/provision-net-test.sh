#!/usr/bin/env bash
# A rack provisioned over the network at the same time: six QEMU machines,
# each with its own ipmi_sim behind QEMU's BMC link and its own SMBIOS
# serial, boot ipmi.efi by PXE from one boot server (QEMU's TFTP folder,
# holding ipmi.efi and ipmi-provision.cfg), which fetches its file from one
# nginx on loopback (WebDAV PUT) and uploads its report there. SN-A, SN-B,
# SN-E and SN-F have their own files, SN-C gets default.conf, SN-D's file
# has a fault. Each BMC is read back over LAN as the user its file created;
# SN-D's BMC is unchanged, its identify light on, its result.txt FAILED
# naming the key; the fleet summary lists every machine. QEMU's user network
# with restrict=on: the guests reach only its DHCP and TFTP and the nginx.
#
# usage: provision-net-test.sh IPMI.EFI
# environment: as scripts/qemu-machine.sh; PROVISION_TEST_SHOW=1 prints the consoles
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../../../scripts/script-setup.sh"
[[ $# -eq 1 && -f $1 ]] || usage
program=$1
scripts=$here/../../../scripts
PATH=$PATH:/usr/sbin
need_programs nginx:nginx-light ipmitool:ipmitool dmidecode:dmidecode
# shellcheck source-path=SCRIPTDIR
source "$here/provision-checks.sh"
PROVISION_GOOD="SN-A SN-B SN-C SN-E SN-F"

nginx_pid=""
stop() {
  [[ -z $nginx_pid ]] || kill "$nginx_pid" 2>/dev/null || true
  jobs -p | xargs -r kill 2>/dev/null || true
  wait 2>/dev/null || true
}
work_folder ipmi-net remove stop
# nginx's workers run as nobody when started by root: they must reach the tree.
chmod 755 "$work"
mkdir -p "$work/www/provision" "$work/www/reports" "$work/nginx/tmp" "$work/tftp" "$work/sim"
chmod 777 "$work/www/reports" "$work/nginx/tmp"
provision_files "$work/www/provision"
chmod 644 "$work/www/provision/"*

# The web server: a free loopback port, WebDAV PUT below reports/.
port=""
for ((try = 0; try < 20; try++)); do
  candidate=$((33000 + RANDOM % 20000))
  cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/tmp;
  server {
    listen 127.0.0.1:$candidate;
    root $work/www;
    # As docs/config.md has it: the reports (BMC passwords in node.json)
    # are written, never served for reading; but result.txt, which a run
    # looks for to choose a folder of its own.
    location /reports/ {
      dav_methods PUT;
      create_full_put_path on;
      dav_access user:rw;
      limit_except PUT { deny all; }
    }
    location ~ ^/reports/.+/result[.]txt\$ {
      dav_methods PUT;
      create_full_put_path on;
      dav_access user:rw;
      limit_except GET PUT { deny all; }
    }
  }
}
CONF
  nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" 2>>"$work/nginx/start.err" &
  nginx_pid=$!
  for ((wait_tenths = 0; wait_tenths < 30; wait_tenths++)); do
    if ! kill -0 "$nginx_pid" 2>/dev/null; then break; fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      port=$candidate
      break 2
    fi
    sleep 0.1
  done
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
done
[[ -n $port ]] || { echo "net-test: nginx did not start: $(cat "$work/nginx/start.err")" >&2 && exit 2; }

cp "$program" "$work/tftp/ipmi.efi"
printf 'Url http://10.0.2.100/\r\n' >"$work/tftp/ipmi-provision.cfg"
cp -r "$here/openipmi" "$work/sim/openipmi"

# machine SERIAL USER PASSWORD: one machine's boot, read back over LAN as
# USER (the harness's admin where empty), its chassis state kept.
machine() {
  local serial=$1 user=$2 password=$3 rc=0 began ended
  local after
  after=$(provision_after "$serial" "$user" "$password" "$work")
  began=$(date +%s.%N)
  "$scripts/qemu-machine.sh" --bmc openipmi --sim-config "$work/sim/openipmi" \
    --smbios "type=1,serial=$serial" --timeout 150 --until 'ipmi provision: left on' \
    --pxe "$work/tftp" --web "$port" --after "$after" \
    >"$work/console-$serial.txt" 2>"$work/launcher-$serial.err" || rc=$?
  ended=$(date +%s.%N)
  awk -v s="$serial" -v a="$began" -v b="$ended" \
    'BEGIN { printf "net-test: %s: %.1f s from power-on to power-off\n", s, b - a }'
  echo "$rc" >"$work/rc-$serial"
}

rack_began=$(date +%s.%N)
pids=()
for m in SN-A:alpha:alphapw8 SN-B:bravo:bravopw8 SN-C:fleet:fleetpw8 SN-D:: SN-E:echo:echopw88 \
  SN-F:foxtrot:foxtrotp; do
  IFS=: read -r serial user password <<<"$m"
  machine "$serial" "$user" "$password" &
  pids+=($!)
done
# The machines only: nginx runs on.
wait "${pids[@]}"
awk -v a="$rack_began" -v b="$(date +%s.%N)" \
  'BEGIN { printf "net-test: the rack of six: %.1f s from power-on to the last power-off\n", b - a }'

fail=0
for serial in SN-A SN-B SN-C SN-D SN-E SN-F; do
  rc=$(cat "$work/rc-$serial")
  if [[ $rc -ne 0 || ${PROVISION_TEST_SHOW:-0} == 1 ]]; then
    echo "--- $serial (exit $rc)"
    tail -30 "$work/console-$serial.txt"
    cat "$work/launcher-$serial.err"
  fi
  [[ $rc -eq 0 ]] || fail=1
done
check_machines "$work/www/reports" "$work"
# The machines wrote their reports; over HTTP only result.txt reads back.
get() {  # PATH: the HTTP status of a GET
  python3 - "$port" "$1" <<'PY'
import sys, urllib.error, urllib.request
try:
    urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/{sys.argv[2]}", timeout=5)
    print(200)
except urllib.error.HTTPError as e:
    print(e.code)
PY
}
for report in $(cd "$work/www" && find reports -name node.json -o -name applied.txt | head -n 2) \
  "$(cd "$work/www" && find reports -name result.txt | head -n 1)"; do
  want=403
  [[ $report != */result.txt ]] || want=200
  got=$(get "$report")
  [[ $got == "$want" ]] || { echo "net-test: GET /$report answered $got, not $want" && fail=1; }
done
[[ $fail -eq 0 ]] || { echo "net-test: nginx's log:" && tail -20 "$work/nginx/error.log"; }
[[ $fail -eq 0 ]] && echo "net-test: six machines provisioned over the network at once"
exit "$fail"
