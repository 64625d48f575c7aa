"""A session bus peer that owns the names it is given and never answers a call.

Run as a script with the names; it prints "ready" once it owns them all. Every
method call sent to it is dropped before GDBus sees it, so a caller waits
until its own timeout, or forever if it has none.
"""

import sys

from gi.repository import Gio, GLib


def main():
    names = sys.argv[1:]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.add_filter(lambda conn, message, incoming: None if incoming and
                   message.get_message_type() == Gio.DBusMessageType.METHOD_CALL else message)
    owned = []

    def acquired(conn, name):
        owned.append(name)
        if len(owned) == len(names):
            print("ready", flush=True)

    for name in names:
        Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, lambda *a: sys.exit(1))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
