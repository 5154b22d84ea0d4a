#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs inside tavik-shell.service's sandbox (unit-proof.py starts it in a copy of the unit,
so with the unit's user, filters, namespaces and device policy) and prints one line per check:
"probe ok ..." or "probe FAIL ...". It always exits 0; the proof reads the lines from the
journal.
"""

import ctypes
import errno
import mmap
import os
import socket

PROBE_NODE = '/dev/tavik-proof-vcs1'


def report(ok, what, detail=''):
    print(f"probe {'ok' if ok else 'FAIL'} {what}" + (f': {detail}' if detail and not ok else ''),
          flush=True)


def fails_with(action, *codes):
    """Whether ACTION raises an OSError with one of CODES, and what happened."""
    try:
        action()
    except OSError as e:
        return e.errno in codes, errno.errorcode.get(e.errno, str(e.errno))
    return False, 'succeeded'


def status():
    fields = {}
    with open('/proc/self/status', encoding='ascii') as f:
        for line in f:
            key, _, value = line.partition(':')
            fields[key] = value.strip()
    return fields


def open_device(path):
    os.close(os.open(path, os.O_RDWR | os.O_NOCTTY))


def main():
    s = status()
    report(os.geteuid() != 0 and os.getegid() != 0, 'runs as an unprivileged user',
           f'uid {os.geteuid()} gid {os.getegid()}')
    report(int(s['CapEff'], 16) == 0 and int(s['CapBnd'], 16) == 0,
           'no capabilities, none in the bounding set', f"CapEff {s['CapEff']} CapBnd {s['CapBnd']}")
    report(s.get('NoNewPrivs') == '1', 'no new privileges', s.get('NoNewPrivs', '?'))
    report(s.get('Seccomp') == '2', 'a system-call filter is in force', s.get('Seccomp', '?'))

    ok, what = fails_with(lambda: socket.socket(socket.AF_INET, socket.SOCK_STREAM).close(),
                          errno.EAFNOSUPPORT)
    report(ok, 'no IP sockets', what)
    try:
        socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, 15).close()  # NETLINK_KOBJECT_UEVENT
        report(True, 'netlink sockets for udev events')
    except OSError as e:
        report(False, 'netlink sockets for udev events', str(e))
    try:
        socket.socket(socket.AF_UNIX, socket.SOCK_STREAM).close()
        report(True, 'local sockets for the bus')
    except OSError as e:
        report(False, 'local sockets for the bus', str(e))

    ok, what = fails_with(lambda: os.sched_setscheduler(0, os.SCHED_OTHER, os.sched_param(0)),
                          errno.EPERM)
    report(ok, 'a filtered call (sched_setscheduler) fails with EPERM instead of killing', what)
    libc = ctypes.CDLL(None, use_errno=True)
    refused = libc.sethostname(b'probe', 5) != 0 and ctypes.get_errno() == errno.EPERM
    report(refused, 'the hostname cannot be changed')

    # DevicePolicy=closed with the display, input and tty1 nodes allowed. unit-proof.py made
    # PROBE_NODE, tty1's screen memory (vcs1), open to everyone by its mode: only the device
    # policy can refuse it.
    ok, what = fails_with(lambda: os.close(os.open(PROBE_NODE, os.O_RDONLY)), errno.EPERM)
    report(ok, f'a device node outside the allowed list is refused ({PROBE_NODE}, char 7:1)', what)
    try:
        open_device('/dev/null')
        report(True, 'the standard pseudo devices stay open (/dev/null)')
    except OSError as e:
        report(False, 'the standard pseudo devices stay open (/dev/null)', str(e))
    try:
        os.close(os.open('/dev/kmsg', os.O_RDONLY))
        report(False, 'the kernel log is closed', 'opened /dev/kmsg')
    except OSError:
        report(True, 'the kernel log is closed')

    home = os.environ.get('HOME', '')
    try:
        path = os.path.join(home, '.probe')
        with open(path, 'w', encoding='ascii') as f:
            f.write('x')
        mode = os.stat(path).st_mode & 0o777
        os.remove(path)
        report(mode == 0o600, 'the state folder is writable, new files private to the user',
               f'mode {mode:o}')
    except OSError as e:
        report(False, 'the state folder is writable', str(e))
    ok, what = fails_with(lambda: os.close(os.open('/usr/.probe', os.O_WRONLY | os.O_CREAT, 0o600)),
                          errno.EROFS, errno.EACCES)
    report(ok, 'the system is read-only', what)
    report(not os.path.exists('/proc/1/status'), "other users' processes are hidden (/proc/1)")
    report(not os.path.exists('/proc/cpuinfo'), 'only process entries in /proc (no /proc/cpuinfo)')

    # MemoryDenyWriteExecute= is off on purpose (Mesa's llvmpipe, Qt's JIT): say so.
    try:
        m = mmap.mmap(-1, mmap.PAGESIZE, prot=mmap.PROT_READ | mmap.PROT_WRITE | mmap.PROT_EXEC)
        m.close()
        report(True, 'writable executable memory is allowed (for llvmpipe and the QML JIT)')
    except OSError as e:
        report(False, 'writable executable memory is allowed (for llvmpipe and the QML JIT)', str(e))
    print('probe end', flush=True)
    return 0


if __name__ == '__main__':
    main()
