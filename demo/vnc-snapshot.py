#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Saves one frame of a VNC server as a PNG, to look at the demo without a viewer.

Usage: vnc-snapshot.py PORT OUT.png   (connects to 127.0.0.1:PORT, no password)
"""

import socket
import struct
import sys
import zlib


def recv_exact(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError('server closed the connection')
        data += chunk
    return bytes(data)


def snapshot(port):
    with socket.create_connection(('127.0.0.1', port), timeout=10) as s:
        version = recv_exact(s, 12)
        if not version.startswith(b'RFB '):
            raise ConnectionError('not a VNC server')
        s.sendall(b'RFB 003.008\n')
        count = recv_exact(s, 1)[0]
        if count == 0:
            raise ConnectionError('server refused the connection')
        if 1 not in recv_exact(s, count):
            raise ConnectionError('server wants a password')
        s.sendall(b'\x01')
        if struct.unpack('>I', recv_exact(s, 4))[0] != 0:
            raise ConnectionError('security handshake failed')
        s.sendall(b'\x01')  # shared session
        width, height = struct.unpack('>HH', recv_exact(s, 4))
        recv_exact(s, 16)
        recv_exact(s, struct.unpack('>I', recv_exact(s, 4))[0])
        # 32 bits per pixel, little endian, true colour: red at bit 16, green 8, blue 0.
        s.sendall(struct.pack('>B3xBBBBHHHBBB3x', 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
        s.sendall(struct.pack('>BxHi', 2, 1, 0))  # raw encoding only
        s.sendall(struct.pack('>BBHHHH', 3, 0, 0, 0, width, height))
        frame = bytearray(width * height * 4)
        while True:
            kind = recv_exact(s, 1)[0]
            if kind != 0:
                # Colour map or bell or cut text: not asked for; give up rather than misparse.
                raise ConnectionError(f'unexpected server message {kind}')
            recv_exact(s, 1)
            (rects,) = struct.unpack('>H', recv_exact(s, 2))
            for _ in range(rects):
                x, y, w, h, enc = struct.unpack('>HHHHi', recv_exact(s, 12))
                if enc != 0:
                    raise ConnectionError(f'unexpected encoding {enc}')
                data = recv_exact(s, w * h * 4)
                for row in range(h):
                    start = ((y + row) * width + x) * 4
                    frame[start:start + w * 4] = data[row * w * 4:(row + 1) * w * 4]
            return width, height, frame


def png(width, height, bgrx):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        line = bgrx[y * width * 4:(y + 1) * width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows += rgb

    def chunk(tag, body):
        return struct.pack('>I', len(body)) + tag + body + struct.pack('>I', zlib.crc32(tag + body))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(rows), 6)) + chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    width, height, frame = snapshot(int(sys.argv[1]))
    with open(sys.argv[2], 'wb') as f:
        f.write(png(width, height, frame))
    print(f'{sys.argv[2]}: {width}x{height}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
