#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs scripts/run-demo as a newcomer would, without a display, on a terminal of its own:
waits for its lines, checks the services and the VNC server (127.0.0.1 only, showing the
shell), opens the printed web address in a headless Chromium and works the shell through the
page (a click opens the settings, typing joins a Wi-Fi network), asks for a weighing with the
documented command, presses Ctrl-C and checks that the page says it lost the shell and that
nothing the demo started is left.

Usage: check-demo.py SOURCE_DIR SHELL_BINARY     (exit 77: skipped, tools missing)
The page's screenshots go to screenshots/ beside the binary.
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

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'demo'))
import importlib.util  # noqa: E402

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


# What noVNC says, until the user acts, when the connection ends without being asked to: the
# server went away mid-session, or was not there when the page tried again.
LOST_MESSAGES = ('Something went wrong, connection is closed', 'Failed to connect to server')


def elapsed(since):
    return f'{time.monotonic() - since:.1f} s'


# Reads the noVNC canvas, which holds the remote screen at its own size (1280 x 800) however
# the page scales it: the share of pixels in a rectangle that are light (the menus and list
# rows), white (the password card), dark, red (the Disconnect button) or blue (a focused field).
CANVAS_STATS = """
const [x, y, w, h] = arguments;
const canvas = document.querySelector('#noVNC_container canvas');
if (!canvas || canvas.width < x + w || canvas.height < y + h) return null;
const data = canvas.getContext('2d').getImageData(x, y, w, h).data;
const count = {light: 0, white: 0, dark: 0, red: 0, blue: 0};
for (let i = 0; i < data.length; i += 4) {
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    if (r > 200 && g > 200 && b > 200) count.light++;
    if (r > 245 && g > 245 && b > 245) count.white++;
    if (r + g + b < 400) count.dark++;
    if (r > 200 && g < 120 && b < 120) count.red++;
    if (b > 170 && r < 120) count.blue++;
}
const n = data.length / 4;
for (const key in count) count[key] /= n;
return Object.assign(count, {width: canvas.width, height: canvas.height});
"""


# The widest run of black pixels along any row of a rectangle of the canvas: a password dot
# is five or six pixels wide, the text cursor two at most.
BLACK_RUN = """
const [x, y, w, h] = arguments;
const canvas = document.querySelector('#noVNC_container canvas');
if (!canvas) return 0;
const data = canvas.getContext('2d').getImageData(x, y, w, h).data;
let widest = 0;
for (let row = 0; row < h; row++) {
    let run = 0;
    for (let col = 0; col < w; col++) {
        const i = (row * w + col) * 4;
        run = data[i] < 60 && data[i + 1] < 60 && data[i + 2] < 60 ? run + 1 : 0;
        widest = Math.max(widest, run);
    }
}
return widest;
"""


class Page:
    """The demo's web page in a headless Chromium, driven as a user would."""

    def __init__(self, url, profile):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which('chromium')
        # Root needs --no-sandbox; the rest keeps Chromium off the network it would otherwise
        # reach for in the background, which a closed machine refuses slowly.
        for arg in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
                    '--no-first-run', '--disable-background-networking',
                    '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage',
                    f'--user-data-dir={profile}', '--window-size=1400,1000'):
            options.add_argument(arg)
        self.driver = webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)
        self.driver.set_page_load_timeout(30)
        self.driver.get(url)

    def status(self):
        """The status line's text, the page's state classes, the status line's classes and
        its top edge (negative while it slides in)."""
        return self.driver.execute_script(
            "const s = document.getElementById('noVNC_status');"
            "return [s.textContent, document.documentElement.className, s.className,"
            "        s.getBoundingClientRect().top];")

    def wait(self, condition, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.2)
        return condition()

    def stats(self, x, y, w, h):
        return self.driver.execute_script(CANVAS_STATS, x, y, w, h)

    def share(self, kind, x, y, w, h):
        stats = self.stats(x, y, w, h)
        return stats[kind] if stats else 0.0

    def black_run(self, x, y, w, h):
        return self.driver.execute_script(BLACK_RUN, x, y, w, h)

    def tap(self, x, y):
        """A click at (x, y) of the remote screen, through the scaled canvas."""
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        box = self.driver.execute_script(
            "const c = document.querySelector('#noVNC_container canvas');"
            "const r = c.getBoundingClientRect();"
            "return [r.left, r.top, r.width / c.width, r.height / c.height];")
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(int(box[0] + x * box[2]), int(box[1] + y * box[3]))
        actions.pointer_action.click()
        actions.perform()

    def type(self, text, enter=False):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(self.driver).send_keys(text + (Keys.ENTER if enter else '')).perform()

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.driver.save_screenshot(path)

    def close(self):
        self.driver.quit()


