#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""One start of the shell binary as the unit runs it, against the demo's services on a private
system bus (offscreen, software rendering): checks that it prints "print init started", that
it tells the service manager READY=1 on a notify socket of its own (sent once the first frame
is swapped) after Qt's render loop reported that frame, and that it is still running then.

The services run natively; the shell may be run through an emulator, given before it (the
cross build passes qemu-aarch64-static). Times are printed, not judged: under emulation they
say nothing about a board's speed.

Usage: check-start.py SOURCE_DIR [EMULATOR ARGS...] SHELL_BINARY   (exit 77: tools missing)
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

PYTHON = '/usr/bin/python3'  # Debian's interpreter sees python3-dbusmock
BUS_CONF = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={dir}/bus</listen>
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
  </policy>
</busconfig>
'''
INIT = r'^print init started$'
FRAME = r'[Ff]rame rendered'  # Qt's render loops say so in qt.scenegraph.time.renderloop
# Emulated, a start takes seconds instead of a tenth of one.
START_TIMEOUT = 120

failures = []


def check(what, ok, detail=''):
    print(('ok   ' if ok else 'FAIL ') + what + ('' if ok or not detail else f'\n     {detail}'), flush=True)
    if not ok:
        failures.append(what)


def wait_for(predicate, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class Lines:
    """Collects a pipe's lines on a thread, each with the time it came."""

    def __init__(self, pipe):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(pipe,), daemon=True)
        self._thread.start()

    def _read(self, pipe):
        for raw in iter(pipe.readline, b''):
            with self._lock:
                self.lines.append((time.monotonic(), raw.decode('utf-8', 'replace').rstrip('\n')))

    def first(self, pattern):
        with self._lock:
            return next(((t, line) for t, line in self.lines if re.search(pattern, line)), None)

    def text(self):
        with self._lock:
            return '\n'.join(line for _, line in self.lines)


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, command = sys.argv[1], sys.argv[2:]
    for tool in ('dbus-daemon', 'dbus-send'):
        if not shutil.which(tool):
            print(f'skip: {tool} missing')
            return 77
    if subprocess.run([PYTHON, '-c', 'import dbusmock, dbus'], capture_output=True).returncode:
        print('skip: python3-dbusmock missing')
        return 77

    work = tempfile.mkdtemp(prefix='tavik-start.')
    started = []

    def spawn(name, args, env, **kwargs):
        log = open(os.path.join(work, name + '.log'), 'wb')
        proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=kwargs.pop('stdout', log),
                                stderr=kwargs.pop('stderr', subprocess.STDOUT), start_new_session=True, **kwargs)
        started.append(proc)
        return proc

    def log_tail(name):
        try:
            with open(os.path.join(work, name + '.log'), encoding='utf-8', errors='replace') as f:
                return ' | '.join(f.read().splitlines()[-10:])
        except OSError:
            return ''

    try:
        with open(os.path.join(work, 'bus.conf'), 'w', encoding='utf-8') as f:
            f.write(BUS_CONF.format(dir=work))
        env = dict(os.environ)
        env['DBUS_SYSTEM_BUS_ADDRESS'] = f'unix:path={work}/bus'
        env['PYTHONUNBUFFERED'] = '1'
        spawn('dbus-daemon', ['dbus-daemon', f'--config-file={work}/bus.conf', '--nofork', '--nopidfile'], env)
        if not wait_for(lambda: os.path.exists(f'{work}/bus'), 10):
            check('the private bus starts', False, log_tail('dbus-daemon'))
            return 1

        def owned(name):
            out = subprocess.run(['dbus-send', '--system', '--print-reply', '--dest=org.freedesktop.DBus',
                                  '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', f'string:{name}'],
                                 env=env, capture_output=True, text=True)
            return 'boolean true' in out.stdout

        services = [
            ('networkmanager', 'org.freedesktop.NetworkManager', ['--template', 'networkmanager']),
            ('logind', 'org.freedesktop.login1', ['--template', 'logind']),
            ('connectivity', 'com.Tavik.Connectivity.Manager',
             ['--template', os.path.join(source, 'sim', 'tavik_connectivity.py'),
              '-p', '{"scale_paired": true, "biosensor_paired": true}']),
        ]
        for name, _, args in services:
            spawn(name, [PYTHON, '-m', 'dbusmock', '--system'] + args, env)
        for name, bus_name, _ in services:
            if not wait_for(lambda: owned(bus_name), 20, 0.1):
                check(f'{name} service starts', False, log_tail(name))
                return 1
        wifi = subprocess.run([PYTHON, os.path.join(source, 'demo', 'wifi-environment.py')], env=env,
                              capture_output=True, text=True)
        if wifi.returncode:
            check('the Wi-Fi neighbourhood is set up', False, wifi.stderr.strip())
            return 1

        notify_path = os.path.join(work, 'notify')
        notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        notify.bind(notify_path)
        notify.settimeout(0.2)

        shell_env = dict(env)
        for key in ('WATCHDOG_USEC', 'WATCHDOG_PID', 'DISPLAY', 'WAYLAND_DISPLAY', 'PYTHONUNBUFFERED'):
            shell_env.pop(key, None)
        os.makedirs(os.path.join(work, 'runtime'), mode=0o700)
        shell_env.update({
            'NOTIFY_SOCKET': notify_path,
            'QT_QPA_PLATFORM': 'offscreen',
            'QT_QUICK_BACKEND': 'software',
            # Qt's own line for each frame its render loop draws, on stderr.
            'QT_LOGGING_RULES': 'qt.scenegraph.time.renderloop.debug=true',
            'XDG_DATA_HOME': os.path.join(work, 'data'),
            'XDG_RUNTIME_DIR': os.path.join(work, 'runtime'),
            'DBUS_SESSION_BUS_ADDRESS': f'unix:path={work}/no-session-bus',
            'LC_ALL': 'C.UTF-8',
            'TZ': 'Europe/Berlin',
        })
        t0 = time.monotonic()
        shell = spawn('shell', command, shell_env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = Lines(shell.stdout), Lines(shell.stderr)

        ready = []

        def got_ready():
            try:
                message = notify.recv(4096)
            except socket.timeout:
                return False
            if b'READY=1' in message.split(b'\n'):
                ready.append(time.monotonic())
            return bool(ready) or shell.poll() is not None

        wait_for(lambda: got_ready() or shell.poll() is not None, START_TIMEOUT, 0)
        alive = shell.poll() is None
        # The readers may lag behind the notify socket by a moment.
        wait_for(lambda: out.first(INIT) and err.first(FRAME), 10 if ready else 0)
        init, frame = out.first(INIT), err.first(FRAME)
        check('prints "print init started"', init is not None, out.text()[-2000:])
        check('Qt renders a frame', frame is not None, err.text()[-2000:])
        check('READY=1 reaches the notify socket (after the first frame)', bool(ready),
              'the shell ' + ('is still starting' if alive else f'ended with status {shell.returncode}'))
        check('the shell is still running', alive, err.text()[-2000:])
        if init and ready:
            print(f'     "print init started" after {init[0] - t0:.2f} s, READY=1 after {ready[0] - t0:.2f} s')
        errors = [line for _, line in err.lines if re.search(r'qrc:/.*(Error|error|is not a type|not installed)', line)]
        check('no QML errors', not errors, ' | '.join(errors[:5]))
    finally:
        for proc in reversed(started):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        shutil.rmtree(work, ignore_errors=True)

    if failures:
        print(f'{len(failures)} check(s) failed')
        return 1
    print('start checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
