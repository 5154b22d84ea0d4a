#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays the demo's scale: a weighing a few seconds after the user confirms "Weigh In".

The shell stores the next weigh-in instant ("measure_weight_at") when the user taps "Continue"
on the step-on-scale prompt. This watches the preference file for that and, when the scale is
paired, asks the simulated connectivity service for a weighing as if the user had stepped on.
The weighing after pairing comes from the simulator itself (its auto_weigh_after parameter).

Usage: story.py PREFERENCE_FILE   (on the bus named by DBUS_SYSTEM_BUS_ADDRESS)
"""

import json
import os
import random
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

SERVICE = 'com.Tavik.Connectivity.Manager'
PATH = '/com/Tavik/Connectivity/Manager'
SIMULATOR = 'com.Tavik.Connectivity.Simulator'
CONNECTED_SCALE_CODES = {1, 3, 5}   # idle, transmitting, paired
STEP_ON_DELAY_S = 3


class Story:
    def __init__(self, bus, prefs_path):
        self.bus = bus
        self.prefs_path = prefs_path
        self.scale_connected = False
        self.last_due = self.read_due()
        bus.add_signal_receiver(self.on_scale_health, signal_name='ScaleHealth',
                                dbus_interface=SERVICE, path=PATH)
        GLib.timeout_add(500, self.poll)

    def on_scale_health(self, code):
        self.scale_connected = int(code) in CONNECTED_SCALE_CODES

    def read_due(self):
        try:
            with open(self.prefs_path, encoding='utf-8') as f:
                value = json.load(f).get('measure_weight_at', 0)
            return int(value) if isinstance(value, (int, float)) else 0
        except (OSError, ValueError, AttributeError):
            return 0

    def poll(self):
        due = self.read_due()
        if due > self.last_due:
            if self.scale_connected:
                print('demo: weigh-in confirmed, stepping on the scale in a moment', flush=True)
                GLib.timeout_add_seconds(STEP_ON_DELAY_S, self.weigh)
            else:
                print('demo: the scale is not paired yet; pair it under Settings, Devices', flush=True)
        self.last_due = due
        return True

    def weigh(self):
        weight = round(random.uniform(77.6, 79.2), 1)
        sim = dbus.Interface(self.bus.get_object(SERVICE, PATH), SIMULATOR)
        sim.StartWeighing(dbus.Double(weight), dbus.UInt32(1),
                          reply_handler=lambda: None,
                          error_handler=lambda e: print(f'demo: weighing failed: {e}', flush=True))
        return False


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    Story(bus, os.path.abspath(sys.argv[1]))
    GLib.MainLoop().run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
