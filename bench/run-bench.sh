#!/usr/bin/env bash
# Cost report of the IPMI transport, from one run (a report, not a test: it
# fails only when a measurement could not be made).
#
# usage: bench/run-bench.sh [--icount] [BUILD_DIR]     (default: build)
#   --icount  QEMU counts instructions instead of time (-icount shift=0): a
#             tick is then a fixed share of guest instructions, so the OVMF
#             figures repeat exactly from run to run and say how much work
#             each way does, not how long TCG takes for it
#
# Builds the tree, then prints
#   1. under OVMF/QEMU (one boot, QEMU's ipmi-bmc-sim on KCS): the TSC ticks of
#      one Get Device ID through IPMI_TRANSPORT_PROTOCOL next to the same
#      exchange written directly against the KCS ports with inline in/out and
#      the fewest accesses, interleaved; their ratio; the driver's accesses and
#      firmware calls for one exchange, unit costs measured in the same boot,
#      and where the driver's ticks go; the cost by message length; then, in
#      a second boot on SSIF (smbus-ipmi, SmbusHc.efi), the ticks of one Get
#      Device ID next to its two SMBus transactions made directly through
#      EFI_SMBUS_HC_PROTOCOL, and the transactions and ICH9 register accesses;
#   2. on the host platform model: port accesses and firmware calls per
#      exchange (Get Device ID, a 16-byte request, a 60-byte response) for KCS,
#      SMIC and BT next to the fewest the interface allows; for SSIF the SMBus
#      transactions, and the ICH9 register accesses through SmbusHc.efi; and
#      their growth with the message length.
# Needs what scripts/setup.sh installs. QEMU runs under TCG, so tick counts
# depend on the host machine; the ratios and counts much less so.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ ${1:-} == --icount ]]; then
  export FIRMWARE_TEST_QEMU_ARGS="-icount shift=0,align=off,sleep=off"
  shift
fi
build=${1:-$root/build}
cd "$root"

log=$build/bench-build.log
mkdir -p "$build"
if ! { cmake -S . -B "$build" && cmake --build "$build" -j"$(nproc)" \
  --target IpmiTransport_efi SmbusHc_efi IpmiFirmwareTest_efi ipmi_bench_host; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "run-bench: build failed, see $log" >&2
  exit 1
fi

echo "== IpmiTransport cost report, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD 2>/dev/null || echo 'no git')$(git diff --quiet HEAD 2>/dev/null || echo ' + local changes')"
echo "== host: $(uname -m), $(nproc) CPUs, $(qemu-system-x86_64 --version | head -n1)${FIRMWARE_TEST_QEMU_ARGS:+, QEMU $FIRMWARE_TEST_QEMU_ARGS}"
echo
echo "== 1. OVMF under QEMU"
console=$(mktemp "${TMPDIR:-/tmp}/ipmi-bench.XXXXXX")
trap 'rm -f "$console"' EXIT
for mode in bench bench-ssif; do
  if ! tests/firmware/run-firmware-test.sh --show "$mode" "$build/efi/IpmiFirmwareTest.efi" \
    "$build/efi/IpmiTransport.efi" >"$console" 2>&1; then
    cat "$console" >&2
    echo "run-bench: the firmware bench ($mode) did not complete" >&2
    exit 1
  fi
  [[ $mode == bench ]] || echo
  sed -n 's/^BENCH //p; s/^BENCH$//p' "$console"
done
echo
echo "== 2. Host platform model"
"$build/bench/ipmi_bench_host"
