#!/bin/sh
# ipmi_sim's chassis_control and lan_config_program: ipmi_sim holds neither
# power and boot device nor the LAN addresses, and asks this program instead.
# It keeps them as NAME:VALUE lines in STATE, which starts as a copy of
# INITIAL, so that what a client sets reads back. Power control reaches only
# this program (a guest on QEMU's link keeps running); after "set power 0" for
# a power cycle ipmi_sim sets power 1 about a second later.
#
# usage: bmc-control.sh STATE INITIAL get NAME...     one NAME:VALUE line each
#        bmc-control.sh STATE INITIAL set NAME VALUE...  the rest is the value
#        bmc-control.sh STATE INITIAL check NAME VALUE   may it be set? (yes)
# What ipmi_sim asks: get/set power (0 or 1) and boot (none, pxe, default,
# cdrom, bios; it has no name for safe or diag), set reset 1, set shutdown 1,
# set identify SECONDS FORCE; get/set/check ip_addr_src (static, dhcp),
# ip_addr, subnet_mask, mac_addr (set without leading zeros, as 52:54:0:1:2:3),
# default_gw_ip_addr, default_gw_mac_addr, backup_gw_ip_addr,
# backup_gw_mac_addr. A get of a name without a value fails the request.
set -eu
state=$1 initial=$2 op=$3
shift 3
[ -f "$state" ] || cp "$initial" "$state"
case $op in
  get)
    for name in "$@"; do
      grep -m1 "^$name:" "$state" || exit 1
    done
    ;;
  set)
    name=$1
    shift
    grep -v "^$name:" "$state" >"$state.new" || true
    echo "$name:$*" >>"$state.new"
    mv "$state.new" "$state"
    ;;
  check) ;;
  *) exit 1 ;;
esac