def wifi_access_point(bus_address):
    """The SSID of the network wlan0 has joined (its connection activated), or '' (the mock
    NetworkManager; a refused key leaves the access point set and the connection activating)."""
    bus = dbus.bus.BusConnection(bus_address)
    nm = 'org.freedesktop.NetworkManager'

    def get(path, interface, name):
        return bus.get_object(nm, path).Get(f'{nm}.{interface}' if interface else nm, name,
                                            dbus_interface='org.freedesktop.DBus.Properties')
    try:
        for device in bus.get_object(nm, '/org/freedesktop/NetworkManager').GetDevices(dbus_interface=nm):
            if get(device, 'Device', 'Interface') != 'wlan0':
                continue
            active = get(device, 'Device', 'ActiveConnection')
            ap = get(device, 'Device.Wireless', 'ActiveAccessPoint')
            if active == '/' or ap == '/' or get(active, 'Connection.Active', 'State') != 2:
                return ''
            return bytes(get(ap, 'AccessPoint', 'Ssid')).decode('utf-8', 'replace')
        return ''
    except dbus.exceptions.DBusException:
        # A disconnect removes the active connection and the device's paths move on between
        # two reads: not joined at this instant; the caller asks again.
        return ''
    finally:
        bus.close()


def check_page(page, shots, bus):
    """The shell through the page: the home screen, a click, typing."""
    started = time.monotonic()
    connected = page.wait(lambda: 'noVNC_connected' in page.status()[1], 60)
    check(f'the page connects to the shell ({elapsed(started)})', connected, str(page.status()))
    if not connected:
        return
    # The clock's digits are white on the dark home screen; an empty or black screen has none.
    clock = page.wait(lambda: page.share('light', 60, 40, 320, 110) > 0.05, 30)
    stats = page.stats(0, 0, 1280, 800)
    check('the page shows the home screen at 1280 x 800, the clock drawn',
          clock and stats and (stats['width'], stats['height']) == (1280, 800),
          f'clock light share {page.share("light", 60, 40, 320, 110):.3f}, canvas {stats}')
    page.save(os.path.join(shots, 'demo-web-home.png'))

    # The gear, top right, opens the settings: a light menu in the middle of the screen.
    menu = (480, 170, 320, 460)
    check('the middle of the home screen is dark before the tap', page.share('light', *menu) < 0.2)
    page.tap(1221, 58)
    opened = page.wait(lambda: page.share('light', *menu) > 0.6, 20)
    check('a click on the gear through the page opens the settings', opened,
          f'light share {page.share("light", *menu):.2f}')
    page.save(os.path.join(shots, 'demo-web-settings.png'))
    if not opened:
        return

    # Typing: the Wi-Fi page, Disconnect, then a secured network, whose password is typed on
    # the page's keyboard.
    page.tap(640, 362)
    shown = page.wait(lambda: page.share('red', *DISCONNECT) > 0.5, 20)
    check('the Wi-Fi page shows the connected network', shown)
    if not shown:
        return
    asked = ask_for_password(page, bus)
    check('a secured network asks for its password', asked)
    if not asked:
        return
    started = time.monotonic()
    # The field takes the focus once the sheet has faded in; a key typed earlier would be lost.
    # So the first letter is typed until its dot shows, then the rest.
    for _ in range(5):
        page.type('k')
        if page.wait(lambda: page.black_run(*FIRST_DOT) >= 4, 5):
            break
    # The probe may have typed more than one 'k' before its dot showed: clear the field, then
    # type the password one key at a time (keys sent in one burst through noVNC and x11vnc
    # were now and then one short in the field).
    from selenium.webdriver.common.keys import Keys
    page.type(Keys.BACKSPACE * 6)
    time.sleep(0.2)
    for key in 'kestrel-demo':
        page.type(key)
        time.sleep(0.05)
    page.save(os.path.join(shots, 'demo-web-wifi-password.png'))  # twelve dots
    page.type('', enter=True)
    # The simulated NetworkManager joins a secured network with this password only.
    joined = page.wait(lambda: wifi_access_point(bus), 20)
    check(f'the password typed on the page joins {joined or "the network"} ({elapsed(started)})',
          bool(joined))
    shown = page.wait(lambda: page.share('red', *DISCONNECT) > 0.5, 20)
    check('the page shows the joined network', shown)
    page.save(os.path.join(shots, 'demo-web-wifi-joined.png'))


