# shellcheck shell=bash
# The start the project's scripts share: their usage text, the files they are
# given, a work folder, the guest's volume, a stick image's partition. Sourced
# by the tests, the demo and the QEMU launcher; messages name the script run.

# usage [STATUS]: prints the script's usage, its header from "# usage:" to the
# header's end (less shellcheck directives), and exits STATUS (default 2): on
# standard output for 0, when asked for, else on standard error. Read from the
# header itself, the text stays whole as the header grows.
# shellcheck disable=SC2120 # STATUS is optional
usage() {
  local status=${1:-2}
  awk 'NR > 1 && !/^#/ { exit } /^# usage:/ { on = 1 } on && !/^# shellcheck /' "$0" |
    sed 's/^# \{0,1\}//' >&"$((status == 0 ? 1 : 2))"
  exit "$status"
}

# need_files FILE...: exits 2, naming it, unless each FILE is there.
need_files() {
  local file
  for file in "$@"; do
    [[ -f $file ]] || { echo "$(basename "$0" .sh): missing $file" >&2 && exit 2; }
  done
}

# need_programs PROGRAM:PACKAGE...: exits 2 unless each PROGRAM is on PATH,
# naming the Debian package that brings it.
need_programs() {
  local entry
  for entry in "$@"; do
    command -v "${entry%%:*}" >/dev/null ||
      { echo "$(basename "$0" .sh): ${entry%%:*} not found (Debian package ${entry##*:})" >&2 && exit 2; }
  done
}

# work_folder NAME keep|remove [ON_EXIT]: makes $work, a fresh folder
# ${TMPDIR:-/tmp}/NAME.XXXXXX, and removes it when the script exits, after
# the commands ON_EXIT (what still runs in it stops first). With keep it stays
# where KEEP_WORK is set, to look into a failed run; remove is for a folder
# that must not outlive the run.
work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  work_keep=$2
  # shellcheck disable=SC2064 # ON_EXIT is the caller's, fixed now
  trap "${3:+$3; }work_remove" EXIT
}
work_remove() { [[ $work_keep == keep && -n ${KEEP_WORK:-} ]] || rm -rf "$work"; }

# guest_volume FILE NAME [FILE NAME]...: $work/volume, the folder QEMU gives
# the guest as its FAT volume, holding each FILE as NAME.
guest_volume() {
  mkdir -p "$work/volume"
  while [[ $# -ge 2 ]]; do
    cp "$1" "$work/volume/$2"
    shift 2
  done
}

# fat_partition IMAGE: the FAT partition of a stick image make-image.sh wrote
# (its MBR's first entry), as mtools names it.
fat_partition() {
  local start
  start=$(od -An -t u4 -j 454 -N 4 "$1" | tr -d ' ')
  echo "$1@@$((start * 512))"
}
