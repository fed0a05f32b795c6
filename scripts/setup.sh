#!/usr/bin/env bash
# Installs the Debian packages that the build, the host tests and the firmware
# tests need, if any is missing. Run it, or source it and call
# ipmi_setup_packages; it uses apt-get as root, or through sudo otherwise.

IPMI_PACKAGES=(cmake g++ make ninja-build gnu-efi ovmf qemu-system-x86 libgtest-dev
  clang-14 libclang-rt-14-dev dmidecode openipmi ipmitool freeipmi-tools iproute2 mtools dosfstools sbsigntool openssl
  python3 python3-ironic python3-ironicclient nginx-light)

ipmi_setup_packages() {
  local pkg missing=()
  for pkg in "${IPMI_PACKAGES[@]}"; do
    # dpkg -s also knows removed packages whose configuration files remain.
    if ! dpkg -s "$pkg" 2>/dev/null | grep -q '^Status: install ok installed$'; then
      missing+=("$pkg")
    fi
  done
  if [[ ${#missing[@]} -eq 0 ]]; then
    return 0
  fi
  local as_root=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: root or sudo is needed to install: ${missing[*]}" >&2
      return 1
    fi
    as_root=(sudo)
  fi
  echo "setup: installing ${missing[*]}" >&2
  "${as_root[@]}" apt-get update -q || return 1
  # Packages such as nginx start a service on all addresses when installed;
  # the tests start their own on loopback. Debian's policy-rc.d (exit 101)
  # keeps them stopped, and goes again if this made it.
  local policy=/usr/sbin/policy-rc.d made=0
  if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$policy" >/dev/null &&
      "${as_root[@]}" chmod 755 "$policy" && made=1
  fi
  local rc=0
  # Through env: sudo would drop a plain environment assignment.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}" || rc=1
  [[ $made -eq 0 ]] || "${as_root[@]}" rm -f "$policy"
  return $rc
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  ipmi_setup_packages
fi
