#!/usr/bin/env bash
# Boots OVMF under QEMU on the machine a mode describes, with the firmware test
# application as the removable-media boot loader and IpmiTransport.efi beside
# it, and judges the run by what the application printed on the serial console.
#
# usage: run-firmware-test.sh [--show] MODE TEST_APP.efi DRIVER.efi
#   MODE     kcs | kcs-ca8 | no-ipmi | demo (the application knows the same names)
#   --show   print the console even when the run passes
# environment: OVMF_DIR (default /usr/share/OVMF), QEMU (default qemu-system-x86_64),
#   FIRMWARE_TEST_TIMEOUT seconds for one boot (default 120)
set -euo pipefail

show=0
if [[ ${1:-} == --show ]]; then
  show=1
  shift
fi
if [[ $# -ne 3 ]]; then
  sed -n '6,10p' "$0" >&2
  exit 2
fi
mode=$1 app=$2 driver=$3
ovmf_dir=${OVMF_DIR:-/usr/share/OVMF}
qemu=${QEMU:-qemu-system-x86_64}
boot_timeout=${FIRMWARE_TEST_TIMEOUT:-120}

# The machine for each mode; the application holds what the driver must show on it.
# shellcheck disable=SC2054 # QEMU device options are comma lists
case $mode in
  kcs | demo) ipmi=(-device ipmi-bmc-sim,id=bmc0 -device isa-ipmi-kcs,bmc=bmc0) ;;
  kcs-ca8) ipmi=(-device ipmi-bmc-sim,id=bmc0 -device isa-ipmi-kcs,bmc=bmc0,ioport=0xca8) ;;
  no-ipmi) ipmi=() ;;
  *)
    echo "run-firmware-test: unknown mode '$mode'" >&2
    exit 2
    ;;
esac

for file in "$app" "$driver" "$ovmf_dir/OVMF_CODE_4M.fd" "$ovmf_dir/OVMF_VARS_4M.fd"; do
  if [[ ! -f $file ]]; then
    echo "run-firmware-test: missing $file" >&2
    exit 2
  fi
done
if ! command -v "$qemu" >/dev/null; then
  echo "run-firmware-test: $qemu not found (Debian package qemu-system-x86)" >&2
  exit 2
fi

# One directory per run: runs of different modes go in parallel.
work=$(mktemp -d "${TMPDIR:-/tmp}/ipmi-firmware-$mode.XXXXXX")
trap 'rm -rf "$work"' EXIT
boot="$work/esp/EFI/BOOT"
mkdir -p "$boot"
cp "$app" "$boot/BOOTX64.EFI"
cp "$driver" "$boot/IpmiTransport.efi"
printf '%s\n' "$mode" >"$boot/ipmi-test.cfg"
cp "$ovmf_dir/OVMF_VARS_4M.fd" "$work/vars.fd"

rc=0
timeout --kill-after=10 "$boot_timeout" "$qemu" \
  -machine q35 -m 256M -nographic -no-reboot -net none \
  -drive if=pflash,format=raw,readonly=on,file="$ovmf_dir/OVMF_CODE_4M.fd" \
  -drive if=pflash,format=raw,file="$work/vars.fd" \
  -drive format=raw,file=fat:rw:"$work/esp" \
  "${ipmi[@]}" \
  </dev/null >"$work/console.raw" 2>&1 || rc=$?

# Terminal control: CSI sequences, charset selection, other two-byte escapes, CRs.
LC_ALL=C sed -e 's/\x1b\[[0-9;?=]*[ -/]*[@-~]//g' -e 's/\x1b[()][0-9A-Za-z]//g' \
  -e 's/\x1b[0-9A-Za-z=>]//g' -e 's/\r//g' "$work/console.raw" >"$work/console.txt"
# Power-off can cut the last line short of its newline.
if [[ -s $work/console.txt && -n $(tail -c1 "$work/console.txt") ]]; then
  echo >>"$work/console.txt"
fi

verdict=""
if [[ $rc -eq 124 || $rc -eq 137 ]]; then
  verdict="QEMU did not power off within ${boot_timeout} s"
elif [[ $rc -ne 0 ]]; then
  verdict="QEMU exited with status $rc"
elif grep -q '^FAIL ' "$work/console.txt"; then
  verdict="a check failed"
elif ! grep -Eq '^SUMMARY: [0-9]+ passed, 0 failed$' "$work/console.txt"; then
  verdict="no passing summary line on the console"
fi

if [[ -n $verdict || $show -eq 1 ]]; then
  cat "$work/console.txt"
fi
if [[ -n $verdict ]]; then
  echo "firmware test '$mode' FAILED: $verdict" >&2
  exit 1
fi
echo "firmware test '$mode' passed"
