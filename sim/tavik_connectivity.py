# SPDX-License-Identifier: GPL-3.0-or-later
'''Simulated Tavik connectivity service (python-dbusmock template)

Owns com.Tavik.Connectivity.Manager on the system bus and behaves like the
station's connectivity service as far as the shell can see: it reports the
health of the scale and the biosensor, offers pairing candidates while a
device is not connected, pairs and unpairs on request and plays whole
weighings on demand.

Parameters (JSON dictionary given with -p, or the a{sv} of AddTemplate):
  scale_paired      bool   scale paired at start (default false)
  biosensor_paired  bool   biosensor paired at start (default true)
  period            float  seconds between periodic sends (default 2.0)
  pair_delay        float  seconds from a pair call to the "paired" health
                           code; the settled code (scale idle, biosensor
                           connected) follows after as long again
                           (default 1.0)
  weigh_step        float  seconds between two ScaleData records of a
                           weighing (default 0.5); a weighing is 17 records
                           long, so this sets its whole pace
  auto_weigh_after  float  start a weighing this many seconds after the scale
                           gets paired (also at start when scale_paired);
                           0 or absent: never
  auto_weight       float  weight of the automatic weighing (default 78.4)
  auto_unit         int    unit of the automatic weighing, 0 lbs, 1 kg
                           (default 1)
  version           str    initial Version property

Control interface com.Tavik.Connectivity.Simulator on the same object:
  StartWeighing(d weight, u unit), SetScaleHealth(u), SetBiosensorHealth(u),
  SetVersion(s), Pause(b), SetPairError(s).
'''

import math

import dbus
from gi.repository import GLib

BUS_NAME = 'com.Tavik.Connectivity.Manager'
MAIN_OBJ = '/com/Tavik/Connectivity/Manager'
MAIN_IFACE = 'com.Tavik.Connectivity.Manager'
SIM_IFACE = 'com.Tavik.Connectivity.Simulator'
SYSTEM_BUS = True

# Scale health codes, by position in the shell's scaleStatus order.
SCALE_UNINIT, SCALE_IDLE, SCALE_LOST, SCALE_TRANSMITTING, SCALE_UNPAIRED, SCALE_PAIRED = range(6)
# Biosensor health codes, by position in the shell's biosensorStatus order.
(BIO_CONNECTED, BIO_PAIRING, BIO_DISCONNECTING, BIO_TRANSMITTING, BIO_IDLE,
 BIO_RECONNECTING, BIO_UNPAIRED, BIO_PAIRED, BIO_LOST) = range(9)

SCALE_CONNECTED = {SCALE_IDLE, SCALE_TRANSMITTING, SCALE_PAIRED}
BIO_CONNECTED_SET = {BIO_CONNECTED, BIO_TRANSMITTING, BIO_IDLE, BIO_PAIRED}

INVALID_CONTACT = 0xFFFD
GOOD_CONTACT = 0

SCALES = [
    ('Qell Scale QS-2', 'C4:7F:51:0A:12:3B'),
    ('Qell Scale QS-2', 'C4:7F:51:0A:3E:90'),
    ('Qell Scale QS-3 Pro', 'C4:7F:51:1B:07:D4'),
]
BIOSENSORS = [
    ('Tavik BioSensor W1', 'E8:2A:96:4C:71:05'),
    ('Tavik BioSensor W1', 'E8:2A:96:4C:9B:E2'),
]

DEFAULT_VERSION = 'tavik-connectivity 2.4.1 (simulated)'


def _param(parameters, key, default, kind):
    value = parameters.get(key, default)
    try:
        return kind(value)
    except (TypeError, ValueError):
        return default


class _Device:
    '''Health, paired id and pending pairing steps of one device.'''

    def __init__(self, signal, list_signal, candidates, connected_codes,
                 code_paired, code_settled, code_unpaired):
        self.signal = signal
        self.list_signal = list_signal
        self.candidates = candidates
        self.connected_codes = connected_codes
        self.code_paired = code_paired
        self.code_settled = code_settled
        self.code_unpaired = code_unpaired
        self.health = code_unpaired
        self.paired_id = ''
        self.pending = []

    def connected(self):
        return self.health in self.connected_codes

    def knows(self, device_id):
        return any(device_id == cid for _, cid in self.candidates)


