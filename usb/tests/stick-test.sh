#!/usr/bin/env bash
# The stick image in the UEFI Shell under QEMU: OVMF with QEMU's BMC, the
# image on a USB stick behind an xHCI controller, and another disk before it,
# so that the stick is fs1:. The console must show the driver loaded and the
# BMC's Get Device ID decoded.
#
# usage: stick-test.sh startup|bcfg IMAGE.img
#   startup  the other disk is empty: the Shell finds startup.nsh on the stick
#            and runs it. The boot uses a copy of the image whose startup.nsh
#            ends in "reset -s", so that QEMU exits after the stick's commands.
#   bcfg     the other disk stands for the machine's EFI system partition: its
#            startup.nsh runs the commands of the stick's README.TXT that
#            register the driver for every boot, which reset the machine; after
#            the reset the protocol is there before anything loads it, and the
#            stick's startup.nsh still runs.
# environment: as scripts/qemu-machine.sh; STICK_TEST_TIMEOUT seconds (default 120),
#   STICK_TEST_SHOW=1 prints the console also when the test passes
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../../scripts/script-setup.sh"
# shellcheck source-path=SCRIPTDIR
source "$here/../../tools/ipmi/tests/console-sections.sh"
[[ $# -eq 2 && $1 =~ ^(startup|bcfg)$ ]] || usage
mode=$1 image=$2
launcher=$here/../../scripts/qemu-machine.sh
need_files "$image"
need_programs mtype:mtools mcopy:mtools mdeltree:mtools

work_folder "ipmi-stick-$mode" remove
cp "$image" "$work/stick.img"
stick=$(fat_partition "$work/stick.img")
# The boot manager would start the stick's boot program (its own test) before
# the Shell these boots are about.
mdeltree -i "$stick" ::EFI
# The Shell's scripts, with CR LF as on the stick.
script() { sed 's/\r*$/\r/' >"$work/startup.nsh"; }

machine=(--usb "$work/stick.img" --no-countdown --timeout "${STICK_TEST_TIMEOUT:-120}")
want=()
if [[ $mode == startup ]]; then
  { mtype -i "$stick" ::startup.nsh && echo 'reset -s'; } | script
  mcopy -o -i "$stick" "$work/startup.nsh" ::startup.nsh
  mkdir "$work/disk"
  machine+=("$work/disk")
  want+=("~Image 'FS1:\\\\IpmiTransport.efi' loaded at [0-9A-F]+ - Success")
else
  # Section 3's indented lines are the commands, ending in "reset".
  commands=$(mtype -i "$stick" ::README.TXT | tr -d '\r' |
    awk '/^3\. / { on = 1; next } /^4\. / { on = 0 } on && /^    [a-z]/ { sub(/^ +/, ""); print }')
  grep -q '^bcfg driver add ' <<<"$commands" || { echo "stick-test: no bcfg command in README.TXT" >&2 && exit 1; }
  {
    echo '@echo -off'
    echo 'if exist fs0:\EFI\ipmi\IpmiTransport.efi then'
    echo '  echo === after the reset'
    echo '  fs1:\ipmi.efi status'
    echo '  echo === the stick'"'"'s startup.nsh'
    echo '  fs1:\startup.nsh'
    echo '  reset -s'
    echo 'endif'
    echo 'echo === registering'
    echo "$commands"
  } | script
  # A disk of its own: QEMU's folder-backed FAT fails at mkdir.
  "$here/../make-image.sh" "$work/esp.img" "$work/startup.nsh"
  machine+=(--reboot --qemu-arg -drive --qemu-arg "format=raw,file=$work/esp.img")
  want+=('=== after the reset' "Image 'FS1:\\IpmiTransport.efi' error in StartImage: Already started")
fi

rc=0
"$launcher" "${machine[@]}" >"$work/console.txt" 2>"$work/launcher.err" || rc=$?

# Lines that must appear, exactly or (written ~regex) matching.
want+=(
  'Revision      : 0x00010002'
  'KcsBaseAddress: 0x0ca2 (status/command port 0x0ca3)'
  'Device ID                 : 32'
  'Firmware Revision         : 0.00'
  'IPMI Version              : 2.0'
  'Device Available          : yes'
)
problems=()
[[ $rc -eq 0 ]] || problems+=("the boot failed (status $rc): $(cat "$work/launcher.err")")
for line in "${want[@]}"; do
  if [[ $line == "~"* ]]; then
    grep -Eq -- "^${line#\~}\$" "$work/console.txt" || problems+=("no line matching /${line#\~}/")
  else
    grep -Fxq -- "$line" "$work/console.txt" || problems+=("no line '$line'")
  fi
done
if [[ $mode == bcfg ]]; then
  # Before the stick's startup.nsh loads anything, the registered driver answers.
  after=$(console_block "$work/console.txt" "after the reset")
  grep -Fxq 'Revision      : 0x00010002' <<<"$after" ||
    problems+=("after the reset the protocol was not there before the stick's startup.nsh")
fi
TOOL_TEST_SHOW=${STICK_TEST_SHOW:-0} verdict "$work/console.txt" "stick test '$mode'"
