#!/usr/bin/env bash
# A reports folder (the stick's \reports, or the web server's reports/), as
# the provisioning runs left it: DIR/<serial>/<run>/result.txt and the rest.
# Each machine counts by its latest run (run folders sort by their stamp).
#
#   scripts/fleet-summary.sh DIR
#       one CSV line per machine, so that the machines that failed and why
#       are seen at once: serial,outcome,reason,bmc_ip,bmc_mac,seconds,run,runs
#       (RFC 4180 quoting; "runs" counts the machine's run folders; a latest
#       run without result.txt is INCOMPLETE). DIR may also be the folder
#       holding reports/.
#   scripts/fleet-summary.sh --ironic DIR > nodes.json
#       one {"nodes": [...]} file of every OK machine's node.json, for
#       `openstack baremetal create nodes.json`; machines whose latest run
#       is not OK, or has no readable node.json, are left out and named on
#       standard error. Exit status 0 when every machine is in, 1 when some
#       were left out (the file still holds the rest), 2 for bad usage.
#       The file holds BMC passwords: keep it as the reports folder is kept.
#       DIR may also be the folder holding reports/.
set -euo pipefail

usage() {
  echo "usage: $0 [--ironic] DIR" >&2
  exit 2
}

# The latest run folder of a machine's folder, or nothing.
latest_run() {
  find "$1" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort -V | tail -n 1
}

# A field as CSV: quoted where it holds a comma, a quote or a blank at an end.
csv() {
  local v=$1
  if [[ $v == *[,\"]* || $v == " "* || $v == *" " ]]; then
    v=${v//\"/\"\"}
    v="\"$v\""
  fi
  printf '%s' "$v"
}

# The value of "Key: value" in a result.txt (CR LF or LF).
field() { tr -d '\r' <"$2" | sed -n "s/^$1:[ ]\{0,1\}//p" | head -n1; }

csv_lines() {
  local dir=$1 machine run result value line runs
  echo "serial,outcome,reason,bmc_ip,bmc_mac,seconds,run,runs"
  for machine in "$dir"/*/; do
    [[ -d $machine ]] || continue
    machine=${machine%/}
    run=$(latest_run "$machine")
    [[ -n $run ]] || continue
    runs=$(find "$machine" -mindepth 1 -maxdepth 1 -type d | wc -l)
    result=$machine/$run/result.txt
    if [[ -f $result ]]; then
      line=("$(tr -d '\r' <"$result" | head -n1)" "$(field Reason "$result")"
        "$(field 'BMC IP' "$result")" "$(field 'BMC MAC' "$result")" "$(field Seconds "$result")")
    else
      line=(INCOMPLETE "no result.txt (the run was cut short)" "" "" "")
    fi
    printf '%s' "$(csv "${machine##*/}")"
    for value in "${line[@]}" "$run" "$runs"; do printf ',%s' "$(csv "$value")"; done
    printf '\n'
  done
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
    dir=$2
    [[ ! -d $dir/reports ]] || dir=$dir/reports
    ironic_nodes "$dir"
    ;;
  *)
    [[ $# -eq 1 && -d $1 ]] || usage
    dir=$1
    [[ ! -d $dir/reports ]] || dir=$dir/reports
    csv_lines "$dir"
    ;;
esac
