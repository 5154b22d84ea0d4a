# SPDX-License-Identifier: GPL-3.0-or-later
"""The soak: the shell for many minutes under every kind of outside event, at ten times the
real rate or more, from a fixed seed. Run through bench/run:

  bench/run --only soak [--soak-minutes 10] [--soak-warmup 2] [--soak-seed 1]
            [--platform offscreen|xcb] [--soak-log FILE] [--soak-census] [--write]

bench/shell's launcher tavik-shell-soak (bench/soak_probe.cpp) starts the shell as main.cpp
does and works its screens; this side plays the world on a private system bus: the simulated
connectivity service (weighings, health codes, candidate lists), dbusmock's NetworkManager (access
points, global state) and logind, and kills and restarts NetworkManager and the connectivity
service every few minutes. It keeps every line the shell prints on stderr (Qt's warnings), the
launcher's samples (VmRSS, descriptors, threads, CPU time, heap in use, live QObjects every
30 s), its event-loop stalls and its final checks, and prints one table. With --write the
table and the RSS series replace the section of that platform at the end of bench/RESULTS.md.
"""

import collections
import datetime
import heapq
import os
import platform as host
import random
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import dbus
import dbus.bus

PYTHON = '/usr/bin/python3'
NM = 'org.freedesktop.NetworkManager'
NM_MOCK = 'org.freedesktop.DBus.Mock'
PROPS = 'org.freedesktop.DBus.Properties'
AP_IFACE = 'org.freedesktop.NetworkManager.AccessPoint'
WIRELESS = 'org.freedesktop.NetworkManager.Device.Wireless'
CONN = 'com.Tavik.Connectivity.Manager'
CONN_PATH = '/com/Tavik/Connectivity/Manager'
SIMULATOR = 'com.Tavik.Connectivity.Simulator'

RSS_TARGET_MB_PER_HOUR = 2.0
STALL_TARGET_MS = 50.0

# The simulator at ten times the real pace: health and candidate lists every 0.2 s instead of
# every 2 s, a weighing of 17 records in 5 s.
SIM_PARAMS = {'scale_paired': True, 'biosensor_paired': True, 'period': 0.2, 'weigh_step': 0.3,
              'pair_delay': 0.5}

SCALE_CODES = [0, 1, 2, 4, 5, 6, 9, 255, 4294967295]           # 3 comes with each weighing
BIOSENSOR_CODES = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 77, 4294967295]
NM_STATES = [70, 70, 70, 60, 50, 40, 30, 20, 10, 0]


def add_arguments(ap):
    ap.add_argument('--soak-minutes', type=float, default=10.0,
                    help='length of the soak (default 10; 60 for a release figure)')
    ap.add_argument('--soak-warmup', type=float, default=2.0,
                    help='minutes before the RSS growth is counted (default 2)')
    ap.add_argument('--soak-seed', type=int, default=1, help='seed of every choice (default 1)')
    ap.add_argument('--soak-log', help="keep the launcher's whole output in this file")
    ap.add_argument('--soak-census', action='store_true',
                    help='print the live QObjects by class at each sample (slower)')
    ap.add_argument('--soak-mix', default='all',
                    help='outside events to play, comma-separated (%s, and zone: time-zone changes), or all'
                    % ','.join(k for k, _, _ in World.KINDS))
    ap.add_argument('--soak-ui', choices=['all', 'none'], default='all',
                    help='none: the launcher only watches (and checks the screens at the end)')
    ap.add_argument('--soak-weigh-every', type=float,
                    help='a weighing every this many seconds instead of every 35-70 s; with --soak-ui none the '
                         'launcher closes each dialog by a tap 6 s after it opens (to count many weighings)')
    ap.add_argument('--soak-wrap', help='run the launcher under this command, e.g. "heaptrack -o /tmp/soak"')
    if '--platform' not in ap._option_string_actions:
        ap.add_argument('--platform', default='offscreen', choices=['offscreen', 'xcb'],
                        help='offscreen (basic render loop, software renderer) or xcb under Xvfb '
                             '(threaded render loop, OpenGL through Mesa llvmpipe, as eglfs on the device)')


