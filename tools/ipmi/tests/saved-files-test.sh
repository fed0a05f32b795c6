#!/usr/bin/env bash
# The files ipmi.efi saves, read on the host by the tools that write and read
# them, in one boot of the UEFI Shell under QEMU with ipmi_sim and
# tools/ipmi/tests/openipmi as the BMC. The guest writes to a FAT disk image
# (mtools; QEMU's fat:rw: folders lose replaced files), found by a marker
# file; afterwards the host takes the files out of the image and checks:
#   sdr dump       byte for byte ipmitool's `sdr dump` of the same BMC, and
#                  `ipmitool -S FILE sdr list|elist` as without -S; the other
#                  way round `ipmi -S FILE sdr elist` and `sel elist` of
#                  ipmitool's dump print what ipmitool prints from the BMC
#   fru read       byte for byte ipmitool's `fru read`, in a folder made in
#                  the guest; `ipmitool ekanalyzer frushow` reads it
#   sel save       byte for byte ipmitool's `sel save`
#   --dump-bin     `dmidecode --from-dump FILE` against the guest's view, its
#                  -q and every -s keyword; the guest's own --from-dump of it
# Every file replaces a larger one planted first, so a replaced file must
# lose its old tail.
#
# usage: saved-files-test.sh IPMI.efi DRIVER.efi SMBIOS-COMPARE
# environment: as scripts/qemu-machine.sh; TOOL_TEST_TIMEOUT seconds of the boot
#   (default 150); TOOL_TEST_SHOW=1 prints the console also when the test passes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../scripts/script-setup.sh"
source "$here/console-sections.sh"
[[ $# -eq 3 ]] || usage
tool=$1 driver=$2 compare=$3
launcher=$here/../../../scripts/qemu-machine.sh
need_files "$tool" "$driver" "$compare"
for program in mformat mcopy dmidecode ipmitool; do
  command -v "$program" >/dev/null ||
    { echo "saved-files-test: $program not found (scripts/setup.sh installs it)" >&2 && exit 2; }
done

work_folder ipmi-saved-files keep
guest_volume "$tool" ipmi.efi "$driver" IpmiTransport.efi
mkdir -p "$work/lan" "$work/guest"

# The files: NAME|path on the image (the folder made in the guest)|command
# that writes it (FILE its Shell path)
files=(
  "sdr|SDR.BIN|sdr dump FILE"
  "fru|RMA\\FRU0.BIN|fru read 0 FILE"
  "sel|SEL.TXT|sel save FILE"
  "smbios|SMBIOS.BIN|smbios --dump-bin FILE"
)
image=$work/saved.img
truncate -s 16M "$image"
mformat -i "$image" -v SAVED ::
echo "the disk the guest saves to" >"$work/SAVED.MRK"
head -c 70000 /dev/urandom >"$work/stale"
mcopy -i "$image" "$work/SAVED.MRK" ::
for entry in "${files[@]}"; do
  IFS='|' read -r name path command <<<"$entry"
  # The folder must be the guest's own.
  [[ $path == *\\* ]] || mcopy -i "$image" "$work/stale" "::$path"
done

keywords=$( (dmidecode -s 2>&1 || true) | sed -n "s/^  \([a-z-]*\)$/\1/p")
[[ -n $keywords ]] || { echo "saved-files-test: dmidecode lists no -s keywords" >&2 && exit 2; }

# Each command's output follows "=== NAME", its %lasterror% behind it. The
# Shell names the image fs1 or fs0 as the device paths sort; the marker says.
{
  echo '@echo -off'
  for fs in fs0 fs1 fs2 fs3; do
    echo "if exist $fs:\\IpmiTransport.efi then"
    echo "  $fs:"
    echo 'endif'
    echo "if exist $fs:\\SAVED.MRK then"
    echo "  set out $fs:"
    echo 'endif'
  done
  echo 'load IpmiTransport.efi'
  echo 'mkdir %out%\RMA'
  for entry in "${files[@]}"; do
    IFS='|' read -r name path command <<<"$entry"
    echo "echo === $name"
    echo "ipmi ${command/FILE/%out%\\$path}"
    echo 'echo rc %lasterror%'
  done
  echo 'echo === view'
  echo 'ipmi smbios'
  echo 'echo rc %lasterror%'
  echo 'echo === quiet'
  echo 'ipmi smbios -q'
  echo 'echo rc %lasterror%'
  for keyword in $keywords; do
    echo "echo === s-$keyword"
    echo "ipmi smbios -s $keyword"
    echo 'echo rc %lasterror%'
  done
  echo 'echo === from-dump'
  echo "ipmi smbios --from-dump %out%\\SMBIOS.BIN"
  echo 'echo rc %lasterror%'
  for listing in sdr-elist sel-elist; do
    echo "echo === sdr-file-$listing"
    echo "ipmi -S %out%\\LANSDR.BIN ${listing/-/ }"
    echo 'echo rc %lasterror%'
  done
  echo 'echo === end'
  echo 'reset -s'
} | sed 's/$/\r/' >"$work/volume/startup.nsh"

# ipmitool over LAN: what it saves before the boot, what it reads of the
# guest's files after it (the simulator still running for the readings).
# ipmitool shows SEL times in the local zone; the guest has only UTC.
# shellcheck disable=SC2016 # the launcher's variables, expanded by the script
lan='TZ=UTC ipmitool -I lanplus -C 3 -H 127.0.0.1 -p "$IPMI_LAN_PORT" -U "$IPMI_LAN_USER" -L ADMINISTRATOR -E -N 5 -R 3'
cat >"$work/before.sh" <<EOF
cd $(printf %q "$work/lan")
$lan sdr dump sdr.saved >sdr.out 2>&1
$lan fru read 0 fru.saved >fru.out 2>&1
$lan sel save sel.saved >sel.out 2>&1
$lan sdr list >sdr-list 2>&1
$lan sdr elist >sdr-elist 2>&1
$lan sel elist >sel-elist 2>&1
mcopy -o -i $(printf %q "$image") sdr.saved ::LANSDR.BIN
EOF
cat >"$work/after.sh" <<EOF
cd $(printf %q "$work/guest")
$lan -S sdr.saved sdr list >sdr-list 2>&1; echo \$? >sdr-list.rc
$lan -S sdr.saved sdr elist >sdr-elist 2>&1; echo \$? >sdr-elist.rc
$lan ekanalyzer frushow oc=fru.saved >frushow 2>&1
cd $(printf %q "$work/lan")
$lan ekanalyzer frushow oc=fru.saved >frushow 2>&1
true
EOF
# The guest's files, out of the image before the after script reads them.
{
  for entry in "${files[@]}"; do
    IFS='|' read -r name path command <<<"$entry"
    printf 'mcopy -n -i %q %q %q 2>/dev/null || true\n' "$image" "::${path//\\//}" "$work/guest/$name.saved"
  done
  cat "$work/after.sh"
} >"$work/after-all.sh"

# A server's own strings, so that each keyword has a value to carry (the
# UUID's first three fields are little-endian in the table).
identity=(
  --smbios "type=1,serial=SRV-0042-A,uuid=12345678-9abc-def0-1122-334455667788,sku=SKU-7,family=Rack"
  --smbios "type=2,manufacturer=Board Works,product=BW-2000,version=R1.1,serial=BRD-99,asset=ASSET-B"
  --smbios "type=3,manufacturer=Chassis Co,version=C3,serial=CHS-77,asset=ASSET-C"
)
rc=0
"$launcher" "${identity[@]}" --bmc openipmi --sim-config "$here/openipmi" --qemu-arg -drive \
  --qemu-arg "format=raw,file=$image" --before "bash $work/before.sh" \
  --after "bash $work/after-all.sh" --no-countdown --timeout "${TOOL_TEST_TIMEOUT:-150}" \
  "$work/volume" >"$work/console.txt" 2>"$work/launcher.err" || rc=$?

problems=()
# The guest's output of a command, less its rc line and trailing blanks.
section() { console_output "$work/console.txt" "$1"; }
guest_rc() { console_rc "$work/console.txt" "$1"; }
same_file() {
  local what=$1 ours=$2 theirs=$3
  if [[ ! -s $theirs ]]; then
    problems+=("$what: ipmitool wrote no file: $(cat "${theirs%.saved}.out" 2>/dev/null)")
  elif [[ ! -f $ours ]]; then
    problems+=("$what: the guest's file is not on the image")
  elif ! cmp -s "$ours" "$theirs"; then
    problems+=("$what: the guest's file ($(stat -c %s "$ours") bytes) differs from ipmitool's ($(stat -c %s "$theirs") bytes): $(cmp "$ours" "$theirs" 2>&1 || true)")
  fi
}

for entry in "${files[@]}"; do
  IFS='|' read -r name path command <<<"$entry"
  got_rc=$(guest_rc "$name")
  [[ $got_rc == 0x0 ]] || problems+=("$name (ipmi ${command/FILE/$path}): rc ${got_rc:-missing}, want 0x0:"$'\n'"$(section "$name")")
  case $name in
    sdr | fru | sel)
      same_file "$name" "$work/guest/$name.saved" "$work/lan/$name.saved"
      # What each prints, its file named alike.
      ours=$(section "$name" | sed -E "s/fs[0-9]+:[^' ]*/FILE/g")
      theirs=$(sed -E "s/$name\\.saved/FILE/g;s/[[:space:]]*\$//" "$work/lan/$name.out")
      [[ $ours == "$theirs" ]] ||
        problems+=("$name (ipmi ${command/FILE/$path}) prints otherwise than ipmitool (< ipmitool, > ipmi.efi):"$'\n'"$(diff <(echo "$theirs") <(echo "$ours") || true)")
      ;;
  esac
done

# The guest's records read by ipmitool as its own cache.
for listing in sdr-list sdr-elist; do
  if [[ $(cat "$work/guest/$listing.rc" 2>/dev/null) != 0 ]]; then
    problems+=("ipmitool -S (the guest's sdr dump) ${listing/-/ } failed: $(cat "$work/guest/$listing" 2>/dev/null)")
  elif ! diff -q "$work/lan/$listing" "$work/guest/$listing" >/dev/null; then
    problems+=("ipmitool -S (the guest's sdr dump) ${listing/-/ } differs from ipmitool's own (< without -S, > with):"$'\n'"$(diff "$work/lan/$listing" "$work/guest/$listing" || true)")
  fi
done

# ipmitool's records read by the guest instead of the BMC's.
for listing in sdr-elist sel-elist; do
  got_rc=$(guest_rc "sdr-file-$listing")
  ours=$(section "sdr-file-$listing")
  theirs=$(sed 's/[[:space:]]*$//' "$work/lan/$listing")
  if [[ $got_rc != 0x0 ]]; then
    problems+=("ipmi -S (ipmitool's sdr dump) ${listing/-/ }: rc ${got_rc:-missing}, want 0x0:"$'\n'"$ours")
  elif [[ $ours != "$theirs" ]]; then
    problems+=("ipmi -S (ipmitool's sdr dump) ${listing/-/ } prints otherwise than ipmitool from the BMC (< ipmitool, > ipmi.efi):"$'\n'"$(diff <(echo "$theirs") <(echo "$ours") || true)")
  fi
done

# ipmitool's FRU file reader on the guest's file, as on its own. It exits
# nonzero for a file without MultiRecord area, after showing the others.
if [[ -f $work/guest/fru.saved ]]; then
  for area in Chassis Board Product; do
    grep -q "^FRU $area Info Area\$\|^$area Info Area\$" "$work/guest/frushow" ||
      problems+=("ipmitool ekanalyzer frushow shows no $area area of the guest's FRU file:"$'\n'"$(cat "$work/guest/frushow")")
  done
  diff -q "$work/lan/frushow" "$work/guest/frushow" >/dev/null ||
    problems+=("ipmitool ekanalyzer frushow of the guest's FRU file differs from that of its own (< its own, > the guest's):"$'\n'"$(diff "$work/lan/frushow" "$work/guest/frushow" || true)")
fi

# dmidecode on the guest's --dump-bin file against the guest's own view.
dump=$work/guest/smbios.saved
if [[ -s $dump ]]; then
  section view >"$work/view.txt"
  "$compare" --file saved-files-view "$work/view.txt" "$dump" >"$work/compare-view.txt" ||
    problems+=("dmidecode --from-dump (the guest's --dump-bin) against ipmi smbios:"$'\n'"$(cat "$work/compare-view.txt")")
  # The view says where it read, as dmidecode does; the paths differ.
  section from-dump >"$work/from-dump.txt"
  reading=$(head -n 1 "$work/from-dump.txt")
  [[ $reading =~ ^Reading\ SMBIOS/DMI\ data\ from\ file\ fs[0-9]:\\SMBIOS\.BIN\.$ ]] ||
    problems+=("ipmi smbios --from-dump says first '$reading'")
  sed -i 1d "$work/from-dump.txt"
  "$compare" --file saved-files-from-dump "$work/from-dump.txt" "$dump" >"$work/compare-from-dump.txt" ||
    problems+=("dmidecode --from-dump against ipmi smbios --from-dump of the same file:"$'\n'"$(cat "$work/compare-from-dump.txt")")
  section quiet >"$work/quiet.txt"
  "$compare" --file saved-files-quiet "$work/quiet.txt" "$dump" -q >"$work/compare-quiet.txt" ||
    problems+=("dmidecode -q --from-dump (the guest's --dump-bin) against ipmi smbios -q:"$'\n'"$(cat "$work/compare-quiet.txt")")
  for keyword in $keywords; do
    theirs=$(dmidecode --from-dump "$dump" -s "$keyword" 2>&1 | sed 's/[[:space:]]*$//')
    [[ $(section "s-$keyword") == "$theirs" ]] ||
      problems+=("ipmi smbios -s $keyword: '$(section "s-$keyword")', dmidecode: '$theirs'")
  done
fi

boot_problems "$rc" "$work/console.txt" "$work/launcher.err"

verdict "$work/console.txt" "saved files test" "(${#files[@]} files, $(wc -w <<<"$keywords") keywords)"
