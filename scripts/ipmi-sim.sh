# shellcheck shell=bash
# shellcheck disable=SC2034 # the variables are for the sourcing script
# shellcheck disable=SC2054 # QEMU device options are comma lists
# OpenIPMI's ipmi_sim as the BMC behind QEMU's external BMC link, on a pair of
# free loopback ports, with an admin login on its LAN channel. Sourced by
# scripts/qemu-machine.sh and tests/firmware/run-firmware-test.sh.
#
#   ipmi_sim_start DIR LIFETIME DEFAULT_USER [CONFIG]
#       configures and starts ipmi_sim in DIR, for at most LIFETIME seconds (0:
#       no bound), and returns once it answers over LAN and listens for QEMU.
#       CONFIG: a folder with lan.conf and bmc.emu to use instead of the bare
#       BMC below; lan.conf's @LAN_PORT@, @LINK_PORT@, @USER@, @PASSWORD@,
#       @CONFIG@ (the folder) and @STATE@ (a folder in DIR) are filled in.
#       Its lan-setup, if any, lists ipmitool commands (one a line, words
#       split at blanks) run over LAN before ipmi_sim_start returns.
#       Fails with 2 for a bad login, 1 otherwise; ipmi_sim_error then says why.
#   ipmi_sim_stop      stops it; for the caller's EXIT trap, safe to call always
#   ipmi_sim_lan ARGS  ipmitool ARGS over LAN to it, errors into DIR/ipmitool.err
# Set by ipmi_sim_start:
#   ipmi_sim_lan_port, ipmi_sim_link_port  LAN (UDP) and QEMU link (TCP) ports
#   ipmi_sim_user, ipmi_sim_password       the LAN login
#   ipmi_sim_pid                           the process ipmi_sim_stop ends
#   ipmi_sim_device_id                     the first Get Device ID answer over LAN
#   ipmi_sim_qemu_args                     QEMU options for it as BMC bmc0; the
#                                          caller adds the interface (isa-ipmi-kcs)
# ipmi_sim_needed lists the programs it runs, as PROGRAM:DEBIAN_PACKAGE; ss
# (iproute2) is used where present.
# environment: IPMI_SIM_USER (default DEFAULT_USER), IPMI_SIM_PASSWORD (made
#   up for each start unless given); 1 to 16 of A-Z a-z 0-9 _ . -
# The password reaches ipmi_sim through DIR/lan.conf and ipmitool through its
# environment (-E), never a command line.

ipmi_sim_needed=(ipmi_sim:openipmi ipmitool:ipmitool flock:util-linux)
ipmi_sim_lan_port="" ipmi_sim_link_port="" ipmi_sim_user="" ipmi_sim_password=""
ipmi_sim_pid="" ipmi_sim_device_id="" ipmi_sim_error="" ipmi_sim_dir="" ipmi_sim_config=""
ipmi_sim_qemu_args=()
ipmi_sim_lock_fd=""

# ipmi_sim does not answer Get Channel Cipher Suites, which costs ipmitool 6 s
# a call: cipher suite 3 is named instead.
# A generous reply timeout (-N): on a loaded machine a retried request can
# meet the late answer to the first one, and a listing then stops short.
ipmi_sim_lan() {
  IPMI_PASSWORD=$ipmi_sim_password ipmitool -I lanplus -C 3 -H 127.0.0.1 \
    -p "$ipmi_sim_lan_port" -U "$ipmi_sim_user" -E -N 5 -R 3 "$@" \
    2>>"$ipmi_sim_dir/ipmitool.err"
}

ipmi_sim_stop() {
  if [[ -n $ipmi_sim_pid ]] && kill -0 "$ipmi_sim_pid" 2>/dev/null; then
    kill "$ipmi_sim_pid" 2>/dev/null || true
    wait "$ipmi_sim_pid" 2>/dev/null || true
  fi
  ipmi_sim_pid=""
  _ipmi_sim_release_ports
}

_ipmi_sim_release_ports() {
  if [[ -n $ipmi_sim_lock_fd ]]; then
    exec {ipmi_sim_lock_fd}>&-
    ipmi_sim_lock_fd=""
  fi
}