class World:
    """The services around the shell and the outside events, each kind on its own random stream."""

    def __init__(self, bus, root, seed, log, mix='all', weigh_every=None):
        self.mix = set(k for k, _, _ in self.KINDS) if mix == 'all' else set(mix.split(','))
        self.weigh_every = weigh_every
        self.bus = bus
        self.root = root
        self.seed = seed
        self.log = log
        self.conn = dbus.bus.BusConnection(bus.address)
        self.counts = collections.Counter()
        self.failed = collections.Counter()
        self.down = set()
        self.extra_aps = []
        self.ap_serial = 0
        self.device = None
        self.lists = {'AvailableScales': [], 'AvailableBiosensors': []}

    def rng(self, kind):
        return random.Random('%d/%s' % (self.seed, kind))

    # services

    def start_nm(self):
        self.bus.start_mock('networkmanager', NM)
        subprocess.run([PYTHON, os.path.join(self.root, 'demo', 'wifi-environment.py')], env=self.bus.env(),
                       check=True, stdout=subprocess.DEVNULL)
        self.device = str(self.call(NM, '/org/freedesktop/NetworkManager', NM, 'GetDevices')[0])
        self.extra_aps = []

    def start_sim(self):
        self.bus.start_mock(os.path.join(self.root, 'sim', 'tavik_connectivity.py'), CONN,
                            {k: v for k, v in SIM_PARAMS.items()})

    def start(self):
        self.start_nm()
        self.bus.start_mock('logind', 'org.freedesktop.login1')
        self.start_sim()

    def call(self, name, path, iface, method, *args):
        obj = self.conn.get_object(name, path, introspect=False)
        return getattr(dbus.Interface(obj, iface), method)(*args, timeout=10)

    # events: each returns the seconds until its next one

    def weighing(self, r):
        weight = round(r.uniform(45, 120), 1)
        unit = r.choice([1, 1, 1, 0, 7])
        self.call(CONN, CONN_PATH, SIMULATOR, 'StartWeighing', dbus.Double(weight), dbus.UInt32(unit))
        return self.weigh_every or r.uniform(35, 70)

    def malformed(self, r):
        # A reading of the wrong shape: an open dialog says "Whoops" until the next one.
        self.call(CONN, CONN_PATH, NM_MOCK, 'EmitSignal', CONN, 'ScaleData', '(duqb)',
                  [dbus.Struct((dbus.Double(1.0), dbus.UInt32(1), dbus.UInt16(0), dbus.Boolean(True)),
                               signature='duqb')])
        return r.uniform(60, 200)

    def health(self, r):
        if r.random() < 0.5:
            self.call(CONN, CONN_PATH, SIMULATOR, 'SetScaleHealth', dbus.UInt32(r.choice(SCALE_CODES)))
            settle = ('SetScaleHealth', 1)
        else:
            self.call(CONN, CONN_PATH, SIMULATOR, 'SetBiosensorHealth', dbus.UInt32(r.choice(BIOSENSOR_CODES)))
            settle = ('SetBiosensorHealth', 0)
        self.pending_settle = settle
        return r.uniform(4, 12)

    def settle_health(self, r):
        # Back to the paired device's settled code a little after each other code.
        settle = getattr(self, 'pending_settle', None)
        if settle:
            self.pending_settle = None
            self.call(CONN, CONN_PATH, SIMULATOR, settle[0], dbus.UInt32(settle[1]))
        return r.uniform(1.5, 4)

    def candidates(self, r):
        signal = r.choice(list(self.lists))
        entries = self.lists[signal]
        op = r.random()
        if op < 0.05:
            entries.clear()
        elif op < 0.45 and len(entries) < 15:
            kind = 'Qell Scale QS-%d' if signal == 'AvailableScales' else 'Tavik BioSensor W%d'
            entries.insert(r.randrange(len(entries) + 1),
                           (kind % r.randint(1, 9), ':'.join('%02X' % r.randrange(256) for _ in range(6))))
        elif op < 0.75 and entries:
            del entries[r.randrange(len(entries))]
        else:
            r.shuffle(entries)
        body = dbus.Array([dbus.Struct((n, i), signature='ss') for n, i in entries], signature='(ss)')
        self.call(CONN, CONN_PATH, NM_MOCK, 'EmitSignal', CONN, signal, 'a(ss)', [body])
        return r.uniform(0.5, 3)

    def strength(self, r):
        aps = [str(p) for p in self.call(NM, self.device, PROPS, 'Get', WIRELESS, 'AccessPoints')]
        if aps:
            ap = r.choice(aps)
            self.call(NM, ap, PROPS, 'Set', AP_IFACE, 'Strength', dbus.Byte(r.randint(5, 99)))
        return r.uniform(0.3, 1.5)

    def access_points(self, r):
        if self.extra_aps and (len(self.extra_aps) >= 20 or r.random() < 0.45):
            ap = self.extra_aps.pop(r.randrange(len(self.extra_aps)))
            self.call(NM, '/org/freedesktop', NM_MOCK, 'RemoveAccessPoint', self.device, ap)
        else:
            self.ap_serial += 1
            ssid = r.choice(['Soak-%d' % self.ap_serial, 'Straße %d' % self.ap_serial, '',
                             'A very long network name that goes on %d' % self.ap_serial])
            security = r.choice([0, 0x188, 0x144])
            path = self.call(NM, '/org/freedesktop', NM_MOCK, 'AddAccessPoint', self.device,
                             'soak_ap%d' % self.ap_serial, ssid, '02:50:AC:00:%02X:%02X' % (self.ap_serial // 256 % 256, self.ap_serial % 256),
                             dbus.UInt32(2), dbus.UInt32(r.choice([2412, 2437, 5180])), dbus.UInt32(130000),
                             dbus.Byte(r.randint(5, 95)), dbus.UInt32(security))
            self.extra_aps.append(str(path))
        return r.uniform(4, 12)

    def nm_state(self, r):
        self.call(NM, '/org/freedesktop', NM_MOCK, 'SetGlobalConnectionState', dbus.UInt32(r.choice(NM_STATES)))
        return r.uniform(6, 20)

    def restart(self, r):
        # NetworkManager and the connectivity service in turn, killed as a crash would.
        which = 'nm' if self.counts['restart'] % 2 == 0 else 'sim'
        name = NM if which == 'nm' else CONN
        self.down.add(which)
        self.log('restart %s' % which)
        self.bus.stop_mock(name)
        time.sleep(r.uniform(1, 5))
        if which == 'nm':
            self.start_nm()
        else:
            self.start_sim()
        self.down.discard(which)
        return r.uniform(150, 240)

    KINDS = [  # name, service it needs, first time (s), handler
        ('weighing', 'sim', (20, 40)),
        ('malformed', 'sim', (40, 90)),
        ('health', 'sim', (3, 8)),
        ('settle_health', 'sim', (5, 10)),
        ('candidates', 'sim', (1, 3)),
        ('strength', 'nm', (1, 2)),
        ('access_points', 'nm', (3, 8)),
        ('nm_state', 'nm', (5, 15)),
        ('restart', None, (120, 180)),
    ]

    def drive(self, seconds, stop):
        """Plays the events for seconds from now, or until stop() is true."""
        start = time.monotonic()
        streams = {kind: self.rng(kind) for kind, _, _ in self.KINDS}
        needs = {kind: need for kind, need, _ in self.KINDS}
        queue = [(streams[kind].uniform(*first), i, kind) for i, (kind, _, first) in enumerate(self.KINDS)
                 if kind in self.mix]
        heapq.heapify(queue)
        while queue and not stop():
            at, i, kind = heapq.heappop(queue)
            if at > seconds:
                break
            wait = start + at - time.monotonic()
            while wait > 0 and not stop():
                time.sleep(min(wait, 0.5))
                wait = start + at - time.monotonic()
            if stop():
                break
            r = streams[kind]
            try:
                if needs[kind] in self.down:
                    raise dbus.DBusException('service down')
                gap = getattr(self, kind)(r)
                self.counts[kind] += 1
            except dbus.DBusException:
                # A call that met a restart: the event is lost, the stream goes on.
                self.failed[kind] += 1
                gap = r.uniform(1, 3)
            heapq.heappush(queue, (time.monotonic() - start + gap, i, kind))


def regression_slope(points):
    """Least-squares slope of (x, y) points."""
    n = len(points)
    if n < 2:
        return 0.0
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx if sxx else 0.0


def start_xvfb(tmp):
    read, write = os.pipe()
    proc = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    display = b''
    deadline = time.monotonic() + 20
    while not display.endswith(b'\n') and time.monotonic() < deadline:
        chunk = os.read(read, 16)
        if not chunk:
            break
        display += chunk
    os.close(read)
    if not display.strip():
        proc.kill()
        sys.exit('Xvfb did not start')
    return proc, ':' + display.decode().strip()


def run(opt, Bus, root, here, offscreen_platform):
    exe = os.path.join(opt.build, 'bench', 'tavik-shell-soak')
    if not os.access(exe, os.X_OK):
        sys.exit('%s is missing: cmake --build %s --target bench' % (exe, opt.build))
    seconds = opt.soak_minutes * 60
    warmup_s = opt.soak_warmup * 60
    tmp = tempfile.mkdtemp(prefix='tavik-soak-')
    log_path = opt.soak_log or os.path.join(tmp, 'soak.log')
    log_file = open(log_path, 'w', buffering=1)
    lock = threading.Lock()
    t0 = time.monotonic()

    def log(line):
        with lock:
            log_file.write('%8.1f %s\n' % (time.monotonic() - t0, line.rstrip('\n')))

    bus = Bus(tmp)
    xvfb = None
    samples, stalls, checks, skips, events, warnings = [], [], [], [], [], collections.Counter()
    warm_at = []
    done = {}
    shell_lines = collections.Counter()
    try:
        data_home = os.path.join(tmp, 'data')
        app = os.path.basename(exe)
        os.makedirs(os.path.join(data_home, app))
        with open(os.path.join(data_home, app, 'shared_preferences.json'), 'w') as f:
            f.write('{}')
        tz_dir = os.path.join(tmp, 'etc')
        os.makedirs(tz_dir)
        os.symlink('/usr/share/zoneinfo/Europe/Berlin', os.path.join(tz_dir, 'localtime'))
        env = dict(bus.env(), LC_ALL='C.UTF-8', TZ='Europe/Berlin', XDG_DATA_HOME=data_home,
                   QT_FORCE_STDERR_LOGGING='1',
                   # No session bus: libdbus would otherwise autolaunch one for the X display.
                   DBUS_SESSION_BUS_ADDRESS='unix:path=' + os.path.join(tmp, 'no-session-bus'))
        # The device's unit gives the shell a runtime folder of its own.
        runtime = os.path.join(tmp, 'runtime')
        os.makedirs(runtime, mode=0o700)
        env['XDG_RUNTIME_DIR'] = runtime
        env.pop('QT_QUICK_BACKEND', None)
        if opt.platform == 'xcb':
            xvfb, display = start_xvfb(tmp)
            env.update(QT_QPA_PLATFORM='xcb', DISPLAY=display)
        else:
            # The device's 1280 x 800, as on xcb (offscreen's own screen is 800 x 600).
            env.update(QT_QPA_PLATFORM=offscreen_platform(tmp), QT_QUICK_BACKEND='software')

        world = World(bus, root, opt.soak_seed, lambda line: log('world ' + line), opt.soak_mix, opt.soak_weigh_every)
        world.start()

        argv = [exe, '--seconds', str(seconds), '--seed', str(opt.soak_seed), '--tz-dir', tz_dir,
                '--sample-every', '30']
        if opt.soak_census:
            argv.append('--census')
        if opt.soak_mix != 'all' and 'zone' not in opt.soak_mix.split(','):
            argv.append('--no-zones')
        if opt.soak_ui == 'none':
            argv.append('--no-ui')
            if opt.soak_weigh_every:
                argv += ['--close-weighing-after', '6']
        if opt.soak_wrap:
            argv = shlex.split(opt.soak_wrap) + argv
        print('soak: %s, %.0f minutes, seed %d, log in %s' % (opt.platform, opt.soak_minutes, opt.soak_seed, log_path),
              flush=True)
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                errors='replace')

        def read_stdout():
            for line in proc.stdout:
                log('out ' + line)
                parts = line.split()
                if len(parts) < 2 or parts[0] != 'soak':
                    shell_lines[line.split(':')[0][:40]] += 1
                    continue
                kind, rest = parts[1], parts[2:]
                if kind == 'sample':
                    samples.append([float(rest[0])] + [int(v) for v in rest[1:]])
                elif kind == 'stall':
                    stalls.append((float(rest[0]), float(rest[1]), ' '.join(rest[2:])))
                elif kind == 'check':
                    checks.append((rest[0], rest[1] == 'ok', ' '.join(rest[2:])))
                elif kind == 'skip':
                    skips.append(' '.join(rest[1:]))
                elif kind == 'event':
                    events.append((float(rest[0]), ' '.join(rest[1:])))
                elif kind == 'warm':
                    warm_at.append(float(rest[0]))
                elif kind == 'done':
                    done.update(zip(['stall', 'scenarios', 'skipped', 'weighings', 'render_thread', 'check_failures'],
                                    [float(v) for v in rest]))

        def read_stderr():
            for line in proc.stderr:
                log('err ' + line)
                warnings[line.strip()] += 1

        readers = [threading.Thread(target=read_stdout, daemon=True), threading.Thread(target=read_stderr, daemon=True)]
        for t in readers:
            t.start()
        world.drive(seconds, lambda: proc.poll() is not None)
        try:
            proc.wait(timeout=300)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        for t in readers:
            t.join(timeout=10)
        status = proc.returncode
    finally:
        bus.close()
        if xvfb:
            xvfb.kill()
            xvfb.wait()
        log_file.close()
        if not opt.soak_log:
            shutil.rmtree(tmp, ignore_errors=True)

    if not samples or not done:
        sys.exit('the soak ended early (exit %s); see %s' % (status, opt.soak_log or 'a run with --soak-log FILE'))
    if opt.soak_ui != 'none' and not warm_at:
        sys.exit('the soak never finished its warm-up tour; see %s' % (opt.soak_log or 'a run with --soak-log FILE'))
    # The warm-up lasts --soak-warmup minutes, and until the tour has shown every screen once.
    warmup_s = max([warmup_s] + warm_at)
    return report(opt, samples, stalls, checks, skips, events, warnings, done, world, warmup_s, here, shell_lines)


