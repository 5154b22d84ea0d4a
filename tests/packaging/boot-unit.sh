#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the packaged unit in its own sandbox on a machine whose PID 1 is not systemd: boots
# systemd in a container (systemd-nspawn) on a Debian 12 root made with mmdebstrap, installs
# the .deb there as a device would, and runs unit-proof.py inside. The container has no display
# hardware, so a drop-in points the shell at an Xvfb screen (xcb, OpenGL through Mesa's
# llvmpipe); everything else is the unit as packaged: its user, filters, namespaces and device
# policy, tty1 (the host's, bound in), the system bus with NetworkManager and the connectivity
# service simulated, the real logind, the notify socket and the watchdog.
#
# Usage: boot-unit.sh SOURCE_DIR BUILD_DIR|PACKAGE.deb        (exit 77: cannot run here)
# Needs root, systemd-container and mmdebstrap. The root (about 700 MB, downloaded once from
# deb.debian.org) is kept in $TAVIK_BOOT_CACHE, by default BUILD_DIR/boot-cache (for a .deb:
# ~/.cache/tavik-shell-boot). Frames go to BUILD_DIR/screenshots/boot-unit-*.png; with
# TAVIK_BOOT_KEEP=DIR the report, journals and console log are kept there; with
# TAVIK_BOOT_DRIVER=FILE the container runs that shell script instead of unit-proof.py.
set -euo pipefail
(($# == 2)) || { sed -n '11,16p' "$0" | sed 's/^# *//' >&2; exit 2; }
source_dir=$(realpath "$1")
skip() { echo "skip: $1"; exit 77; }
[[ $EUID -eq 0 ]] || skip "needs root (an overlay mount and a container)"
for tool in systemd-nspawn mmdebstrap; do
  command -v "$tool" >/dev/null ||
    skip "$tool is missing: apt-get install systemd-container mmdebstrap"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-boot.XXXXXX")
merged="$scratch/root"
cleanup() {
  mountpoint -q "$merged" && umount "$merged"
  rm -rf "$scratch"
}
trap cleanup EXIT

if [[ -d "$2" ]]; then
  build=$(realpath "$2")
  cache=${TAVIK_BOOT_CACHE:-$build/boot-cache}
  shots="$build/screenshots"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
  deb=$(echo "$scratch"/out/*.deb)
else
  deb=$(realpath "$2")
  cache=${TAVIK_BOOT_CACHE:-${HOME}/.cache/tavik-shell-boot}
  shots="$scratch/screenshots"
fi
[[ -f "$deb" ]] || { echo "no package at $deb"; exit 1; }
arch=$(dpkg-deb -f "$deb" Architecture)
[[ "$arch" == "$(dpkg --print-architecture)" ]] ||
  skip "the package is for $arch; this machine boots $(dpkg --print-architecture) roots only"

# --- the Debian 12 root, made once per set of packages -------------------------------------
# The package's dependencies (first of each alternative), systemd and D-Bus, the simulators'
# Python and the proof's screen.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' |
  grep -v '^$' | sort -u | paste -sd, -)
includes="systemd-sysv,dbus,python3,python3-dbus,python3-gi,python3-dbusmock,xvfb,libgl1-mesa-dri,libglx-mesa0,$depends"
base="$cache/root-$(sha256sum <<<"$includes" | cut -c1-16)"
mkdir -p "$cache/debs"
if [[ ! -d "$base" ]]; then
  echo "making a Debian 12 root in $base (downloads once)"
  rm -rf "$base.new"
  started=$SECONDS
  mmdebstrap --variant=minbase --include="$includes" \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
    --setup-hook="sync-in '$cache/debs' /var/cache/apt/archives" \
    --customize-hook="sync-out /var/cache/apt/archives '$cache/debs'" \
    bookworm "$base.new" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main" >"$scratch/mmdebstrap.log" 2>&1 ||
    { tail -n 30 "$scratch/mmdebstrap.log"; exit 1; }
  mv "$base.new" "$base"
  echo "root made in $((SECONDS - started)) s"
fi

# --- this run's root: the cached one under a scratch overlay ----------------------------------
mkdir -p "$scratch/upper" "$scratch/work" "$merged" "$scratch/proof"
mount -t overlay overlay -o "lowerdir=$base,upperdir=$scratch/upper,workdir=$scratch/work" "$merged"
# No host systemd to register with or to place the container in a scope: --register=no and
# --keep-unit. The unit's device policy and IP filter are BPF programs on the unified cgroup
# hierarchy, as Debian 12 boots it; this host may mount the legacy hierarchies, so the container
# gets the unified one and may use bpf(), which nspawn filters out by default.
export SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1
nspawn=(systemd-nspawn --quiet --register=no --keep-unit --directory="$merged" --private-network
        --system-call-filter=bpf --link-journal=no --resolv-conf=off --timezone=off)

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@" >"$scratch/out.txt" 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"; sed 's/^/     /' "$scratch/out.txt"
    failures=$((failures + 1))
  fi
}

proof_dir="$merged/opt/tavik-proof"
mkdir -p "$proof_dir/demo"
cp "$deb" "$proof_dir/tavik-shell.deb"  # nspawn mounts a fresh /tmp
check "the package installs on Debian 12 (dpkg -i)" \
  "${nspawn[@]}" -E DEBIAN_FRONTEND=noninteractive dpkg -i /opt/tavik-proof/tavik-shell.deb
((failures == 0)) || exit 1

# The proof's surroundings, none of them part of the package: the simulators and the proof's
# scripts, a user for the connectivity service (the package's bus policy lets only it own its
# name), NetworkManager's bus policy for the mock, the screen, and the proof service that runs
# unit-proof.py and powers the container off.
cp -r "$source_dir/sim" "$proof_dir/sim"
cp "$source_dir/demo/wifi-environment.py" "$proof_dir/demo/"
cp "$source_dir/tests/packaging/unit-proof.py" "$source_dir/tests/packaging/unit-probe.py" "$proof_dir/"
mkdir -p "$merged/etc/sysusers.d"
cat >"$merged/etc/sysusers.d/tavik-proof.conf" <<'EOF'
u tavik-connectivity - "Simulated connectivity service"
EOF
cat >"$merged/etc/dbus-1/system.d/tavik-proof.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <policy user="root">
    <allow own="org.freedesktop.NetworkManager"/>
  </policy>
  <policy context="default">
    <allow send_destination="org.freedesktop.NetworkManager"/>
  </policy>
</busconfig>
EOF
driver="/usr/bin/python3 /opt/tavik-proof/unit-proof.py /proof --frame xwd:/run/tavik-proof-fb/Xvfb_screen0 --variants"
if [[ -n "${TAVIK_BOOT_DRIVER:-}" ]]; then  # a shell script of your own instead, to look around
  cp "$TAVIK_BOOT_DRIVER" "$proof_dir/driver.sh"
  driver="/bin/sh /opt/tavik-proof/driver.sh"
fi
units="$merged/etc/systemd/system"
cat >"$units/tavik-proof-xvfb.service" <<'EOF'
[Unit]
Description=The proof's screen
[Service]
ExecStart=/usr/bin/Xvfb :0 -screen 0 1280x800x24 -fbdir /run/tavik-proof-fb -nolisten tcp
RuntimeDirectory=tavik-proof-fb
EOF
cat >"$units/tavik-proof-networkmanager.service" <<'EOF'
[Unit]
Description=NetworkManager, simulated for the proof
[Service]
Type=dbus
BusName=org.freedesktop.NetworkManager
Environment=PYTHONUNBUFFERED=1
ExecStart=/usr/bin/python3 -m dbusmock --system --template networkmanager
ExecStartPost=/usr/bin/python3 /opt/tavik-proof/demo/wifi-environment.py
EOF
cat >"$units/tavik-proof-connectivity.service" <<'EOF'
[Unit]
Description=The connectivity service, simulated for the proof
[Service]
Type=dbus
BusName=com.Tavik.Connectivity.Manager
User=tavik-connectivity
Environment=PYTHONUNBUFFERED=1
ExecStart=/usr/bin/python3 -m dbusmock --system --template /opt/tavik-proof/sim/tavik_connectivity.py -p '{"scale_paired": true, "biosensor_paired": true}'
EOF
cat >"$units/tavik-proof.service" <<EOF
[Unit]
Description=Proof of tavik-shell.service
Wants=tavik-proof-xvfb.service tavik-proof-networkmanager.service tavik-proof-connectivity.service
After=tavik-proof-xvfb.service tavik-proof-networkmanager.service tavik-proof-connectivity.service
After=systemd-logind.service systemd-user-sessions.service
[Service]
Type=oneshot
ExecStartPre=/bin/sh -c 'for i in \$(seq 200); do [ -S /tmp/.X11-unix/X0 ] && exit 0; sleep 0.1; done; exit 1'
ExecStart=$driver
ExecStopPost=/bin/sh -c 'journalctl -b --no-pager -o short-monotonic >/proof/journal-boot.txt'
ExecStopPost=/bin/systemctl --no-block poweroff
StandardOutput=journal+console
TimeoutStartSec=600
EOF
mkdir -p "$units/multi-user.target.wants" "$units/tavik-shell.service.d"
ln -s ../tavik-proof.service "$units/multi-user.target.wants/tavik-proof.service"
cat >"$units/tavik-shell.service.d/50-proof-screen.conf" <<'EOF'
[Service]
# No display hardware in the container: the shell draws on the proof's Xvfb screen. With an X
# display libdbus would start a session bus for Qt's accessibility bridge, inside the unit;
# the device has no X display, so none is started there.
Environment=QT_QPA_PLATFORM=xcb DISPLAY=:0 DBUS_SESSION_BUS_ADDRESS=unix:path=/run/no-session-bus
EOF

# --- boot ------------------------------------------------------------------------------------
echo "booting the container"
started=$SECONDS
status=0
timeout 900 "${nspawn[@]}" --boot --console=pipe --bind=/dev/tty1 --bind="$scratch/proof:/proof" \
  </dev/null >"$scratch/console.log" 2>&1 || status=$?
echo "the container ran for $((SECONDS - started)) s (status $status)"
if [[ ! -s "$scratch/proof/report.txt" ]]; then
  echo "FAIL the proof did not finish; the container's console:"
  tail -n 60 "$scratch/console.log" | sed 's/^/     /'
  exit 1
fi
cat "$scratch/proof/report.txt"
mkdir -p "$shots"
for frame in "$scratch"/proof/frame-*.png; do
  [[ -f "$frame" ]] && cp "$frame" "$shots/boot-unit-$(basename "$frame" .png | sed 's/^frame-//').png"
done
if grep -q '^FAIL' "$scratch/proof/report.txt"; then
  failures=$((failures + 1))
fi
if [[ -n "${TAVIK_BOOT_KEEP:-}" ]]; then
  mkdir -p "$TAVIK_BOOT_KEEP" && cp -r "$scratch/proof/." "$scratch/console.log" "$TAVIK_BOOT_KEEP/"
fi
if ((failures)); then
  for log in "$scratch"/proof/journal-*.txt; do
    echo "--- $(basename "$log"), last lines"
    tail -n 25 "$log" | sed 's/^/     /'
  done
  exit 1
fi
echo "unit boot proof passed"
