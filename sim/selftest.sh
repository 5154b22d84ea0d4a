#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Self-check of the connectivity simulator: a private bus, the template on it,
# every method called once, one property and the signals looked at.
# Exits 0 when all is well; leaves nothing running.
set -u

here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3   # Debian's interpreter: it sees python3-dbusmock
tmp=$(mktemp -d)
pids=()

cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

cat > "$tmp/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$tmp/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
addr="unix:path=$tmp/bus"

dbus-daemon --config-file="$tmp/bus.conf" --nofork 2>"$tmp/daemon.log" &
pids+=($!)
wait_for 5 test -S "$tmp/bus" || { echo "FAIL dbus-daemon did not start"; exit 1; }

DBUS_SYSTEM_BUS_ADDRESS=$addr "$py" -m dbusmock --system \
    --template "$here/tavik_connectivity.py" \
    -p '{"period": 0.3, "pair_delay": 0.2, "weigh_step": 0.05}' >"$tmp/mock.log" 2>&1 &
pids+=($!)

name=com.Tavik.Connectivity.Manager
path=/com/Tavik/Connectivity/Manager
iface=com.Tavik.Connectivity.Manager
sim=com.Tavik.Connectivity.Simulator

# call METHOD ARGS...: a method call on the simulator's object; prints the reply.
call() {
    gdbus call -a "$addr" -d "$name" -o "$path" -m "$@"
}

wait_for 10 call org.freedesktop.DBus.Peer.Ping || {
    echo "FAIL the simulator did not come up"; cat "$tmp/mock.log"; exit 1; }

busctl --address="$addr" monitor --match "type='signal',sender='$name',interface='$iface'" \
    >"$tmp/signals.log" 2>&1 &
pids+=($!)
wait_for 5 grep -q 'Member=ScaleHealth' "$tmp/signals.log" || fail "no periodic ScaleHealth"

# expect_call EXPECTED METHOD ARGS...
expect_call() {
    local want=$1; shift
    local got
    got=$(call "$@" 2>&1)
    if [ "$got" = "$want" ]; then pass "$1 -> $got"; else fail "$1: want $want, got $got"; fi
}

# count MEMBER: how many signals of that member the monitor has seen.
count() { grep -c "Member=$1\$" "$tmp/signals.log"; }

# seen_after N PATTERN: PATTERN occurs in the log past line N.
seen_after() { tail -n "+$(( $1 + 1 ))" "$tmp/signals.log" | grep -q -- "$2"; }

# Methods of the service
expect_call "(false,)" "$iface.PairScale" "00:00:00:00:00:00"
mark=$(wc -l <"$tmp/signals.log")
expect_call "(true,)" "$iface.PairScale" "C4:7F:51:0A:12:3B"
wait_for 5 seen_after "$mark" 'UINT32 1;' && pass "scale reports idle after pairing" \
    || fail "scale never reported idle after pairing"
mark=$(wc -l <"$tmp/signals.log")
expect_call "(true,)" "$iface.UnpairScale"
wait_for 5 seen_after "$mark" 'UINT32 4;' && pass "scale reports unpaired after unpairing" \
    || fail "scale never reported unpaired"
expect_call "(true,)" "$iface.UnpairBiosensor"
expect_call "(true,)" "$iface.PairBiosensor" "E8:2A:96:4C:71:05"

# Control methods
expect_call "()" "$sim.SetVersion" "tavik-connectivity 9.9.9 (selftest)"
expect_call "(<'tavik-connectivity 9.9.9 (selftest)'>,)" \
    org.freedesktop.DBus.Properties.Get "$iface" Version
expect_call "(<[('BioSensor', int16 1, 'fw 1.3.0', int16 87)]>,)" \
    org.freedesktop.DBus.Properties.Get "$iface" Biosensor
mark=$(wc -l <"$tmp/signals.log")
expect_call "()" "$sim.SetBiosensorHealth" 8
wait_for 5 seen_after "$mark" 'UINT32 8;' && pass "forced biosensor health is sent" \
    || fail "forced biosensor health not seen"
expect_call "()" "$sim.SetScaleHealth" 1

mark=$(wc -l <"$tmp/signals.log")
expect_call "()" "$sim.StartWeighing" 81.236 1
if wait_for 10 seen_after "$mark" 'DOUBLE 81.24;'; then
    # The last record: one (duqbb) struct, progressing and complete both true.
    last=$(grep -A8 'MESSAGE "(duqbb)"' "$tmp/signals.log" | tail -n 9 | tr -s ' \n' ' ')
    case "$last" in
        *'MESSAGE "(duqbb)" { STRUCT "duqbb" { DOUBLE 81.24; UINT32 1; UINT16 0; BOOLEAN true; BOOLEAN true; };'*)
            pass "ScaleData ends with a complete (duqbb) record";;
        *) fail "unexpected last ScaleData: $last";;
    esac
else
    fail "weighing never completed"
fi
grep -q 'UINT16 65533;' "$tmp/signals.log" && pass "weighing has an invalid-contact spell" \
    || fail "no invalid-contact record"
mark=$(grep -n 'DOUBLE 81.24;' "$tmp/signals.log" | tail -n 1 | cut -d: -f1)
wait_for 5 seen_after "${mark:-0}" 'UINT32 1;' && pass "scale back to idle after the weighing" \
    || fail "scale did not return to idle"

# Pause: no periodic sends while paused.
expect_call "()" "$sim.Pause" true
sleep 0.5   # let a send already on its way arrive
before=$(count ScaleHealth)
sleep 1
after=$(count ScaleHealth)
[ "$before" = "$after" ] && pass "paused: bus is quiet" || fail "paused but $((after - before)) ScaleHealth sent"
expect_call "()" "$sim.Pause" false
more_than() { [ "$(count ScaleHealth)" -gt "$1" ]; }
wait_for 3 more_than "$after" && pass "resumed periodic sends" \
    || fail "periodic sends did not resume"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; simulator log:"
    tail -n 40 "$tmp/mock.log"
    exit 1
fi
echo "all checks passed"