def report(opt, samples, stalls, checks, skips, events, warnings, done, world, warmup_s, here, shell_lines):
    # sample: t, rss_kb, fds, threads, cpu_ms, heap_kb, objects, frames, anon_kb, file_kb, shmem_kb
    # The last sample is taken after the final checks, which open pages for the first time.
    during = [s for s in samples if s[0] <= opt.soak_minutes * 60 + 5] or samples
    after = [s for s in during if s[0] >= warmup_s] or during[-2:]
    first, last = after[0], after[-1]
    per_hour = lambda col: regression_slope([(s[0], s[col]) for s in after]) * 3600 / 1024
    rss_mb_h = per_hour(1)
    # The first use of each page, the keyboard and the survey's glyphs falls anywhere in the first
    # minutes; the second half tells whether anything still grows once each has been used.
    half = [s for s in after if s[0] >= (after[0][0] + after[-1][0]) / 2] or after[-2:]
    rss_half_mb_h = regression_slope([(s[0], s[1]) for s in half]) * 3600 / 1024
    heap_mb_h = per_hour(5)
    objects_h = regression_slope([(s[0], s[6]) for s in after]) * 3600
    fds = [s[2] for s in after]
    threads = [s[3] for s in after]
    # Growth of the floor: a descriptor or thread open at the moment of one sample (a bus call,
    # a dialog's timer) is not growth; the least of the last quarter against the least of the first.
    quarter = max(1, len(after) // 4)
    floor = lambda col, part: min(s[col] for s in part)
    fd_growth = floor(2, after[-quarter:]) - floor(2, after[:quarter])
    thread_growth = floor(3, after[-quarter:]) - floor(3, after[:quarter])
    cpu_pct = 100.0 * (during[-1][4] - during[0][4]) / 1000 / max(1.0, during[-1][0] - during[0][0])
    checks_ok = bool(checks) and all(ok for _, ok, _ in checks) and not done.get('check_failures')
    worst = done.get('stall', max([ms for _, ms, _ in stalls], default=0.0))
    worst_stalls = sorted(stalls, key=lambda s: -s[1])[:5]
    events_total = sum(world.counts.values())
    minutes = opt.soak_minutes
    warm = warmup_s / 60

    rows = [
        ('RSS growth after the warm-up', '%.2f MB/h' % rss_mb_h, 'under %.0f MB/h' % RSS_TARGET_MB_PER_HOUR,
         rss_mb_h < RSS_TARGET_MB_PER_HOUR,
         'least-squares slope of %d samples, %.1f -> %.1f MB (%.1f MB at the first sample)'
         % (len(after), first[1] / 1024, last[1] / 1024, samples[0][1] / 1024)),
        ('RSS growth in the second half', '%.2f MB/h' % rss_half_mb_h, 'none set', None,
         'least-squares slope of the last %d samples, %.1f -> %.1f MB' % (len(half), half[0][1] / 1024, half[-1][1] / 1024)),
        # What can leak is anonymous memory; file-backed pages are libraries and fonts read for the
        # first time (bounded by their size, and given back under memory pressure).
        ('RSS growth by kind', 'anonymous %.2f MB/h; file-backed %.2f MB/h; shared %.2f MB/h'
         % (per_hour(8), per_hour(9), per_hour(10)), 'none set', None,
         'RssAnon %.1f -> %.1f MB, RssFile %.1f -> %.1f MB, RssShmem %.1f -> %.1f MB'
         % (first[8] / 1024, last[8] / 1024, first[9] / 1024, last[9] / 1024, first[10] / 1024, last[10] / 1024)),
        ('Heap in use, live QObjects', '%.2f MB/h; %+.0f objects/h' % (heap_mb_h, objects_h), 'none set', None,
         'malloc in use %.1f -> %.1f MB; %d -> %d QObjects' % (first[5] / 1024, last[5] / 1024, first[6], last[6])),
        ('Descriptors', '%d -> %d' % (first[2], last[2]), 'no growth', fd_growth <= 0,
         'range %d-%d after the warm-up; least of the last quarter %+d against the first' % (min(fds), max(fds), fd_growth)),
        ('Threads', '%d -> %d' % (first[3], last[3]), 'no growth', thread_growth <= 0,
         'range %d-%d after the warm-up; least of the last quarter %+d against the first' % (min(threads), max(threads), thread_growth)),
        ('Qt warnings printed', '%d' % sum(warnings.values()), 'none', not warnings,
         '%d distinct' % len(warnings) if warnings else 'stderr of the whole run'),
        ('Longest event-loop stall', '%.1f ms' % worst, 'under %.0f ms' % STALL_TARGET_MS, worst < STALL_TARGET_MS,
         '%d over 50 ms' % len(stalls) + ('; worst during: %s' % worst_stalls[0][2] if worst_stalls else '')),
        ('CPU time', '%.1f %% of a core' % cpu_pct, 'none set', None, '%d frames drawn' % during[-1][7]),
        ('Screens answer at the end', 'yes' if checks_ok else 'no', 'clock, gear, tile', checks_ok,
         '; '.join('%s %s' % (w, 'ok' if ok else 'FAILED: ' + d) for w, ok, d in checks)),
    ]
    header = '| Figure | Value | Target | Met | Notes |\n|---|---|---|---|---|\n'
    table = header + ''.join('| %s | %s | %s | %s | %s |\n' % (
        name, value, target, {True: 'yes', False: '**no**', None: ''}[met], notes)
        for name, value, target, met, notes in rows)
    mix = ', '.join('%s %d' % (k, v) for k, v in sorted(world.counts.items()))
    lost = ', '.join('%s %d' % (k, v) for k, v in sorted(world.failed.items()))
    ui = '%d scenarios (%d cut short), %d weighing dialogs' % (done.get('scenarios', 0), done.get('skipped', 0),
                                                               done.get('weighings', 0))
    series_lines = []
    row = []
    for s in during:
        row.append('%5.1f' % (s[1] / 1024))
        if len(row) == 10:
            series_lines.append(' '.join(row))
            row = []
    if row:
        series_lines.append(' '.join(row))
    load = os.getloadavg()
    render = 'threaded render loop' if done.get('render_thread') else 'basic render loop'
    machine = '%s, %d cores, load average %.1f / %.1f / %.1f at the end, Qt %s (%s)' % (
        host.machine(), os.cpu_count(), load[0], load[1], load[2], opt.platform, render)
    command = 'bench/run --only soak --platform %s --soak-minutes %g --soak-seed %d' % (
        opt.platform, minutes, opt.soak_seed)
    for flag, value in (('--soak-mix', opt.soak_mix if opt.soak_mix != 'all' else None),
                        ('--soak-ui', opt.soak_ui if opt.soak_ui != 'all' else None),
                        ('--soak-weigh-every', opt.soak_weigh_every)):
        if value is not None:
            command += ' %s %s' % (flag, value)

    print(table)
    print('Outside events: %s; lost to restarts: %s' % (mix, lost or 'none'))
    print('Screens: %s' % ui)
    if warnings:
        print('Warnings:')
        for text, count in warnings.most_common(20):
            print('  %dx %s' % (count, text))
    if worst_stalls:
        print('Worst stalls: ' + '; '.join('%.0f ms at %.0f s (%s)' % (ms, t, what) for t, ms, what in worst_stalls))
    if skips:
        print('Cut short: ' + '; '.join(collections.Counter(skips).keys()))
    print('RSS every 30 s (MB):\n  ' + '\n  '.join(series_lines))
    print('Command: %s\nMachine: %s' % (command, machine))

    if opt.write:
        section = ['<!-- soak %s -->' % opt.platform,
                   '## Soak, %s (%s)' % (opt.platform, render),
                   '',
                   'Produced by `%s` on %s, %.1f minutes after a %.1f-minute warm-up (the tour of every screen).' % (
                       command, datetime.date.today().isoformat(), minutes - warm, warm),
                   '',
                   'Machine: %s.' % machine,
                   '',
                   table,
                   'Outside events: %s; lost to restarts: %s. Screens: %s.' % (mix, lost or 'none', ui),
                   '']
        if warnings:
            section += ['Warnings printed:', ''] + ['    %dx %s' % (c, t) for t, c in warnings.most_common(20)] + ['']
        if worst_stalls:
            section += ['Worst stalls: ' + '; '.join('%.0f ms at %.0f s (%s)' % (ms, t, what)
                                                      for t, ms, what in worst_stalls) + '.', '']
        section += ['RSS (MB) every 30 s from the first frame, ten to a line:', '']
        section += ['    ' + line for line in series_lines]
        section += ['', '<!-- /soak %s -->' % opt.platform]
        write_section(os.path.join(here, 'RESULTS.md'), opt.platform, '\n'.join(section) + '\n')
    return rows


def write_section(path, platform_name, text):
    """Replaces this platform's soak section at the end of RESULTS.md (below the notes)."""
    current = open(path).read() if os.path.exists(path) else '<!-- notes -->\n'
    begin, end = '<!-- soak %s -->' % platform_name, '<!-- /soak %s -->\n' % platform_name
    if begin in current and end in current:
        head = current[:current.index(begin)]
        tail = current[current.index(end) + len(end):]
        current = head + text + tail
    else:
        current = current.rstrip('\n') + '\n\n' + text
    with open(path, 'w') as f:
        f.write(current)
