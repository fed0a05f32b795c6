#!/usr/bin/env bash
# Builds the UEFI images and the stick image from the sources in fresh
# folders (images only, no tests) and checks what came out.
#
# usage: build-test.sh reproducible|signed|ninja SOURCE_DIR
#   reproducible  two builds in two folders give the same bytes: both unsigned
#                 images and the stick image, whose FAT fsck.fat finds sound
#   signed        a build given Debian's snakeoil test key and certificate (its
#                 clear copy made here, in this run's private folder) signs
#                 both images, and the stick holds exactly those and the texts
#   ninja         the whole project, tests included, configures for Ninja and
#                 its build plan holds (a dry run: no two rules make one file);
#                 the images built with Ninja leave nothing to do for a second
#                 build (the stick image is not made again)
# environment: OVMF_KEY_DIR holds PkKek-1-snakeoil.key and .pem (default /usr/share/ovmf)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/script-setup.sh"

[[ $# -eq 2 && -d $2 ]] || usage
mode=$1 source=$(cd "$2" && pwd)
case $mode in reproducible | signed | ninja) ;; *) echo "build-test: unknown mode '$mode'" >&2 && exit 2 ;; esac

umask 077
work_folder "ipmi-build-$mode" remove
problems=()

# build FOLDER [CMAKE_ARG...]
build() {
  local dir=$1
  shift
  mkdir -p "$(dirname "$dir")"
  if ! { cmake -S "$source" -B "$dir" -DIPMI_BUILD_TESTS=OFF "$@" &&
    cmake --build "$dir" -j4 --target usb_image; } >"$dir.log" 2>&1; then
    cat "$dir.log"
    echo "build-test: the build in $dir failed" >&2
    exit 1
  fi
}
files=(efi/IpmiTransport.efi efi/SmbusHc.efi efi/ipmi.efi ipmi-usb.img)

if [[ $mode == ninja ]]; then
  if ! { cmake -G Ninja -S "$source" -B "$work/ninja" && cmake --build "$work/ninja" -- -n; } \
    >"$work/ninja.log" 2>&1; then
    cat "$work/ninja.log"
    problems+=("the Ninja build does not configure or plan")
  fi
  if ! { cmake -G Ninja -S "$source" -B "$work/again" -DIPMI_BUILD_TESTS=OFF &&
    cmake --build "$work/again" -j4; } >"$work/again.log" 2>&1; then
    cat "$work/again.log"
    problems+=("the images do not build with Ninja")
  elif ! plan=$(cmake --build "$work/again" -- -n 2>&1) || [[ $plan != *"no work to do"* ]]; then
    echo "$plan"
    problems+=("a second build with nothing changed still has work to do")
  fi
elif [[ $mode == reproducible ]]; then
  # Different depths and names: nothing of the folder may reach the images.
  build "$work/one"
  # A clock that moved on, for anything that stamps the time of the build.
  sleep 1
  build "$work/second/build-two"
  for file in "${files[@]}"; do
    read -r one _ < <(sha256sum "$work/one/$file")
    read -r two _ < <(sha256sum "$work/second/build-two/$file")
    echo "$file: $one"
    [[ $one == "$two" ]] || problems+=("$file differs between the builds: $one, $two")
  done
  # What other systems will make of the stick: a sound FAT file system.
  start=$(od -An -t u4 -j 454 -N 4 "$work/one/ipmi-usb.img" | tr -d ' ')
  dd if="$work/one/ipmi-usb.img" of="$work/fat.img" bs=512 skip="$start" status=none
  fsck.fat -n "$work/fat.img" >"$work/fsck.log" 2>&1 ||
    problems+=("fsck.fat finds faults on the stick: $(cat "$work/fsck.log")")
else
  key_dir=${OVMF_KEY_DIR:-/usr/share/ovmf}
  cert=$key_dir/PkKek-1-snakeoil.pem
  openssl pkey -in "$key_dir/PkKek-1-snakeoil.key" -passin pass:snakeoil -out "$work/test.key"
  build "$work/signed" -DIPMI_SIGNING_KEY="$work/test.key" -DIPMI_SIGNING_CERT="$cert"
  fs=$(fat_partition "$work/signed/ipmi-usb.img")
  listed=$(mdir -b -i "$fs" :: | sed 's|^::/||' | LC_ALL=C sort | tr '\n' ' ')
  [[ $listed == "EFI/ IpmiTransport.efi README.TXT SmbusHc.efi ipmi.efi startup.nsh " ]] ||
    problems+=("the stick holds: $listed")
  mcopy -i "$fs" ::EFI/BOOT/BOOTX64.EFI "$work/bootx64.efi"
  cmp -s "$work/bootx64.efi" "$work/signed/efi/signed/ipmi.efi" ||
    problems+=("the stick's EFI/BOOT/BOOTX64.EFI is not the signed ipmi.efi")
  # The driver it starts from its own bytes must pass Secure Boot too.
  if ! python3 -c 'import sys; a=open(sys.argv[1],"rb").read(); b=open(sys.argv[2],"rb").read(); sys.exit(0 if a in b else 1)' \
    "$work/signed/efi/signed/IpmiTransport.efi" "$work/signed/efi/ipmi.efi"; then
    problems+=("ipmi.efi does not carry the signed driver")
  fi
  mkdir "$work/stick"
  for name in IpmiTransport.efi SmbusHc.efi ipmi.efi; do
    mcopy -i "$fs" "::$name" "$work/stick/$name"
    sbverify --cert "$cert" "$work/signed/efi/signed/$name" >/dev/null 2>&1 ||
      problems+=("efi/signed/$name does not verify against the certificate")
    cmp -s "$work/stick/$name" "$work/signed/efi/signed/$name" ||
      problems+=("the stick's $name is not the signed one")
    # The unsigned image stays as built, for the reproducibility check.
    if sbverify --cert "$cert" "$work/signed/efi/$name" >/dev/null 2>&1; then
      problems+=("efi/$name carries a signature")
    fi
  done
  echo "stick: $listed"
fi

if [[ ${#problems[@]} -ne 0 ]]; then
  printf 'FAIL %s\n' "${problems[@]}" >&2
  echo "build test '$mode' FAILED" >&2
  exit 1
fi
echo "build test '$mode' passed"
