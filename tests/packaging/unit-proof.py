#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Proves that tavik-shell.service starts in its own sandbox where systemd is PID 1: inside the
container that tests/packaging/boot-unit.sh boots, or on a Debian 12 device with the package
installed. Run as root:

    unit-proof.py OUT_DIR [--frame xwd:FILE | --frame fb:/dev/fb0] [--variants]

First it runs unit-probe.py (beside this script) in a copy of the installed unit that keeps
every setting but the start, restart, notify and terminal ones (a second process on tty1 would
hang up the shell's), so the probe meets the unit's user, filters, namespaces and device
policy; the copy lives under /run and is removed afterwards. Then it restarts the unit itself
and checks that it becomes active (Type=notify: after the shell's first frame), the shell's
credentials, that the screen shows the home screen (from an Xvfb -fbdir file or a linuxfb
framebuffer), that the watchdog keeps it alive past WatchdogSec=, and that the journal shows no
refused call. --variants also starts it with the software renderer, and notes (without judging)
how it fares with MemoryDenyWriteExecute=yes and with PrivateUsers=yes, which the unit leaves
off.

Writes report.txt, the journals and the frames (PNG) to OUT_DIR; exits 1 if a check failed.
"""

import argparse
import os
import shutil
import stat
import struct
import subprocess
import sys
import time
import zlib

UNIT = 'tavik-shell.service'
PROBE_UNIT = 'tavik-shell-probe.service'
DROPIN_DIR = f'/run/systemd/system/{UNIT}.d'
# Settings of the unit the probe's copy leaves out: how the shell is started, restarted and
# watched, its terminal, and the runtime folder the running shell still uses.
NOT_COPIED = ('Type=', 'ExecStart=', 'ExecStartPre=', 'ExecStartPost=', 'ExecStop=', 'ExecReload=',
              'NotifyAccess=', 'WatchdogSec=', 'Restart=', 'RestartSec=', 'TTYPath=',
              'StandardInput=', 'TTYReset=', 'TTYVHangup=', 'TTYVTDisallocate=',
              'RuntimeDirectory=', 'RuntimeDirectoryMode=')
PROBE_NODE = '/dev/tavik-proof-vcs1'  # as in unit-probe.py
HERE = os.path.dirname(os.path.abspath(__file__))

# Lines that mean the sandbox refused something the shell tried.
REFUSALS = ('Operation not permitted', 'Permission denied', 'Thread creation error',
            'Bad system call', 'SIGSYS', 'core-dump', 'Failed to open', 'AccessDenied')

lines = []
failures = 0


def check(what, ok, detail=''):
    global failures
    line = ('ok   ' if ok else 'FAIL ') + what + ('' if ok or not detail else f'\n     {detail}')
    print(line, flush=True)
    lines.append(line)
    if not ok:
        failures += 1


def note(what):
    line = 'note ' + what
    print(line, flush=True)
    lines.append(line)


def run(*args, check_rc=False):
    return subprocess.run(args, capture_output=True, text=True, check=check_rc)


def show(*props):
    out = run('systemctl', 'show', UNIT, '-p', ','.join(props)).stdout
    return dict(line.split('=', 1) for line in out.splitlines() if '=' in line)


def set_dropin(name, text):
    os.makedirs(DROPIN_DIR, exist_ok=True)
    path = os.path.join(DROPIN_DIR, name)
    if text is None:
        if os.path.exists(path):
            os.remove(path)
    else:
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    run('systemctl', 'daemon-reload', check_rc=True)


def start(timeout=120):
    """Restarts the unit; returns its properties once active, failed, or after TIMEOUT."""
    since = time.monotonic()
    run('systemctl', 'reset-failed', UNIT)
    run('systemctl', '--no-block', 'restart', UNIT)
    props = {}
    while time.monotonic() - since < timeout:
        props = show('ActiveState', 'SubState', 'Result', 'MainPID', 'NRestarts',
                     'ExecMainStartTimestampMonotonic', 'ActiveEnterTimestampMonotonic',
                     'InvocationID')
        if props.get('ActiveState') in ('active', 'failed'):
            break
        time.sleep(0.2)
    return props


def journal(invocation):
    return run('journalctl', '--no-pager', '-o', 'cat', f'_SYSTEMD_INVOCATION_ID={invocation}').stdout


def png(width, height, bgrx):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        line = bgrx[y * width * 4:(y + 1) * width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows += rgb

    def chunk(tag, body):
        return struct.pack('>I', len(body)) + tag + body + struct.pack('>I', zlib.crc32(tag + body))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(rows), 6)) + chunk(b'IEND', b''))


def read_frame(source):
    """(width, height, BGRX bytes) of the screen, from 'xwd:FILE' (an Xvfb -fbdir screen, 32
    bits little endian) or 'fb:DEVICE' (a 32-bit linuxfb framebuffer)."""
    kind, _, path = source.partition(':')
    if kind == 'xwd':
        with open(path, 'rb') as f:
            data = f.read()
        header = struct.unpack('>25I', data[:100])
        size, width, height, bpp, stride, ncolors = (header[0], header[4], header[5], header[11],
                                                     header[12], header[19])
        if bpp != 32:
            raise ValueError(f'{bpp} bits per pixel')
        start = size + ncolors * 12
        pixels = b''.join(data[start + y * stride:start + y * stride + width * 4] for y in range(height))
        return width, height, pixels
    if kind == 'fb':
        name = os.path.basename(path)
        with open(f'/sys/class/graphics/{name}/virtual_size', encoding='ascii') as f:
            width, height = map(int, f.read().strip().split(','))
        with open(f'/sys/class/graphics/{name}/bits_per_pixel', encoding='ascii') as f:
            if int(f.read()) != 32:
                raise ValueError('not a 32-bit framebuffer')
        with open(f'/sys/class/graphics/{name}/stride', encoding='ascii') as f:
            stride = int(f.read())
        with open(path, 'rb') as f:
            data = f.read(stride * height)
        return width, height, b''.join(data[y * stride:y * stride + width * 4] for y in range(height))
    raise ValueError(f'unknown frame source {source}')


def home_drawn(width, height, bgrx):
    """The home screen: its dark grey background (not the black of an empty screen) and the
    clock's light digits in the top left."""
    def pixel(x, y):
        i = (y * width + x) * 4
        return bgrx[i + 2], bgrx[i + 1], bgrx[i]
    if width < 400 or height < 200:
        return False
    background = pixel(width - 5, height - 5)
    light = sum(1 for x in range(60, 380, 2) for y in range(40, 150, 2) if min(pixel(x, y)) > 200)
    return background != (0, 0, 0) and light > 100


def probe_unit(fragment, probe):
    """The installed unit's text with the probe as its one-shot command."""
    with open(fragment, encoding='utf-8') as f:
        text = f.read()
    kept, section = [], ''
    for line in text.splitlines():
        if line.startswith('['):
            section = line
            if section == '[Install]':
                break
        elif section == '[Service]' and line.startswith(NOT_COPIED):
            continue
        kept.append(line)
        if line == '[Service]':
            kept += ['Type=oneshot', f'ExecStart=/usr/bin/python3 {probe}',
                     'StandardInput=null', 'StandardOutput=journal']
    return '\n'.join(kept) + '\n'


def run_probe(out, probe):
    fragment = show('FragmentPath').get('FragmentPath', '')
    path = f'/run/systemd/system/{PROBE_UNIT}'
    with open(path, 'w', encoding='utf-8') as f:
        f.write(probe_unit(fragment, probe))
    try:
        run('systemctl', 'daemon-reload', check_rc=True)
        since = f'@{int(time.time()) - 1}'
        started = run('systemctl', 'start', PROBE_UNIT)
        # The journal takes the probe's output from a stream, possibly after the unit ended.
        deadline = time.monotonic() + 15
        while True:
            text = run('journalctl', '--no-pager', '-o', 'cat', '-u', PROBE_UNIT, '--since', since).stdout
            if 'probe end' in text or time.monotonic() > deadline:
                break
            time.sleep(0.2)
    finally:
        os.remove(path)
        run('systemctl', 'daemon-reload')
    with open(os.path.join(out, 'journal-probe.txt'), 'w', encoding='utf-8') as f:
        f.write(text)
    probes = [line for line in text.splitlines() if line.startswith('probe ') and line != 'probe end']
    check(f'the probe ran in a copy of the unit ({len(probes)} checks)',
          started.returncode == 0 and len(probes) >= 10, started.stderr + text[-2000:])
    for line in probes:
        check(line[len('probe ok '):] if line.startswith('probe ok ') else line,
              line.startswith('probe ok '))


def prove(label, out, frame, watchdog):
    """Starts the unit once and checks it; returns whether it became active."""
    props = start()
    active = props.get('ActiveState') == 'active'
    ready = (int(props.get('ActiveEnterTimestampMonotonic', 0) or 0)
             - int(props.get('ExecMainStartTimestampMonotonic', 0) or 0)) / 1e6
    check(f'[{label}] the unit is active: READY=1 {ready:.1f} s after the start',
          active, f'{props}')
    text = journal(props.get('InvocationID', ''))
    with open(os.path.join(out, f'journal-{label}.txt'), 'w', encoding='utf-8') as f:
        f.write(text)
    if not active:
        print(text[-3000:])
        return False

    pid = props['MainPID']
    try:
        comm = open(f'/proc/{pid}/comm', encoding='ascii').read().strip()
        status = open(f'/proc/{pid}/status', encoding='ascii').read()
    except OSError as e:
        comm, status = '?', str(e)
    check(f'[{label}] its main process is the shell', comm == 'tavik-shell', comm)
    wanted = ('NoNewPrivs:\t1', 'Seccomp:\t2', 'CapEff:\t0000000000000000', 'CapBnd:\t0000000000000000')
    check(f'[{label}] the shell has no capabilities, no new privileges and a seccomp filter',
          all(w in status for w in wanted),
          ' '.join(line for line in status.splitlines() if line.startswith(('NoNewPrivs', 'Seccomp:', 'Cap'))))

    if frame:
        shot = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                shot = read_frame(frame)
            except (OSError, ValueError) as e:
                shot = e
            if not isinstance(shot, Exception) and home_drawn(*shot):
                break
            time.sleep(0.5)
        drawn = not isinstance(shot, Exception) and shot is not None and home_drawn(*shot)
        if shot is not None and not isinstance(shot, Exception):
            with open(os.path.join(out, f'frame-{label}.png'), 'wb') as f:
                f.write(png(*shot))
        check(f'[{label}] the screen shows the home screen (frame-{label}.png)', drawn, repr(shot)[:200])

    if watchdog:
        # WatchdogSec=20: a shell that stopped feeding it would be killed and restarted by now.
        time.sleep(25)
        later = show('ActiveState', 'MainPID', 'NRestarts')
        check(f'[{label}] still running after 25 s, so feeding the 20 s watchdog',
              later.get('ActiveState') == 'active' and later.get('MainPID') == pid
              and later.get('NRestarts') == props.get('NRestarts'), f'{later}')

    text = journal(props['InvocationID'])
    with open(os.path.join(out, f'journal-{label}.txt'), 'w', encoding='utf-8') as f:
        f.write(text)
    refused = [line for line in text.splitlines() if any(r in line for r in REFUSALS)]
    check(f'[{label}] the journal shows no refused call', not refused, '\n     '.join(refused[:10]))
    return True


def note_variant(out, label, settings):
    """Starts the unit with SETTINGS added and notes how it fares within 40 s."""
    set_dropin('92-proof-variant.conf', '[Service]\n' + ''.join(f'{x}\n' for x in settings))
    props = start(timeout=40)
    later = show('ActiveState', 'NRestarts', 'ExecMainCode', 'ExecMainStatus')
    name = f'journal-variant-{"-".join(settings).replace("=", "-")}.txt'
    with open(os.path.join(out, name), 'w', encoding='utf-8') as f:
        f.write(run('journalctl', '--no-pager', '-o', 'cat', '-u', UNIT, '-n', '100').stdout)
    set_dropin('92-proof-variant.conf', None)
    what = f'with {" ".join(settings)} ({label})'
    if props.get('ActiveState') == 'active':
        note(f'{what} the shell starts')
        return
    # ExecMainCode 2 is "killed", and ExecMainStatus then the signal.
    how = (f"killed by signal {later.get('ExecMainStatus')}" if later.get('ExecMainCode') == '2'
           else f"exit status {later.get('ExecMainStatus')}")
    note(f'{what} the shell never becomes ready within 40 s: {later.get("NRestarts")} restarts, '
         f'the last {how} ({name})')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('out')
    parser.add_argument('--frame', help='xwd:FILE or fb:/dev/fbN')
    parser.add_argument('--variants', action='store_true')
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if os.geteuid() != 0 or not os.path.isdir('/run/systemd/system'):
        print('unit-proof.py: run it as root where systemd is PID 1', file=sys.stderr)
        return 2

    probe = '/run/tavik-proof/unit-probe.py'
    os.makedirs(os.path.dirname(probe), exist_ok=True)
    shutil.copy(os.path.join(HERE, 'unit-probe.py'), probe)
    os.chmod(probe, 0o755)
    # A device node the probe may open by its mode but not by the unit's device policy.
    if not os.path.exists(PROBE_NODE):
        os.mknod(PROBE_NODE, stat.S_IFCHR | 0o666, os.makedev(7, 1))
        os.chmod(PROBE_NODE, 0o666)
    try:
        run_probe(args.out, probe)
        prove('unit', args.out, args.frame, watchdog=True)
        if args.variants:
            set_dropin('91-proof-software.conf', '[Service]\nEnvironment=QT_QUICK_BACKEND=software\n')
            prove('software', args.out, args.frame, watchdog=False)
            set_dropin('91-proof-software.conf', None)
            # Not checks: what the settings the unit leaves off would do.
            note_variant(args.out, 'as installed', ['MemoryDenyWriteExecute=yes'])
            note_variant(args.out, 'as installed', ['PrivateUsers=yes'])
            note_variant(args.out, 'software renderer',
                         ['MemoryDenyWriteExecute=yes', 'Environment=QT_QUICK_BACKEND=software'])
    finally:
        for name in ('91-proof-software.conf', '92-proof-variant.conf'):
            set_dropin(name, None)
        os.remove(PROBE_NODE)
        run('systemctl', 'restart', UNIT)
    with open(os.path.join(args.out, 'report.txt'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    print(f'{failures} check(s) failed' if failures else 'unit proof passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
