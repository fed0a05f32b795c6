#!/usr/bin/env bash
# The whole test suite from a fresh Debian machine: installs what is missing,
# builds the firmware images and the host tests, runs host and firmware tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
