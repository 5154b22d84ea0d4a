#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The smallest VNC viewer that keeps Qt's vnc platform sending: it connects to 127.0.0.1:PORT
(retrying until the server listens), asks for raw pixels and reads every framebuffer update,
asking for the next one as soon as one has arrived, as a display that takes every frame would.
Nothing is shown or kept. At SIGTERM or when the server goes, it prints "updates N", "rects N"
and "bytes N" and exits.

bench/run starts it beside a launcher on `-platform vnc`, inside the run's own network
namespace, so that the pixels of each frame leave the process the way they leave it for the
framebuffer on the device.

  vnc-reader.py PORT [--timeout S]   (S: how long to wait for the server, default 30)
"""

import argparse
import signal
import socket
import struct
import sys
import time

counts = {'updates': 0, 'rects': 0, 'bytes': 0}


def report(*_):
    for key, value in counts.items():
        print('%s %d' % (key, value))
    sys.stdout.flush()
    sys.exit(0)


def read_exact(sock, n, buf=None):
    """n bytes from sock; into (and returning) a reusable buffer when given."""
    view = memoryview(buf)[:n] if buf is not None else memoryview(bytearray(n))
    got = 0
    while got < n:
        r = sock.recv_into(view[got:], n - got)
        if r == 0:
            raise ConnectionError('server closed')
        got += r
    return view


def connect(port, timeout):
    deadline = time.monotonic() + timeout
    while True:
        try:
            return socket.create_connection(('127.0.0.1', port), timeout=5)
        except OSError:
            if time.monotonic() > deadline:
                sys.exit('no VNC server on port %d' % port)
            time.sleep(0.01)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('port', type=int)
    ap.add_argument('--timeout', type=float, default=30)
    opt = ap.parse_args()
    signal.signal(signal.SIGTERM, report)

    sock = connect(opt.port, opt.timeout)
    sock.settimeout(None)
    read_exact(sock, 12)                      # "RFB 003.003\n"
    sock.sendall(b'RFB 003.003\n')
    (security,) = struct.unpack('>I', read_exact(sock, 4))
    if security != 1:
        sys.exit('VNC server asks for security type %d' % security)
    sock.sendall(b'\x01')                     # ClientInit, shared
    width, height = struct.unpack('>HH', read_exact(sock, 4))
    pixel_format = bytes(read_exact(sock, 16))
    bytes_per_pixel = pixel_format[0] // 8
    (name_length,) = struct.unpack('>I', read_exact(sock, 4))
    read_exact(sock, name_length)
    # Qt's server converts to the client's format and knows none until told: its own.
    sock.sendall(struct.pack('>Bxxx', 0) + pixel_format)  # SetPixelFormat
    sock.sendall(struct.pack('>BxHi', 2, 1, 0))  # SetEncodings: raw only

    def request(incremental):
        sock.sendall(struct.pack('>BBHHHH', 3, incremental, 0, 0, width, height))

    buf = bytearray(width * height * bytes_per_pixel)
    request(0)
    try:
        while True:
            (kind,) = struct.unpack('>B', read_exact(sock, 1))
            if kind == 0:                     # FramebufferUpdate
                _, rects = struct.unpack('>BH', read_exact(sock, 3))
                for _ in range(rects):
                    x, y, w, h, encoding = struct.unpack('>HHHHi', read_exact(sock, 12))
                    if encoding != 0:
                        sys.exit('unexpected encoding %d' % encoding)
                    n = w * h * bytes_per_pixel
                    read_exact(sock, n, buf if n <= len(buf) else None)
                    counts['rects'] += 1
                    counts['bytes'] += n
                counts['updates'] += 1
                request(1)
            elif kind == 2:                   # Bell
                continue
            elif kind in (1, 3):              # colour map entries, cut text: not asked for
                sys.exit('unexpected server message %d' % kind)
            else:
                sys.exit('unknown server message %d' % kind)
    except (ConnectionError, OSError):
        report()


if __name__ == '__main__':
    main()
