#!/usr/bin/env bash
# The rack's reports become Ironic nodes: a reports folder as the runs leave
# it (machines OK, one OK after an earlier failure, one named by its system
# UUID, one failed after an earlier success, one cut short), merged by
# `fleet-summary.sh --ironic`;
# python3-ironicclient's own loader and create_resources take the file
# against a recording client; then a standalone Ironic from Debian's
# python3-ironic enrols it with `baremetal create` and reads each node's
# power from its own ipmi_sim over LAN. Everything listens on 127.0.0.1 only.
#
#   ironic-enrol-test.sh NODE_RECORD_JSON DUMPS_DIR
# IRONIC_TEST_KEEP=1 keeps the work folder.
set -euo pipefail

node_record=$1 dumps=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
# Debian's Python, where python3-ironic lives (another python3 may come first
# on PATH).
py=/usr/bin/python3
work=$(mktemp -d "${TMPDIR:-/tmp}/ironic-enrol.XXXXXX")
pids=()

# shellcheck source=scripts/ipmi-sim.sh
source "$root/scripts/ipmi-sim.sh"

cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [[ ${IRONIC_TEST_KEEP:-0} == 1 ]]; then
    echo "kept $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for program in "$py" baremetal ipmi_sim ipmitool; do
  command -v "$program" >/dev/null || fail "$program is missing (scripts/setup.sh installs it)"
done

# ---- the BMCs: one ipmi_sim each, with the project's configuration ----
# The simulators' admin logins stand for what the runs set: the node records
# carry them.
# The third has no serial: its folder is named by its system UUID, which
# Ironic takes as a name only behind "uuid-".
uuid=4C4C4544-004E-104A-8054-C8C04F433831
machines=(SRV-0201 SRV-0202 "$uuid")
declare -A sim_port sim_user sim_password reported node_name
reported[SRV-0201]=10.20.0.11 node_name[SRV-0201]=SRV-0201
reported[SRV-0202]=10.20.0.12 node_name[SRV-0202]=SRV-0202
reported[$uuid]=10.20.0.13 node_name[$uuid]=uuid-$uuid
for m in "${machines[@]}"; do
  mkdir -p "$work/sim-$m"
  IPMI_SIM_PASSWORD="" ipmi_sim_start "$work/sim-$m" 280 admin "$here/openipmi" ||
    fail "ipmi_sim for $m: $ipmi_sim_error"
  pids+=("$ipmi_sim_pid")
  sim_port[$m]=$ipmi_sim_lan_port sim_user[$m]=$ipmi_sim_user sim_password[$m]=$ipmi_sim_password
done

# ---- the reports folder ----
reports=$work/reports
run() {  # MACHINE RUN OUTCOME [REASON]
  mkdir -p "$reports/$1/$2"
  printf '%s\nSerial: %s\nReason: %s\n' "$3" "$1" "${4:-}" >"$reports/$1/$2/result.txt"
}
run SRV-0201 20270104-101500 OK
NODE_PASSWORD=${sim_password[SRV-0201]} "$node_record" "$dumps/PE2600.bin" SRV-0201 \
  "${reported[SRV-0201]}" "${sim_user[SRV-0201]}" pxe 52:54:00:02:01:01 \
  >"$reports/SRV-0201/20270104-101500/node.json"
# Failed first, OK at the second run (the same second: numbered).
run SRV-0202 20270104-101500 FAILED "provision/SRV-0202.conf line 3: Lan_Conf:Vlan_id: bad"
run SRV-0202 20270104-101500-2 OK
NODE_PASSWORD=${sim_password[SRV-0202]} "$node_record" "$dumps/Precision_390.bin" SRV-0202 \
  "${reported[SRV-0202]}" "${sim_user[SRV-0202]}" disk 52:54:00:02:02:01 52:54:00:02:02:02 \
  >"$reports/SRV-0202/20270104-101500-2/node.json"
run "$uuid" 20270104-101501 OK
NODE_PASSWORD=${sim_password[$uuid]} "$node_record" "$dumps/latitude_D610.bin" "$uuid" \
  "${reported[$uuid]}" "${sim_user[$uuid]}" pxe 52:54:00:02:03:01 \
  >"$reports/$uuid/20270104-101501/node.json"
