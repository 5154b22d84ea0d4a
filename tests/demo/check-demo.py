#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs scripts/run-demo as a newcomer would, without a display, on a terminal of its own:
waits for its lines, checks the services and the VNC server (127.0.0.1 only, showing the
shell), asks for a weighing with the documented command, presses Ctrl-C and checks that
nothing it started is left.

Usage: check-demo.py SOURCE_DIR SHELL_BINARY     (exit 77: skipped, tools missing)
"""

import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'demo'))
import importlib  # noqa: E402

vnc = importlib.import_module('vnc-snapshot')

failures = []


def check(what, ok, detail=''):
    print(('ok   ' if ok else 'FAIL ') + what + ('' if ok or not detail else f'\n     {detail}'), flush=True)
    if not ok:
        failures.append(what)


def read_until(fd, pattern, timeout, seen):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if re.search(pattern, seen[0]):
            return True
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                return bool(re.search(pattern, seen[0]))
            if not chunk:
                break
            seen[0] += chunk.decode('utf-8', 'replace')
    return bool(re.search(pattern, seen[0]))


def listeners(port):
    """Local addresses listening on this TCP port, from /proc/net/tcp and tcp6."""
    found = []
    for table in ('/proc/net/tcp', '/proc/net/tcp6'):
        with open(table, encoding='ascii') as f:
            for line in f.readlines()[1:]:
                local, state = line.split()[1], line.split()[3]
                address, hexport = local.split(':')
                if state == '0A' and int(hexport, 16) == port:
                    found.append(address)
    return found


def processes_with(marker):
    pids = []
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/environ', 'rb') as f:
                if marker.encode() in f.read():
                    pids.append(int(pid))
        except OSError:
            pass
    return pids


def main():
    source, shell = sys.argv[1], sys.argv[2]
    for tool in ('Xvfb', 'x11vnc', 'dbus-daemon', 'gdbus'):
        if not shutil.which(tool):
            print(f'skip: {tool} is not installed')
            return 77

    scratch = tempfile.mkdtemp(prefix='tavik-demo-check.')
    marker = f'TMPDIR={scratch}'
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'XDG_RUNTIME_DIR', 'DBUS_SESSION_BUS_ADDRESS')}
    env['TMPDIR'] = scratch

    pid, fd = pty.fork()
    if pid == 0:
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        os.execvpe(os.path.join(source, 'scripts', 'run-demo'),
                   [os.path.join(source, 'scripts', 'run-demo'), shell], env)

    seen = ['']
    try:
        started = read_until(fd, r'press Ctrl-C to stop', 90, seen)
        check('the demo starts and says how to stop it', started, seen[0][-2000:])
        if not started:
            return 1
        text = seen[0]
        port_match = re.search(r'served over VNC at 127\.0\.0\.1:(\d+)', text)
        check('the VNC address is printed', bool(port_match), text)
        check('the Wi-Fi neighbourhood is set up', 'sees 8 networks' in text)
        bus = re.search(r'DBUS_SYSTEM_BUS_ADDRESS=(\S+)', text).group(1)

        for name in ('org.freedesktop.NetworkManager', 'org.freedesktop.login1',
                     'com.Tavik.Connectivity.Manager'):
            reply = subprocess.run(['dbus-send', f'--bus={bus}', '--print-reply',
                                    '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
                                    'org.freedesktop.DBus.NameHasOwner', f'string:{name}'],
                                   capture_output=True, text=True, timeout=10)
            check(f'{name} is on the private bus', 'boolean true' in reply.stdout, reply.stderr)

        if port_match:
            port = int(port_match.group(1))
            addresses = listeners(port)
            check('VNC listens on 127.0.0.1 only', addresses == ['0100007F'], f'listeners: {addresses}')
            # The shell draws a dark background; an empty X screen is black.
            drawn = False
            deadline = time.monotonic() + 30
            while not drawn and time.monotonic() < deadline:
                width, height, frame = vnc.snapshot(port)
                drawn = (width, height) == (1280, 800) and frame[0:3] != b'\x00\x00\x00'
                if not drawn:
                    time.sleep(0.5)
            check('the shell is on the VNC screen at 1280 x 800', drawn)
            if drawn:
                with open(os.path.join(scratch, 'demo.png'), 'wb') as f:
                    f.write(vnc.png(width, height, frame))

        command = re.search(r'^\s*(DBUS_SYSTEM_BUS_ADDRESS=\S+ gdbus call .*StartWeighing.*)$', text, re.M)
        check('a one-line weighing command is printed', bool(command))
        if command:
            run = subprocess.run(command.group(1), shell=True, capture_output=True, text=True, timeout=10)
            check('the printed weighing command works', run.returncode == 0, run.stderr)

        os.write(fd, b'\x03')  # Ctrl-C
        stopped = read_until(fd, r'demo: stopped', 30, seen)
        check('Ctrl-C stops the demo', stopped, seen[0][-1000:])
        _, status = os.waitpid(pid, 0)
        pid = 0
        leftovers = []
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            leftovers = processes_with(marker)
            if not leftovers:
                break
            time.sleep(0.2)
        check('nothing the demo started is left running', not leftovers, f'pids: {leftovers}')
        if port_match:
            check('the VNC port is closed again', not listeners(port))
        check('the demo removes its temporary files',
              not [p for p in os.listdir(scratch) if p.startswith('tavik-demo.')])
    finally:
        if pid:
            os.kill(pid, signal.SIGTERM)
            os.waitpid(pid, 0)
        os.close(fd)
        keep = os.environ.get('TAVIK_DEMO_CHECK_KEEP')
        if keep and os.path.exists(os.path.join(scratch, 'demo.png')):
            shutil.copy(os.path.join(scratch, 'demo.png'), keep)
        shutil.rmtree(scratch, ignore_errors=True)

    if failures:
        print(f'{len(failures)} check(s) failed')
        return 1
    print('demo checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