# Two neighbouring ports, LAN then link. ipmi_sim refuses a TCP port in use but
# shares a UDP one, so every user of this file holds a lock per pair for as
# long as it runs (ipmi_sim inherits it); ss skips ports that other programs
# hold. Below 32768: outside Linux's ephemeral range.
_ipmi_sim_claim_ports() {
  local lock_dir attempt base
  lock_dir=${TMPDIR:-/tmp}/ipmi-sim-ports-$(id -u)
  mkdir -m 700 "$lock_dir" 2>/dev/null || true
  # Anyone may create names in /tmp; lock files only in a directory of ours.
  if [[ ! -d $lock_dir || -L $lock_dir || ! -O $lock_dir ]]; then
    ipmi_sim_error="$lock_dir is not a directory of this user's"
    return 1
  fi
  for ((attempt = 0; attempt < 50; attempt++)); do
    base=$((20000 + 2 * (RANDOM % 6000)))
    if ! exec {ipmi_sim_lock_fd}>>"$lock_dir/$base"; then
      ipmi_sim_lock_fd="" ipmi_sim_error="cannot open a lock file in $lock_dir"
      return 1
    fi
    if flock -n "$ipmi_sim_lock_fd"; then
      if ! command -v ss >/dev/null ||
        [[ -z $(ss -Htuln "( sport = :$base or sport = :$((base + 1)) )" 2>/dev/null) ]]; then
        ipmi_sim_lan_port=$base ipmi_sim_link_port=$((base + 1))
        return 0
      fi
    fi
    _ipmi_sim_release_ports
  done
  ipmi_sim_error="no free pair of loopback ports for ipmi_sim"
  return 1
}

_ipmi_sim_write_config() {
  # Subshell: the umask stays the caller's.
  (
    umask 077
    mkdir -p "$ipmi_sim_dir/state"
    if [[ -n $ipmi_sim_config ]]; then
      # The login and paths cannot hold sed's | or &: checked at the start.
      mkdir -p "$ipmi_sim_dir/control"
      rm -f "$ipmi_sim_dir/control/"*
      sed -e "s|@LAN_PORT@|$ipmi_sim_lan_port|g" -e "s|@LINK_PORT@|$ipmi_sim_link_port|g" \
        -e "s|@USER@|$ipmi_sim_user|g" -e "s|@PASSWORD@|$ipmi_sim_password|g" \
        -e "s|@CONFIG@|$ipmi_sim_config|g" -e "s|@STATE@|$ipmi_sim_dir/control|g" \
        "$ipmi_sim_config/lan.conf" >"$ipmi_sim_dir/lan.conf" &&
        cp "$ipmi_sim_config/bmc.emu" "$ipmi_sim_dir/bmc.emu"
      exit
    fi
    cat >"$ipmi_sim_dir/lan.conf" <<EOF
name "ipmi-sim"
set_working_mc 0x20
  startlan 1
    addr 127.0.0.1 $ipmi_sim_lan_port
    priv_limit admin
    allowed_auths_callback md5
    allowed_auths_user md5
    allowed_auths_operator md5
    allowed_auths_admin md5
    guid a123456789abcdefa123456789abcdef
  endlan
  serial 15 127.0.0.1 $ipmi_sim_link_port codec VM
  user 2 true "$ipmi_sim_user" "$ipmi_sim_password" admin 10 md5
EOF
    cat >"$ipmi_sim_dir/bmc.emu" <<'EOF'
mc_setbmc 0x20
mc_add 0x20 0 no-device-sdrs 0x23 9 8 0x9f 0x1291 0xf02 persist_sdr
sel_enable 0x20 1000 0x0a
mc_enable 0x20
EOF
  )
}

# Without a working ss the LAN answer alone has to do.
_ipmi_sim_link_listening() {
  local out
  command -v ss >/dev/null || return 0
  out=$(ss -Htln "( sport = :$ipmi_sim_link_port )" 2>/dev/null) || return 0
  [[ -n $out ]]
}

_ipmi_sim_lan_setup() {
  local line words
  [[ -n $ipmi_sim_config && -f $ipmi_sim_config/lan-setup ]] || return 0
  while read -r line; do
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    read -ra words <<<"$line"
    if ! ipmi_sim_lan "${words[@]}" >/dev/null; then
      cat "$ipmi_sim_dir/ipmitool.err" >&2
      ipmi_sim_error="lan-setup failed at: $line"
      return 1
    fi
  done <"$ipmi_sim_config/lan-setup"
}