class _Simulator:
    def __init__(self, mock, parameters):
        self.mock = mock
        self.period = max(0.05, _param(parameters, 'period', 2.0, float))
        self.pair_delay = max(0.0, _param(parameters, 'pair_delay', 1.0, float))
        self.weigh_step = max(0.01, _param(parameters, 'weigh_step', 0.5, float))
        self.auto_weigh_after = max(0.0, _param(parameters, 'auto_weigh_after', 0.0, float))
        self.auto_weight = _param(parameters, 'auto_weight', 78.4, float)
        self.auto_unit = _param(parameters, 'auto_unit', 1, int)
        self.paused = False
        self.timers = set()
        self.weighing = []

        self.scale = _Device('ScaleHealth', 'AvailableScales', SCALES, SCALE_CONNECTED,
                             SCALE_PAIRED, SCALE_IDLE, SCALE_UNPAIRED)
        self.bio = _Device('BiosensorHealth', 'AvailableBiosensors', BIOSENSORS,
                           BIO_CONNECTED_SET, BIO_PAIRED, BIO_CONNECTED, BIO_UNPAIRED)
        if _param(parameters, 'scale_paired', False, bool):
            self.scale.health = SCALE_IDLE
            self.scale.paired_id = SCALES[0][1]
        if _param(parameters, 'biosensor_paired', True, bool):
            self.bio.health = BIO_CONNECTED
            self.bio.paired_id = BIOSENSORS[0][1]

        self._periodic = GLib.timeout_add(int(self.period * 1000), self._tick)
        self.later(0, self._send_all)
        if self.scale.connected():
            self._schedule_auto_weigh()

    # timers

    def later(self, seconds, fn, *args, owner=None):
        '''Runs fn once after seconds; owner (a list) collects the id so
        that a pairing or weighing can be called off as a whole.'''
        def fire():
            self.timers.discard(tid)
            if owner is not None and tid in owner:
                owner.remove(tid)
            fn(*args)
            return False
        tid = GLib.timeout_add(int(seconds * 1000), fire)
        self.timers.add(tid)
        if owner is not None:
            owner.append(tid)
        return tid

    def cancel(self, owner):
        for tid in owner:
            if tid in self.timers:
                self.timers.discard(tid)
                GLib.source_remove(tid)
        owner.clear()

    def stop(self):
        GLib.source_remove(self._periodic)
        for tid in list(self.timers):
            GLib.source_remove(tid)
        self.timers.clear()

    # sending

    def _emit(self, name, signature, args):
        self.mock.EmitSignal(MAIN_IFACE, name, signature, args)

    def send_health(self, dev):
        self._emit(dev.signal, 'u', [dbus.UInt32(dev.health)])

    def send_list(self, dev):
        entries = dbus.Array([dbus.Struct((name, did), signature='ss')
                              for name, did in dev.candidates], signature='(ss)')
        self._emit(dev.list_signal, 'a(ss)', [entries])

    def send_scale_data(self, weight, unit, contact, progressing, complete):
        record = dbus.Struct((dbus.Double(weight), dbus.UInt32(unit), dbus.UInt16(contact),
                              dbus.Boolean(progressing), dbus.Boolean(complete)),
                             signature='duqbb')
        self._emit('ScaleData', '(duqbb)', [record])

    def _send_all(self):
        for dev in (self.scale, self.bio):
            self.send_health(dev)
        for dev in (self.scale, self.bio):
            if not dev.connected():
                self.send_list(dev)

    def _tick(self):
        if not self.paused:
            self._send_all()
        return True

    def set_health(self, dev, code):
        dev.health = code
        if code == dev.code_unpaired:
            dev.paired_id = ''
        elif dev.connected() and not dev.paired_id:
            dev.paired_id = dev.candidates[0][1]
        self.send_health(dev)
        if not dev.connected():
            # Candidates right away, so a pairing page does not wait a period.
            self.send_list(dev)

    # pairing

    def pair(self, dev, device_id):
        if not dev.knows(device_id):
            return False
        self.cancel(dev.pending)
        if dev is self.scale:
            self.cancel(self.weighing)

        def paired():
            dev.paired_id = device_id
            self.set_health(dev, dev.code_paired)

        def settled():
            self.set_health(dev, dev.code_settled)
            if dev is self.scale:
                self._schedule_auto_weigh()

        self.later(self.pair_delay, paired, owner=dev.pending)
        self.later(self.pair_delay * 2, settled, owner=dev.pending)
        return True

    def unpair(self, dev):
        self.cancel(dev.pending)
        if dev is self.scale:
            self.cancel(self.weighing)

        # After the reply has gone out.
        self.later(0, self.set_health, dev, dev.code_unpaired, owner=dev.pending)
        return True

    # weighing

    def _schedule_auto_weigh(self):
        if self.auto_weigh_after > 0:
            self.later(self.auto_weigh_after, self.start_weighing,
                       self.auto_weight, self.auto_unit, owner=self.scale.pending)

    def start_weighing(self, weight, unit):
        self.cancel(self.weighing)
        before = self.scale.health
        step = self.weigh_step
        t = 0.0

        def at(seconds, fn, *args):
            self.later(seconds, fn, *args, owner=self.weighing)

        at(t, self.set_health, self.scale, SCALE_TRANSMITTING)

        # The reading settles from below, the way a person stepping on does.
        start = weight * 0.93

        def reading(k):
            return round(weight + (start - weight) * (0.6 ** k), 2)

        k = 0
        for _ in range(8):
            t += step
            at(t, self.send_scale_data, reading(k), unit, GOOD_CONTACT, True, False)
            k += 1
        held = reading(k - 1)
        for _ in range(4):
            t += step
            at(t, self.send_scale_data, held, unit, INVALID_CONTACT, True, False)
        for _ in range(4):
            t += step
            at(t, self.send_scale_data, reading(k), unit, GOOD_CONTACT, True, False)
            k += 1
        t += step
        at(t, self.send_scale_data, round(weight, 2), unit, GOOD_CONTACT, True, True)

        def finished():
            if self.scale.paired_id:
                self.set_health(self.scale, SCALE_IDLE)
            else:
                self.set_health(self.scale, before)

        at(t + 2 * step, finished)


