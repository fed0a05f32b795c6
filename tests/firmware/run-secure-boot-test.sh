#!/usr/bin/env bash
# Boots OVMF's Secure Boot build (Debian's snakeoil keys enrolled) with the
# Secure Boot test application as the removable-media boot loader, and beside
# it the driver twice: as built, and signed. The application and the signed
# driver are signed here, at test time, with Debian's snakeoil test key; the
# key's clear copy lives only in this run's private folder.
#
# usage: run-secure-boot-test.sh [--show] TEST_APP.efi DRIVER.efi
#   --show   print the console even when the run passes
# environment: as scripts/qemu-machine.sh; OVMF_KEY_DIR holds PkKek-1-snakeoil.key
#   and .pem (default /usr/share/ovmf); SECURE_BOOT_TEST_TIMEOUT seconds (default 120)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/script-setup.sh"

show=0
if [[ ${1:-} == --show ]]; then
  show=1
  shift
fi
[[ $# -eq 2 ]] || usage
app=$1 driver=$2
launcher=$here/../../scripts/qemu-machine.sh
key_dir=${OVMF_KEY_DIR:-/usr/share/ovmf}
key=$key_dir/PkKek-1-snakeoil.key cert=$key_dir/PkKek-1-snakeoil.pem

need_files "$app" "$driver" "$key" "$cert"
need_programs sbsign:sbsigntool sbverify:sbsigntool openssl:openssl

umask 077
work_folder ipmi-secure-boot remove
fail() {
  echo "Secure Boot test FAILED: $*" >&2
  exit 1
}

boot=$work/volume/EFI/BOOT
mkdir -p "$boot/unsigned" "$boot/signed"
# sbsign would ask for the passphrase on a terminal.
openssl pkey -in "$key" -passin pass:snakeoil -out "$work/snakeoil.key" ||
  fail "cannot read $key with the passphrase 'snakeoil'"
sign() {
  if ! sbsign --key "$work/snakeoil.key" --cert "$cert" --output "$2" "$1" >"$work/sbsign.log" 2>&1 ||
    ! sbverify --cert "$cert" "$2" >>"$work/sbsign.log" 2>&1; then
    fail "signing $1: $(cat "$work/sbsign.log")"
  fi
}
sign "$app" "$boot/BOOTX64.EFI"
sign "$driver" "$boot/signed/IpmiTransport.efi"
rm -f "$work/snakeoil.key"
cp "$driver" "$boot/unsigned/IpmiTransport.efi"

rc=0
"$launcher" --secure-boot --timeout "${SECURE_BOOT_TEST_TIMEOUT:-120}" "$work/volume" \
  >"$work/console.txt" 2>"$work/launcher.err" || rc=$?

verdict=""
if [[ $rc -ne 0 ]]; then
  verdict="the boot failed (status $rc): $(cat "$work/launcher.err")"
elif grep -q '^FAIL ' "$work/console.txt"; then
  verdict="a check failed"
elif ! grep -Eq '^SUMMARY: [0-9]+ passed, 0 failed' "$work/console.txt"; then
  verdict="no passing summary line on the console"
else
  # Each step must have run: a run that stops early fails nothing.
  for check in secure-boot-on unsigned-refused signed-loads get-device-id unload; do
    grep -qx "PASS $check" "$work/console.txt" || verdict="${verdict:+$verdict; }no 'PASS $check'"
  done
fi
if [[ -n $verdict || $show -eq 1 ]]; then
  cat "$work/console.txt"
fi
[[ -z $verdict ]] || fail "$verdict"
echo "Secure Boot test passed"