# One start on the claimed ports: 0 ready, 1 a port was taken, 2 failed.
_ipmi_sim_run() {
  local lifetime=$1 bound=() answer deadline
  if [[ $lifetime -gt 0 ]]; then
    # Even a caller killed outright then leaves nothing running for long.
    bound=(timeout --kill-after=5 "$lifetime")
  fi
  _ipmi_sim_write_config || { ipmi_sim_error="cannot write $ipmi_sim_dir" && return 2; }
  : >"$ipmi_sim_dir/ipmitool.err"
  "${bound[@]}" ipmi_sim -c "$ipmi_sim_dir/lan.conf" -f "$ipmi_sim_dir/bmc.emu" -n \
    -s "$ipmi_sim_dir/state" </dev/null >"$ipmi_sim_dir/ipmi_sim.log" 2>&1 &
  ipmi_sim_pid=$!
  deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    if ! kill -0 "$ipmi_sim_pid" 2>/dev/null; then
      wait "$ipmi_sim_pid" 2>/dev/null || true
      ipmi_sim_pid=""
      if grep -q 'in use' "$ipmi_sim_dir/ipmi_sim.log"; then
        return 1
      fi
      cat "$ipmi_sim_dir/ipmi_sim.log" >&2
      ipmi_sim_error="ipmi_sim exited at start"
      return 2
    fi
    if answer=$(ipmi_sim_lan raw 0x06 0x01) && _ipmi_sim_link_listening; then
      ipmi_sim_device_id=$answer
      _ipmi_sim_lan_setup || return 2
      return 0
    fi
    sleep 0.2
  done
  cat "$ipmi_sim_dir/ipmi_sim.log" "$ipmi_sim_dir/ipmitool.err" >&2
  ipmi_sim_error="ipmi_sim did not answer over LAN on 127.0.0.1:$ipmi_sim_lan_port"
  return 2
}

ipmi_sim_start() {
  ipmi_sim_dir=$1
  local lifetime=$2 attempt rc
  ipmi_sim_user=${IPMI_SIM_USER:-$3}
  ipmi_sim_config=""
  if [[ -n ${4:-} ]]; then
    ipmi_sim_config=$(cd "$4" 2>/dev/null && pwd) || true
    if [[ ! -f $ipmi_sim_config/lan.conf || ! -f $ipmi_sim_config/bmc.emu ]]; then
      ipmi_sim_error="$4 holds no lan.conf and bmc.emu"
      return 2
    fi
    # Both paths go into lan.conf's quoted program lines and through sed.
    if [[ $ipmi_sim_config$ipmi_sim_dir =~ [^A-Za-z0-9_./-] ]]; then
      ipmi_sim_error="the paths of $4 and $ipmi_sim_dir take only A-Z a-z 0-9 _ . / -"
      return 2
    fi
  fi
  ipmi_sim_password=${IPMI_SIM_PASSWORD:-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')}
  # Also keeps lan.conf's quoting intact.
  if [[ ! $ipmi_sim_user =~ ^[A-Za-z0-9_.-]{1,16}$ || ! $ipmi_sim_password =~ ^[A-Za-z0-9_.-]{1,16}$ ]]; then
    ipmi_sim_error="IPMI_SIM_USER and IPMI_SIM_PASSWORD take 1 to 16 of A-Z a-z 0-9 _ . -"
    return 2
  fi
  for ((attempt = 1; attempt <= 5; attempt++)); do
    _ipmi_sim_claim_ports || return 1
    rc=0
    _ipmi_sim_run "$lifetime" || rc=$?
    if [[ $rc -eq 0 ]]; then
      ipmi_sim_qemu_args=(-chardev "socket,id=ipmi0,host=127.0.0.1,port=$ipmi_sim_link_port,reconnect=10"
        -device ipmi-bmc-extern,id=bmc0,chardev=ipmi0)
      return 0
    fi
    ipmi_sim_stop
    [[ $rc -eq 1 ]] || return 1
  done
  ipmi_sim_error="ipmi_sim found its ports taken $((attempt - 1)) times"
  return 1
}

# A BMC that goes away and comes back, for the tests that need one:
#   ipmi_sim_process   the simulator's own process id (ipmi_sim_pid may be the
#                      time bound around it), for SIGSTOP and SIGCONT
#   ipmi_sim_kill      ends it, keeping its ports claimed
#   ipmi_sim_restart LIFETIME  starts it again on those ports and state
ipmi_sim_process() {
  pgrep -P "$ipmi_sim_pid" -x ipmi_sim 2>/dev/null || echo "$ipmi_sim_pid"
}

ipmi_sim_kill() {
  if [[ -n $ipmi_sim_pid ]]; then
    kill "$ipmi_sim_pid" 2>/dev/null || true
    wait "$ipmi_sim_pid" 2>/dev/null || true
  fi
  ipmi_sim_pid=""
}

ipmi_sim_restart() {
  _ipmi_sim_run "$1"
}