def load(mock, parameters):
    old = getattr(mock, 'tavik_sim', None)
    if old is not None:
        # Reset() loads the template again; the old timers must not keep firing.
        old.stop()
    parameters = parameters or {}

    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'Version': dbus.String(str(parameters.get('version', DEFAULT_VERSION))),
        'Biosensor': dbus.Array([
            dbus.Struct((dbus.String('BioSensor'), dbus.Int16(1),
                         dbus.String('fw 1.3.0'), dbus.Int16(87)), signature='snsn'),
        ], signature='(snsn)'),
    }, signature='sv'))

    # dbusmock introspects only methods it knows; list the signals too so
    # that introspection shows the whole interface.
    for fn in (ScaleHealth, ScaleData, BiosensorHealth, AvailableScales, AvailableBiosensors):
        mock.methods.setdefault(MAIN_IFACE, {})[fn.__name__] = ('', '', '', fn)

    mock.tavik_pair_error = ""
    mock.tavik_sim = _Simulator(mock, parameters)


# Signal declarations, for introspection only; emission goes through EmitSignal.
# (dbusmock skips signals when it collects a template's methods.)

@dbus.service.signal(MAIN_IFACE, signature='u')
def ScaleHealth(self, code):
    pass


@dbus.service.signal(MAIN_IFACE, signature='(duqbb)')
def ScaleData(self, record):
    pass


@dbus.service.signal(MAIN_IFACE, signature='u')
def BiosensorHealth(self, code):
    pass


@dbus.service.signal(MAIN_IFACE, signature='a(ss)')
def AvailableScales(self, devices):
    pass


@dbus.service.signal(MAIN_IFACE, signature='a(ss)')
def AvailableBiosensors(self, devices):
    pass


# com.Tavik.Connectivity.Manager

def _check_pair_error(mock):
    error = getattr(mock, 'tavik_pair_error', '')
    if error:
        # As a Python service answers an exception it did not handle.
        raise dbus.exceptions.DBusException(error, name='org.freedesktop.DBus.Python.RuntimeError')


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='b')
def PairScale(self, device_id):
    _check_pair_error(self)
    return dbus.Boolean(self.tavik_sim.pair(self.tavik_sim.scale, str(device_id)))


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='b')
def UnpairScale(self):
    return dbus.Boolean(self.tavik_sim.unpair(self.tavik_sim.scale))


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='b')
def PairBiosensor(self, device_id):
    _check_pair_error(self)
    return dbus.Boolean(self.tavik_sim.pair(self.tavik_sim.bio, str(device_id)))


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='b')
def UnpairBiosensor(self):
    return dbus.Boolean(self.tavik_sim.unpair(self.tavik_sim.bio))


# com.Tavik.Connectivity.Simulator

@dbus.service.method(SIM_IFACE, in_signature='du', out_signature='')
def StartWeighing(self, weight, unit):
    if not math.isfinite(weight) or weight < 0:
        raise dbus.exceptions.DBusException('weight must be a finite number >= 0',
                                            name='org.freedesktop.DBus.Error.InvalidArgs')
    self.tavik_sim.start_weighing(float(weight), int(unit))


@dbus.service.method(SIM_IFACE, in_signature='u', out_signature='')
def SetScaleHealth(self, code):
    self.tavik_sim.set_health(self.tavik_sim.scale, int(code))


@dbus.service.method(SIM_IFACE, in_signature='u', out_signature='')
def SetBiosensorHealth(self, code):
    self.tavik_sim.set_health(self.tavik_sim.bio, int(code))


@dbus.service.method(SIM_IFACE, in_signature='s', out_signature='')
def SetVersion(self, version):
    self.props[MAIN_IFACE]['Version'] = dbus.String(version)


@dbus.service.method(SIM_IFACE, in_signature='b', out_signature='')
def Pause(self, paused):
    self.tavik_sim.paused = bool(paused)


@dbus.service.method(SIM_IFACE, in_signature='s', out_signature='')
def SetPairError(self, error):
    self.tavik_pair_error = str(error)