# OK once, failed at the latest run: its old password may be gone.
run SRV-0203 20270104-101500-9 OK
echo '{"name": "SRV-0203"}' >"$reports/SRV-0203/20270104-101500-9/node.json"
run SRV-0203 20270104-101500-10 FAILED "the BMC answered D2h for 60 s"
# A run cut short: no result.txt.
mkdir -p "$reports/SRV-0204/20270104-101502"

# ---- the merged file ----
status=0
"$root/scripts/fleet-summary.sh" --ironic "$reports" >"$work/nodes.json" 2>"$work/summary.err" ||
  status=$?
cat "$work/summary.err"
[[ $status -eq 1 ]] || fail "fleet-summary exited $status, not 1 for machines left out"
grep -q '^SRV-0203: FAILED: the BMC answered D2h for 60 s (20270104-101500-10): left out$' \
  "$work/summary.err" || fail "SRV-0203's failure is not named"
grep -q '^SRV-0204: INCOMPLETE: ' "$work/summary.err" || fail "SRV-0204's cut-short run is not named"
[[ $(wc -l <"$work/summary.err") -eq 2 ]] || fail "others named on standard error"

# ---- python3-ironicclient's loader, against a recording client ----
"$py" - "$work/nodes.json" <<'EOF' || fail "create_resources"
import itertools, sys
from ironicclient.v1 import create_resources

class Made:
    def __init__(self, uuid):
        self.uuid = uuid

class Recorder:
    """Stands for the client's node and port managers: each create kept."""
    made = []
    counter = itertools.count(1)
    def __init__(self, kind):
        self.kind = kind
    def create(self, **fields):
        uuid = f"00000000-0000-0000-0000-{next(self.counter):012d}"
        self.made.append((self.kind, uuid, fields))
        return Made(uuid)

class Client:
    node = Recorder("node")
    port = Recorder("port")
    chassis = Recorder("chassis")
    portgroup = Recorder("portgroup")

uuid_name = "uuid-4C4C4544-004E-104A-8054-C8C04F433831"
loaded = create_resources.load_from_file(sys.argv[1])
assert [n["name"] for n in loaded["nodes"]] == [uuid_name, "SRV-0201", "SRV-0202"], loaded
create_resources.create_resources(Client(), [sys.argv[1]])
nodes = {f["name"]: (uuid, f) for kind, uuid, f in Recorder.made if kind == "node"}
ports = [f for kind, uuid, f in Recorder.made if kind == "port"]
assert sorted(nodes) == ["SRV-0201", "SRV-0202", uuid_name], nodes
for name, (uuid, f) in nodes.items():
    assert f["driver"] == "ipmi" and f["driver_info"]["ipmi_port"] == 623, f
    assert f["properties"]["cpu_arch"] == "x86_64" and f["properties"]["cpus"] >= 1, f
    assert "ports" not in f, f
want = {"SRV-0201": [("52:54:00:02:01:01", True)],
        "SRV-0202": [("52:54:00:02:02:01", False), ("52:54:00:02:02:02", False)],
        uuid_name: [("52:54:00:02:03:01", True)]}
for name, (uuid, f) in nodes.items():
    got = [(p["address"], p["pxe_enabled"]) for p in ports if p["node_uuid"] == uuid]
    assert got == want[name], (name, got)
print("ironicclient create_resources: 3 nodes, 4 ports")
EOF

# ---- a standalone Ironic ----
# Each BMC's reported address is mapped to its simulator's loopback port
# before enrolling: the reported addresses are never contacted. ipmi_sim
# does not answer Get Channel Cipher Suites, so cipher suite 3 is named, as
# for the project's other ipmitool calls.
maps=()
for m in "${machines[@]}"; do maps+=("${reported[$m]}=${sim_port[$m]}"); done
"$py" - "$work/nodes.json" "$work/enrol.json" "${maps[@]}" <<'EOF'
import json, sys
nodes = json.load(open(sys.argv[1]))
ports = dict(arg.split("=") for arg in sys.argv[3:])
for node in nodes["nodes"]:
    info = node["driver_info"]
    info["ipmi_port"] = int(ports[info["ipmi_address"]])
    info["ipmi_address"] = "127.0.0.1"
    info["ipmi_cipher_suite"] = 3
