#!/usr/bin/env bash
# A reports folder (the stick's \reports, or the web server's reports/), as
# the provisioning runs left it: DIR/<serial>/<run>/result.txt and the rest.
# Each machine counts by its latest run (run folders sort by their stamp).
#
#   scripts/fleet-summary.sh --ironic DIR > nodes.json
#       one {"nodes": [...]} file of every OK machine's node.json, for
#       `openstack baremetal create nodes.json`; machines whose latest run
#       is not OK, or has no readable node.json, are left out and named on
#       standard error. Exit status 0 when every machine is in, 1 when some
#       were left out (the file still holds the rest), 2 for bad usage.
#       The file holds BMC passwords: keep it as the reports folder is kept.
set -euo pipefail

usage() {
  echo "usage: $0 --ironic DIR" >&2
  exit 2
}

# The latest run folder of a machine's folder, or nothing.
latest_run() {
  find "$1" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort -V | tail -n 1
}

ironic_nodes() {
  local dir=$1 machine run folder outcome reason left_out=0
  local nodes=()
  for machine in "$dir"/*/; do
    [[ -d $machine ]] || continue
    machine=${machine%/}
    run=$(latest_run "$machine")
    [[ -n $run ]] || continue
    folder=$machine/$run
    outcome=$(head -n 1 "$folder/result.txt" 2>/dev/null || true)
    if [[ $outcome == OK && -s $folder/node.json ]]; then
      nodes+=("$folder/node.json")
      continue
    fi
    reason=$(sed -n 's/^Reason: //p' "$folder/result.txt" 2>/dev/null | head -n 1 || true)
    if [[ -z $outcome ]]; then
      reason="no result.txt (the run was cut short)"
      outcome=INCOMPLETE
    elif [[ $outcome == OK ]]; then
      reason="no node.json"
    fi
    echo "${machine##*/}: $outcome${reason:+: $reason} ($run): left out" >&2
    left_out=1
  done
  # Each record is checked to be one JSON object with a name before it is
  # taken: a node.json cut short by a broken upload is left out, not merged.
  python3 - "${nodes[@]}" <<'EOF' || left_out=1
import json, sys
nodes, bad = [], 0
for path in sys.argv[1:]:
    try:
        with open(path, encoding="ascii") as f:
            node = json.load(f)
        if not isinstance(node, dict) or not node.get("name"):
            raise ValueError("not a node record")
        nodes.append(node)
    except (OSError, ValueError) as e:
        print(f"{path}: {e}: left out", file=sys.stderr)
        bad = 1
json.dump({"nodes": nodes}, sys.stdout, indent=2)
sys.stdout.write("\n")
sys.exit(bad)
EOF
  return $left_out
}

[[ $# -ge 1 ]] || usage
case $1 in
  --ironic)
    [[ $# -eq 2 && -d $2 ]] || usage
    ironic_nodes "$2"
    ;;
  # The one CSV line per machine (serial, outcome, reason, BMC IP, BMC MAC,
  # seconds) is the plain mode: `scripts/fleet-summary.sh DIR`.
  *)
    usage
    ;;
esac
