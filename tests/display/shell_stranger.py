"""A process that is not Ostrel and tries to use Ostrel's shell extension.

Arguments: "own" (take org.ostrel.Ostrel, which must be free) or "queue"
(wait in line for it), then the id of a window to try to minimise. Prints
"name" and its unique name first, "queued" while it waits and "owner" once it has the name, then one line per
method of org.ostrel.Shell with the error it got ("ok" if it was served),
then "tried", and afterwards "signal NAME" for every signal of the extension's
interface it is sent (a test sends "Sentinel" from the shell's own connection
to show that any signal the extension sent before has arrived).
"""

import sys

from gi.repository import Gio, GLib

SHELL, PATH = "org.ostrel.Shell", "/org/ostrel/Shell"
# Each method with arguments that would do harm if served.
CALLS = [
    ("GetFocus", None),
    ("Minimize", ("(t)", None)),
    ("Activate", ("(t)", None)),
    ("PlacePanel", ("(iiii)", (0, 0, 1920, 1080))),
    ("SetPanelAboveShell", ("(b)", (True,))),
    ("Grab", ("(s)", ("a",))),
    ("Ungrab", ("(u)", (1,))),
]


def main():
    mode, window = sys.argv[1], int(sys.argv[2])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    print("name", bus.get_unique_name(), flush=True)
    loop = GLib.MainLoop()
    bus.signal_subscribe(None, SHELL, None, PATH, None, Gio.DBusSignalFlags.NONE,
                         lambda conn, sender, path, iface, name, params: print("signal", name, flush=True))

    def try_everything():
        print("owner", flush=True)
        for method, args in CALLS:
            if args is None:
                params = None
            else:
                signature, values = args
                params = GLib.Variant(signature, values if values is not None else (window,))
            try:
                bus.call_sync(SHELL, PATH, SHELL, method, params, None, Gio.DBusCallFlags.NONE, 5000, None)
                print(method, "ok", flush=True)
            except GLib.Error as e:
                print(method, Gio.DBusError.get_remote_error(e) or e.message, flush=True)
        print("tried", flush=True)

    def acquired(conn, sender, path, iface, name, params):
        if params.unpack()[0] == "org.ostrel.Ostrel":
            GLib.idle_add(try_everything)

    bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameAcquired", "/org/freedesktop/DBus",
                         None, Gio.DBusSignalFlags.NONE, acquired)
    # Without DO_NOT_QUEUE: taken if free, else a place in the line.
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                          GLib.Variant("(su)", ("org.ostrel.Ostrel", 0)), GLib.VariantType("(u)"),
                          Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    if (reply == 1) != (mode == "own"):
        sys.exit(f"RequestName answered {reply} in mode {mode}")
    if reply == 2:
        print("queued", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