json.dump(nodes, open(sys.argv[2], "w"), indent=2)
EOF

free_port() {
  "$py" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
api_port=$(free_port) rpc_port=$(free_port)
mkdir -p "$work/ironic/locks"
cat >"$work/ironic/ironic.conf" <<EOF
[DEFAULT]
auth_strategy = noauth
rpc_transport = json-rpc
host = enrol-test
enabled_hardware_types = ipmi
enabled_power_interfaces = ipmitool
enabled_management_interfaces = ipmitool
enabled_boot_interfaces = pxe
enabled_deploy_interfaces = direct
enabled_bios_interfaces = no-bios
enabled_console_interfaces = no-console
enabled_inspect_interfaces = no-inspect
enabled_raid_interfaces = no-raid
enabled_rescue_interfaces = no-rescue
enabled_vendor_interfaces = no-vendor
enabled_network_interfaces = noop
enabled_storage_interfaces = noop
log_file = $work/ironic/ironic.log
[api]
host_ip = 127.0.0.1
port = $api_port
[json_rpc]
auth_strategy = noauth
host_ip = 127.0.0.1
port = $rpc_port
[database]
connection = sqlite:///$work/ironic/ironic.sqlite
[ipmi]
# The BMCs here are simulators on loopback: no need to space commands.
min_command_interval = 1
[dhcp]
dhcp_provider = none
[oslo_concurrency]
lock_path = $work/ironic/locks
EOF
# The two commands as Debian's ironic-dbsync and a single-process Ironic run
# them: their modules' main() (run with -m they do nothing).
main() { echo "import sys; from ironic.cmd import $1 as m; sys.argv[0] = 'ironic'; m.main()"; }
"$py" -c "$(main dbsync)" --config-file "$work/ironic/ironic.conf" create_schema \
  >"$work/ironic/dbsync.log" 2>&1 || { cat "$work/ironic/dbsync.log" >&2; fail "dbsync"; }
timeout --kill-after=5 270 "$py" -c "$(main singleprocess)" --config-file "$work/ironic/ironic.conf" \
  >"$work/ironic/stdout.log" 2>&1 &
pids+=("$!")
export OS_ENDPOINT=http://127.0.0.1:$api_port OS_AUTH_TYPE=none
start=$SECONDS
until baremetal driver list -f value -c "Supported driver(s)" 2>/dev/null | grep -qx ipmi; do
  ((SECONDS - start < 90)) || { tail -n 30 "$work/ironic/ironic.log" >&2; fail "Ironic did not come up"; }
  sleep 1
done
echo "Ironic answering after $((SECONDS - start)) s"

baremetal create "$work/enrol.json" || fail "baremetal create"
for m in "${machines[@]}"; do
  n=${node_name[$m]}
  [[ $(baremetal node show "$n" -f value -c driver) == ipmi ]] || fail "$n not enrolled"
  ports=$(baremetal port list --node "$n" -f value -c Address | sort | tr '\n' ' ')
  echo "$n: ports $ports"
done
# Power through each node's own BMC: off, then on. The conductor acts after
# the API has answered: its reading is awaited, then compared with what
# ipmitool reads from that simulator.
for m in "${machines[@]}"; do
  n=${node_name[$m]}
  for state in off on; do
    baremetal node power "$state" "$n" || fail "$n: power $state"
    start=$SECONDS
    while got=$(baremetal node show "$n" -f value -c power_state -c target_power_state | tr '\n' ' ')
      [[ $got != "power $state None " ]]; do
      ((SECONDS - start < 60)) || fail "$n: Ironic reads '$got' after power $state"
      sleep 1
    done
    sim=$(IPMI_PASSWORD=${sim_password[$m]} ipmitool -I lanplus -C 3 -H 127.0.0.1 \
      -p "${sim_port[$m]}" -U "${sim_user[$m]}" -E chassis power status)
    [[ $sim == "Chassis Power is $state" ]] || fail "$n: its simulator says '$sim'"
  done
  echo "$n: power read by Ironic through its BMC: $(baremetal node show "$n" -f value -c power_state)"
done
echo "PASS: 3 machines enrolled, 2 left out and named, power read from each BMC"
