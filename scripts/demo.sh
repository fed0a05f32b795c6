#!/usr/bin/env bash
# The driver end to end: installs what is missing, builds, then boots OVMF under
# QEMU with QEMU's emulated BMC on KCS, loads IpmiTransport.efi, shows one Get
# Device ID exchange through IPMI_TRANSPORT_PROTOCOL and powers off. Prints the
# serial console with terminal escape sequences removed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# shellcheck source=scripts/setup.sh
source scripts/setup.sh
ipmi_setup_packages

mkdir -p build
log=build/demo-build.log
echo "demo: configuring and building (log: $log)"
if ! { cmake -S . -B build && cmake --build build -j; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "demo: build failed, see $log" >&2
  exit 1
fi

echo "demo: booting OVMF under QEMU with ipmi-bmc-sim on isa-ipmi-kcs"
exec tests/firmware/run-firmware-test.sh --show demo build/efi/IpmiFirmwareTest.efi \
  build/efi/IpmiTransport.efi
