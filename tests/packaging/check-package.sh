#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what a device would get from the .deb: its fields, files, unit, user, bus policy,
# polkit rule and launcher.
# Usage: check-package.sh PACKAGE.deb     a package already built (any architecture)
#        check-package.sh BUILD_DIR       builds it there with cpack first
set -euo pipefail
(($# == 1)) || { sed -n '4,6p' "$0" | sed 's/^# *//' >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-package.XXXXXX")
daemon_pid=""
cleanup() {
  [[ -n "$daemon_pid" ]] && kill "$daemon_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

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
skip() { echo "skip $1"; }

if [[ -d "$1" ]]; then
  build=$(realpath "$1")
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
  debs=("$scratch"/out/*.deb)
  [[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { echo "expected one .deb, got: ${debs[*]}"; exit 1; }
  deb=${debs[0]}
else
  deb=$(realpath "$1")
fi

# --- what differs between architectures: all of it here ---
# The ELF machine (e_machine) the binary must be built for, by Debian architecture.
declare -A elf_machine=([amd64]=62 [arm64]=183)

# --- control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
arch=$(field Architecture)
check "package is named tavik-shell" test "$(field Package)" = tavik-shell
check "architecture $arch is one this check knows" test -n "${elf_machine[$arch]:-}"
check "file is named tavik-shell_<version>_$arch.deb" test "$(basename "$deb")" = "tavik-shell_$(field Version)_$arch.deb"
depends=$(field Depends)
for dep in libqt6core6 libqt6qml6 libsystemd0 qt6-qpa-plugins qml6-module-qtquick-controls \
           qml6-module-qtquick-virtualkeyboard fonts-material-design-icons-iconfont polkitd; do
  check "depends on $dep" grep -q "\\b$dep\\b" <<<"$depends"
done

# --- file list: exactly these files, nothing else ---
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$scratch/files"
sort >"$scratch/expected" <<'LIST'
/usr/bin/tavik-shell
/usr/lib/systemd/system/tavik-shell.service
/usr/lib/sysusers.d/tavik-shell.conf
/usr/libexec/tavik-shell/tavik-shell-launch
/usr/share/dbus-1/system.d/com.Tavik.Connectivity.Manager.conf
/usr/share/doc/tavik-shell/README.md
/usr/share/polkit-1/rules.d/50-tavik-shell.rules
/usr/share/tavik-shell/fonts/AzeretMono-OFL.txt
/usr/share/tavik-shell/fonts/AzeretMono_400Regular.ttf
/usr/share/tavik-shell/fonts/AzeretMono_500Medium.ttf
/usr/share/tavik-shell/fonts/AzeretMono_700Bold.ttf
LIST
check "file list is as expected" diff -u "$scratch/expected" "$scratch/files"

# --- unpacked into a scratch root ---
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
check "binary is an executable ELF file" bash -c "test -x '$root/usr/bin/tavik-shell' && head -c4 '$root/usr/bin/tavik-shell' | grep -q ELF"
elf_machine_of() { od -An -t u2 -j 18 -N 2 "$1" | tr -d ' '; }
check "binary is built for $arch" test "$(elf_machine_of "$root/usr/bin/tavik-shell")" = "${elf_machine[$arch]:-none}"
check "launcher is executable and valid sh" bash -c "test -x '$root/usr/libexec/tavik-shell/tavik-shell-launch' && sh -n '$root/usr/libexec/tavik-shell/tavik-shell-launch'"
check "launcher starts the installed binary" grep -q '^exec "/usr/bin/tavik-shell"' "$root/usr/libexec/tavik-shell/tavik-shell-launch"
check "postinst creates the user" bash -c "dpkg-deb -I '$deb' postinst | grep -q 'systemd-sysusers tavik-shell.conf'"

# The launcher picks eglfs with a DRM card and linuxfb without; run it with a stand-in binary.
fake="$scratch/fake"
mkdir -p "$fake/usr/bin"
printf '#!/bin/sh\necho "$QT_QPA_PLATFORM/${QT_QUICK_BACKEND:-default}"\n' >"$fake/usr/bin/tavik-shell"
chmod +x "$fake/usr/bin/tavik-shell"
sed "s|/usr/bin/tavik-shell|$fake/usr/bin/tavik-shell|; s|/dev/dri/card0|$scratch/card0|" \
  "$root/usr/libexec/tavik-shell/tavik-shell-launch" >"$fake/launch"
check "launcher picks linuxfb without a DRM card" bash -c "env -u QT_QPA_PLATFORM -u QT_QUICK_BACKEND sh '$fake/launch' | grep -qx 'linuxfb/software'"
touch "$scratch/card0"
check "launcher picks eglfs with a DRM card" bash -c "env -u QT_QPA_PLATFORM -u QT_QUICK_BACKEND sh '$fake/launch' | grep -qx 'eglfs/default'"
check "launcher keeps a platform set by the unit" bash -c "env -u QT_QUICK_BACKEND QT_QPA_PLATFORM=vnc sh '$fake/launch' | grep -qx 'vnc/default'"

# --- systemd unit and sysusers ---
unit="$root/usr/lib/systemd/system/tavik-shell.service"
for key in 'User=tavik-shell' 'Type=notify' 'WatchdogSec=20' 'Restart=on-failure' \
           'ExecStart=/usr/libexec/tavik-shell/tavik-shell-launch' 'WantedBy=multi-user.target'; do
  check "unit has $key" grep -qx "$key" "$unit"
done
if command -v systemd-analyze >/dev/null; then
  # verify resolves ExecStart on this machine: point it at the unpacked launcher.
  mkdir -p "$scratch/units"
  sed "s|^ExecStart=.*|ExecStart=$root/usr/libexec/tavik-shell/tavik-shell-launch|" "$unit" >"$scratch/units/tavik-shell.service"
  # It reports unknown keys and bad values as warnings with status 0: any output fails.
  verify_unit() {
    local out
    out=$(systemd-analyze verify "$scratch/units/tavik-shell.service" 2>&1) && [[ -z "$out" ]] || { echo "$out"; return 1; }
  }
  check "systemd-analyze verify accepts the unit" verify_unit
  # The sandbox: exposure 2.5 at most, on systemd's scale from 0 (closed) to 10 (open). What
  # stays open is listed either way, so the log shows it.
  security=$(systemd-analyze security --offline=true "$scratch/units/tavik-shell.service" 2>&1 || true)
  score=$(sed -n 's/.*exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$security")
  exposure_within() { echo "$security"; awk -v s="$score" 'BEGIN { exit !(s != "" && s <= 2.5) }'; }
  check "the unit's exposure is 2.5 or less: ${score:-not rated}" exposure_within
  awk '/^✗/ { print "     open: " $2 " " $NF }' <<<"$security"
else
  skip "systemd-analyze verify (systemd not installed)"
fi
if command -v systemd-sysusers >/dev/null; then
  mkdir -p "$root/etc"
  sysusers_creates_user() {
    local out
    out=$(systemd-sysusers --root="$root" --dry-run "$root/usr/lib/sysusers.d/tavik-shell.conf" 2>&1) || { echo "$out"; return 1; }
    echo "$out"
    [[ "$out" == *"Creating user 'tavik-shell'"* ]]
  }
  check "systemd-sysusers creates the shell's user" sysusers_creates_user
else
  skip "systemd-sysusers (systemd not installed)"
fi

# --- D-Bus policy: a bus that includes it starts, and keeps the name from anyone else ---
policy="$root/usr/share/dbus-1/system.d/com.Tavik.Connectivity.Manager.conf"
check "policy is well-formed XML" xmllint --noout "$policy"
cat >"$scratch/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$scratch/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow send_type="signal"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
  <include>$policy</include>
</busconfig>
CONF
dbus-daemon --config-file="$scratch/bus.conf" --nofork --nopidfile >"$scratch/daemon.log" 2>&1 &
daemon_pid=$!
for _ in $(seq 100); do
  [[ -S "$scratch/bus" ]] && break
  kill -0 "$daemon_pid" 2>/dev/null || break
  sleep 0.05
done
bus_up() { [[ -S "$scratch/bus" ]] || { cat "$scratch/daemon.log"; return 1; }; }
check "dbus-daemon accepts the policy" bus_up
request() {
  dbus-send --bus="unix:path=$scratch/bus" --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.RequestName "string:$1" uint32:0 2>&1
}
name_refused() { local out; out=$(request com.Tavik.Connectivity.Manager) || true; echo "$out"; [[ "$out" == *AccessDenied* ]]; }
other_name_owned() { local out; out=$(request com.Tavik.Test.Other) || true; echo "$out"; [[ "$out" == *"uint32 1"* ]]; }
check "the policy refuses the service's name to another user" name_refused
check "other names stay free to own" other_name_owned

# --- polkit rule: parses, and says yes to exactly the shell's power actions ---
rules="$root/usr/share/polkit-1/rules.d/50-tavik-shell.rules"
if command -v node >/dev/null; then
  cp "$rules" "$scratch/rules.js"
  check "polkit rule parses" node --check "$scratch/rules.js"
  cat >"$scratch/rule-check.js" <<'JS'
const fs = require('fs');
let rule = null;
const polkit = { Result: { YES: 'yes', NO: 'no', NOT_HANDLED: null }, addRule(f) { rule = f; } };
new Function('polkit', fs.readFileSync(process.argv[2], 'utf8'))(polkit);
const cases = [
  ['org.freedesktop.login1.reboot', 'tavik-shell', 'yes'],
  ['org.freedesktop.login1.reboot-multiple-sessions', 'tavik-shell', 'yes'],
  ['org.freedesktop.login1.power-off', 'tavik-shell', 'yes'],
  ['org.freedesktop.login1.power-off-multiple-sessions', 'tavik-shell', 'yes'],
  ['org.freedesktop.login1.reboot-ignore-inhibit', 'tavik-shell', null],
  ['org.freedesktop.login1.power-off-ignore-inhibit', 'tavik-shell', null],
  ['org.freedesktop.NetworkManager.network-control', 'tavik-shell', 'yes'],
  ['org.freedesktop.NetworkManager.settings.modify.system', 'tavik-shell', 'yes'],
  ['org.freedesktop.NetworkManager.wifi.scan', 'tavik-shell', 'yes'],
  ['org.freedesktop.login1.halt', 'tavik-shell', null],
  ['org.freedesktop.login1.set-wall-message', 'tavik-shell', null],
  ['org.freedesktop.NetworkManager.settings.modify.hostname', 'tavik-shell', null],
  ['org.freedesktop.NetworkManager.network-control', 'guest', null],
  ['org.freedesktop.login1.reboot', 'guest', null],
  ['org.freedesktop.login1.power-off', 'root', null],
];
let bad = 0;
for (const [id, user, want] of cases) {
  const got = rule({ id }, { user });
  if (got !== want) { console.log(`${user} ${id}: got ${got}, want ${want}`); bad++; }
}
process.exit(bad ? 1 : 0);
JS
  check "polkit rule allows only the shell's power and Wi-Fi actions" node "$scratch/rule-check.js" "$rules"
else
  skip "polkit rule (node not installed)"
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
