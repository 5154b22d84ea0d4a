#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Gives dbusmock's NetworkManager template a believable Wi-Fi neighbourhood.

One Wi-Fi device (wlan0) that sees eight access points of mixed security and strength, one
saved profile ("Kestrel Home") that is connected at start with an address, and the few
properties and methods the template lacks (AllDevices, ActiveAccessPoint, LastScan, Ip4Config,
Device.Disconnect). A scan request completes at once: LastScan moves on and the strengths drift
a little, as they do.

Joining works as on a device: ActivateConnection of an open profile, or of a secured one whose
key is DEMO_PASSWORD, connects (an address, the active access point, the device and the
connection activated); any other key leaves the device asking for one (NEED_AUTH), which makes
the shell ask for the password again. "Disconnect" drops the connection.

Run it against a bus where `python3 -m dbusmock --system --template networkmanager` already
owns org.freedesktop.NetworkManager; it uses DBUS_SYSTEM_BUS_ADDRESS like any system-bus client.

  --extra N        N more access points with made-up names, strengths and security (a crowded
                   neighbourhood, for the benchmarks)
  --disconnected   the saved profile exists but is not connected, so the Wi-Fi page lists
                   the networks and keeps scanning
"""

import argparse
import random
import sys
import time

import dbus

NM = 'org.freedesktop.NetworkManager'
MOCK = 'org.freedesktop.DBus.Mock'
MANAGER = '/org/freedesktop/NetworkManager'
DEVICE = 'org.freedesktop.NetworkManager.Device'
WIRELESS = 'org.freedesktop.NetworkManager.Device.Wireless'
AP = 'org.freedesktop.NetworkManager.AccessPoint'
ACTIVE = 'org.freedesktop.NetworkManager.Connection.Active'
IP4 = 'org.freedesktop.NetworkManager.IP4Config'

# NM80211ApSecurityFlags
PAIR_TKIP, PAIR_CCMP = 0x4, 0x8
GROUP_WEP40, GROUP_TKIP, GROUP_CCMP = 0x10, 0x40, 0x80
PSK, EAP, SAE = 0x100, 0x200, 0x400
WPA2_PSK = PAIR_CCMP | GROUP_CCMP | PSK
WPA1_PSK = PAIR_TKIP | GROUP_TKIP | PSK

# (object name, SSID, BSSID, frequency MHz, strength %, WpaFlags, RsnFlags)
ACCESS_POINTS = [
    ('ap_kestrel', 'Kestrel Home', '3C:84:6A:12:9E:01', 5180, 84, 0, WPA2_PSK),
    ('ap_harbour', 'Harbourview-5G', 'A0:63:91:4D:22:7C', 5240, 71, 0, WPA2_PSK),
    ('ap_linden', 'Linden Guest', 'F4:F2:6D:08:B1:33', 2437, 63, 0, 0),
    ('ap_tplink', 'TP-LINK_3F2A', '50:C7:BF:3F:2A:10', 2412, 52, WPA1_PSK, WPA2_PSK),
    ('ap_vesper', 'Vesper Mesh', '9C:53:22:71:0E:4B', 5500, 44, 0, PAIR_CCMP | GROUP_CCMP | SAE),
    ('ap_eduroam', 'eduroam', '00:1A:1E:C4:55:90', 2462, 37, 0, PAIR_CCMP | GROUP_CCMP | EAP),
    ('ap_mistral', 'Cafe Mistral', '2C:30:33:E8:61:0D', 2412, 26, 0, 0),
    ('ap_oldrouter', 'Schmidt_WLAN', '00:24:FE:93:7A:C2', 2452, 14, WPA1_PSK, 0),
]

SAVED_AP = 'ap_kestrel'

# The key the demo's secured networks accept (the README names it).
DEMO_PASSWORD = 'kestrel-demo'
IP4_PATH = '/org/freedesktop/NetworkManager/IP4Config/1'

# Runs inside the mock for ActivateConnection(profile, device, access point). The template's
# own activation leaves out what the shell's connected view reads: the active connection's
# Ip4Config, the device's ActiveAccessPoint and the global state.
ACTIVATE = '''
import dbus
profile, device, ap = args
dev = objects[device]
old = dev.Get('%(device)s', 'ActiveConnection')
if old != '/':
    self.RemoveActiveConnection(device, old)
security = objects[profile].settings.get('802-11-wireless-security')
count = 0
while dbus.ObjectPath('/org/freedesktop/NetworkManager/ActiveConnection/%%d' %% count) in self.Get('%(nm)s', 'ActiveConnections'):
    count += 1
accepted = security is None or str(security.get('psk', '')) == '%(password)s'
ret = dbus.ObjectPath(self.AddActiveConnection([device], profile, ap, str(count), dbus.UInt32(2 if accepted else 1)))
dev.Set('%(wireless)s', 'ActiveAccessPoint', dbus.ObjectPath(ap))
if accepted:
    active = objects[ret]
    active.AddProperty('%(active)s', 'Ip4Config', dbus.ObjectPath('/'))
    active.Set('%(active)s', 'Ip4Config', dbus.ObjectPath('%(ip4)s'))
    self.SetGlobalConnectionState(dbus.UInt32(70))
else:
    # The key was refused: NetworkManager waits for another one.
    dev.Set('%(device)s', 'State', dbus.UInt32(60))
''' % {'device': DEVICE, 'wireless': WIRELESS, 'active': ACTIVE, 'nm': NM, 'ip4': IP4_PATH,
         'password': DEMO_PASSWORD}

# Runs inside the mock for the device's Disconnect.
DISCONNECT = '''
import dbus
active = self.Get('%(device)s', 'ActiveConnection')
if active != '/':
    objects['/org/freedesktop/NetworkManager'].RemoveActiveConnection(self.path, active)
self.Set('%(wireless)s', 'ActiveAccessPoint', dbus.ObjectPath('/'))
objects['/org/freedesktop/NetworkManager'].SetGlobalConnectionState(dbus.UInt32(20))
''' % {'device': DEVICE, 'wireless': WIRELESS}


def saved_profile(ssid, key_mgmt):
    """A profile as NetworkManager returns it from GetSettings (every group the shell reads)."""
    settings = {
        'connection': {'id': ssid, 'type': '802-11-wireless', 'uuid': '6d1f3a4e-2b1c-4f4e-9d0a-6c1b2f3e4a5b',
                       'timestamp': dbus.UInt64(int(time.time()))},
        '802-11-wireless': {'ssid': dbus.ByteArray(ssid.encode('utf-8')), 'mode': 'infrastructure'},
        'ipv4': {'method': 'auto'},
        'ipv6': {'method': 'auto'},
    }
    if key_mgmt:
        settings['802-11-wireless']['security'] = '802-11-wireless-security'
        settings['802-11-wireless-security'] = {'key-mgmt': key_mgmt, 'auth-alg': 'open'}
    return dbus.Dictionary({group: dbus.Dictionary(values, signature='sv') for group, values in settings.items()},
                           signature='sa{sv}')

# Runs inside the mock for RequestScan: a completed scan moves LastScan on (CLOCK_BOOTTIME in
# milliseconds, as NetworkManager reports it) and nudges each strength by a few percent.
RESCAN = '''
import random
for path in self.Get('%(wireless)s', 'AccessPoints'):
    ap = objects[path]
    s = int(ap.Get('%(ap)s', 'Strength')) + random.randint(-4, 4)
    ap.Set('%(ap)s', 'Strength', dbus.Byte(max(5, min(99, s))))
    ap.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as',
                  ['%(ap)s', {'Strength': ap.Get('%(ap)s', 'Strength')}, []])
now = dbus.Int64(int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000))
self.Set('%(wireless)s', 'LastScan', now)
self.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as',
                ['%(wireless)s', {'LastScan': now}, []])
''' % {'wireless': WIRELESS, 'ap': AP}


def crowd(count):
    """count made-up access points, the same on every run."""
    rng = random.Random(7)
    kinds = [(0, WPA2_PSK), (0, 0), (WPA1_PSK, WPA2_PSK), (0, PAIR_CCMP | GROUP_CCMP | SAE)]
    for i in range(count):
        wpa, rsn = kinds[i % len(kinds)]
        freq = rng.choice([2412, 2437, 2462, 5180, 5240, 5500])
        yield ('ap_extra%d' % i, 'Neighbour-%03d' % i, '02:00:00:00:%02X:%02X' % (i // 256, i % 256),
               freq, rng.randint(5, 95), wpa, rsn)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--extra', type=int, default=0)
    ap.add_argument('--disconnected', action='store_true')
    opt = ap.parse_args()
    bus = dbus.SystemBus()
    mock = dbus.Interface(bus.get_object(NM, '/org/freedesktop'), MOCK)

    def obj(path):
        return dbus.Interface(bus.get_object(NM, path), MOCK)

    device = mock.AddWiFiDevice('wlan0', 'wlan0', dbus.Int32(30))
    paths = {}
    for name, ssid, bssid, freq, strength, wpa, rsn in ACCESS_POINTS + list(crowd(opt.extra)):
        paths[name] = mock.AddAccessPoint(device, name, ssid, bssid, dbus.UInt32(2), dbus.UInt32(freq),
                                          dbus.UInt32(270000 if freq > 5000 else 130000),
                                          dbus.Byte(strength), dbus.UInt32(rsn or wpa))
        mock.SetProperty(paths[name], AP, 'WpaFlags', dbus.UInt32(wpa, variant_level=1))
        mock.SetProperty(paths[name], AP, 'RsnFlags', dbus.UInt32(rsn, variant_level=1))

    settings = dbus.Interface(bus.get_object(NM, '/org/freedesktop/NetworkManager/Settings'),
                              'org.freedesktop.NetworkManager.Settings')
    saved = settings.AddConnection(saved_profile('Kestrel Home', 'wpa-psk'))
    # Properties current NetworkManager has and the template does not.
    boot_ms = int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)
    obj(device).AddProperty(WIRELESS, 'LastScan', dbus.Int64(boot_ms))
    obj(device).AddMethod(WIRELESS, 'RequestScan', 'a{sv}', '', RESCAN)
    obj(MANAGER).AddProperty(NM, 'AllDevices', dbus.Array([dbus.ObjectPath(device)], signature='o'))
    obj(device).AddMethod(DEVICE, 'Disconnect', '', '', DISCONNECT)
    obj(MANAGER).AddMethod(NM, 'ActivateConnection', 'ooo', 'o', ACTIVATE)

    # The address every activation gets.
    mock.AddObject(IP4_PATH, IP4, {
        'AddressData': dbus.Array([dbus.Dictionary({'address': dbus.String('192.168.178.47'),
                                                    'prefix': dbus.UInt32(24)}, signature='sv')],
                                  signature='a{sv}'),
        'Gateway': dbus.String('192.168.178.1'),
        'NameserverData': dbus.Array([dbus.Dictionary({'address': dbus.String('192.168.178.1')},
                                                      signature='sv')], signature='a{sv}'),
    }, dbus.Array([], signature='(ssss)'))
    total = len(ACCESS_POINTS) + opt.extra
    if opt.disconnected:
        obj(device).AddProperty(WIRELESS, 'ActiveAccessPoint', dbus.ObjectPath('/'))
        print(f'Wi-Fi: wlan0 sees {total} networks, not connected')
        return 0

    active = mock.AddActiveConnection([device], saved, paths[SAVED_AP], 'kestrel_home',
                                      dbus.UInt32(2))

    obj(active).AddProperty(ACTIVE, 'Ip4Config', dbus.ObjectPath(IP4_PATH))
    obj(device).AddProperty(DEVICE, 'Ip4Config', dbus.ObjectPath(IP4_PATH))

    obj(device).AddProperty(WIRELESS, 'ActiveAccessPoint', dbus.ObjectPath(paths[SAVED_AP]))

    mock.SetGlobalConnectionState(dbus.UInt32(70))
    print(f'Wi-Fi: wlan0 sees {total} networks, connected to "Kestrel Home"')
    return 0


if __name__ == '__main__':
    sys.exit(main())
