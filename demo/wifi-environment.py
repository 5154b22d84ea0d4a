#!/usr/bin/python3
"""Gives dbusmock's NetworkManager template a believable Wi-Fi neighbourhood.

One Wi-Fi device (wlan0) that sees eight access points of mixed security and strength, one
saved profile ("Kestrel Home") that is connected at start with an address, and the few
properties the template lacks (AllDevices, ActiveAccessPoint, LastScan, Ip4Config). A scan
request completes at once: LastScan moves on and the strengths drift a little, as they do.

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
        # The template keys a saved profile's security on the access point's flags; plain
        # PSK gives the "wpa-psk" profile a saved network has.
        initial = PSK if name == SAVED_AP else (rsn or wpa)
        paths[name] = mock.AddAccessPoint(device, name, ssid, bssid, dbus.UInt32(2), dbus.UInt32(freq),
                                          dbus.UInt32(270000 if freq > 5000 else 130000),
                                          dbus.Byte(strength), dbus.UInt32(initial))
        mock.SetProperty(paths[name], AP, 'WpaFlags', dbus.UInt32(wpa, variant_level=1))
        mock.SetProperty(paths[name], AP, 'RsnFlags', dbus.UInt32(rsn, variant_level=1))

    saved = mock.AddWiFiConnection(device, 'kestrel_home', 'Kestrel Home', 'wpa-psk')
    # Properties current NetworkManager has and the template does not.
    boot_ms = int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)
    obj(device).AddProperty(WIRELESS, 'LastScan', dbus.Int64(boot_ms))
    obj(device).AddMethod(WIRELESS, 'RequestScan', 'a{sv}', '', RESCAN)
    obj(MANAGER).AddProperty(NM, 'AllDevices', dbus.Array([dbus.ObjectPath(device)], signature='o'))
    total = len(ACCESS_POINTS) + opt.extra
    if opt.disconnected:
        obj(device).AddProperty(WIRELESS, 'ActiveAccessPoint', dbus.ObjectPath('/'))
        print(f'Wi-Fi: wlan0 sees {total} networks, not connected')
        return 0

    active = mock.AddActiveConnection([device], saved, paths[SAVED_AP], 'kestrel_home',
                                      dbus.UInt32(2))

    ip4 = '/org/freedesktop/NetworkManager/IP4Config/1'
    mock.AddObject(ip4, IP4, {
        'AddressData': dbus.Array([dbus.Dictionary({'address': dbus.String('192.168.178.47'),
                                                    'prefix': dbus.UInt32(24)}, signature='sv')],
                                  signature='a{sv}'),
        'Gateway': dbus.String('192.168.178.1'),
        'NameserverData': dbus.Array([dbus.Dictionary({'address': dbus.String('192.168.178.1')},
                                                      signature='sv')], signature='a{sv}'),
    }, dbus.Array([], signature='(ssss)'))
    obj(active).AddProperty(ACTIVE, 'Ip4Config', dbus.ObjectPath(ip4))
    obj(device).AddProperty(DEVICE, 'Ip4Config', dbus.ObjectPath(ip4))

    obj(device).AddProperty(WIRELESS, 'ActiveAccessPoint', dbus.ObjectPath(paths[SAVED_AP]))

    mock.SetGlobalConnectionState(dbus.UInt32(70))
    print(f'Wi-Fi: wlan0 sees {total} networks, connected to "Kestrel Home"')
    return 0


if __name__ == '__main__':
    sys.exit(main())