DISCONNECT = (470, 705, 340, 60)                  # the connected view's red button
ROWS = (240, 340, 440, 540, 640, 740)             # centres of the network rows in view
PASSWORD_CARD = (490, 205, 300, 40)               # the sheet's white card above the keyboard
PASSWORD_FIELD = (489, 292, 302, 38)              # framed in blue once it has the focus
FIRST_DOT = (495, 298, 35, 24)                    # where the first typed letter's dot shows


def ask_for_password(page, bus):
    """From the connected view: disconnects and taps secured rows until one asks for its
    password, with the field focused. A row is secured when its icon carries a lock; the list
    is ordered by strength, which drifts with each scan, so a tap that lands on an open network
    and joins it disconnects again and tries the next row."""
    for attempt in range(4):
        page.tap(640, 736)
        listed = page.wait(lambda: wifi_access_point(bus) == ''
                           and page.share('light', 470, 300, 340, 80) > 0.6, 20)
        if not listed:
            return False
        locked = [row for row in ROWS if page.share('dark', 782, row + 2, 10, 11) > 0.3]
        if not locked:
            return False
        page.tap(640, locked[attempt % len(locked)])
        outcome = page.wait(lambda: ('sheet' if page.share('white', *PASSWORD_CARD) > 0.8 else '')
                            or ('joined' if page.share('red', *DISCONNECT) > 0.5 else ''), 20)
        if outcome == 'sheet':
            return bool(page.wait(lambda: page.share('blue', *PASSWORD_FIELD) > 0.05, 10))
        if outcome != 'joined':
            return False
    return False


def main():
    source, shell = sys.argv[1], sys.argv[2]
    for tool in ('Xvfb', 'x11vnc', 'websockify', 'dbus-daemon', 'gdbus', 'chromium', 'chromedriver'):
        if not shutil.which(tool):
            print(f'skip: {tool} is not installed')
            return 77
    if importlib.util.find_spec('selenium') is None:
        print('skip: python3-selenium is not installed')
        return 77
    shots = os.path.join(os.path.dirname(os.path.abspath(shell)), 'screenshots')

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
    page = None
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

        web = re.search(r'^\s*(http://127\.0\.0\.1:(\d+)/vnc\.html\?\S+)', text, re.M)
        check('the web address is printed', bool(web), text)
        if web:
            web_port = int(web.group(2))
            check('the page is served on 127.0.0.1 only', listeners(web_port) == ['0100007F'],
                  f'listeners: {listeners(web_port)}')
            check('the ssh tunnel for the page is printed',
                  f'ssh -L {web_port}:127.0.0.1:{web_port} ' in text)
            started = time.monotonic()
            try:
                page = Page(web.group(1), os.path.join(scratch, 'chromium'))
            except Exception as e:  # noqa: BLE001 - any failure to start the browser is a finding
                check('Chromium opens the page', False, repr(e))
            else:
                check(f'Chromium opens the page ({elapsed(started)})', True)
                check_page(page, shots, bus)

        command = re.search(r'^\s*(DBUS_SYSTEM_BUS_ADDRESS=\S+ gdbus call .*StartWeighing.*)$', text, re.M)
        check('a one-line weighing command is printed', bool(command))
        if command:
            run = subprocess.run(command.group(1), shell=True, capture_output=True, text=True, timeout=10)
            check('the printed weighing command works', run.returncode == 0, run.stderr)

        os.write(fd, b'\x03')  # Ctrl-C
        started = time.monotonic()
        stopped = read_until(fd, r'demo: stopped', 30, seen)
        check(f'Ctrl-C stops the demo ({elapsed(started)})', stopped, seen[0][-1000:])
        if page:
            # The page left open says it lost the shell, and keeps saying so, instead of
            # showing a frozen screen.
            started = time.monotonic()
            lost = page.wait(lambda: page.status()[0] in LOST_MESSAGES
                             and 'noVNC_status_error' in page.status()[2]
                             and page.status()[3] >= 0, 30)
            check(f'the page says it lost the shell ({elapsed(started)})', lost,
                  f'status {page.status()}')
            page.save(os.path.join(shots, 'demo-web-stopped.png'))
            page.close()
            page = None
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
        if web:
            check('the web port is closed again', not listeners(web_port))
        check('the demo removes its temporary files',
              not [p for p in os.listdir(scratch) if p.startswith('tavik-demo.')])
    finally:
        if page:
            page.close()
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
