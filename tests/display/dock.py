"""A dock that reserves a strip of the screen, as a desktop's bottom panel does.

Usage: dock.py bottom|left THICKNESS. Prints its window id once the strut is
set, then stays until killed.
"""
import subprocess
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401

side, thickness = sys.argv[1], int(sys.argv[2])
area = Gdk.Display.get_default().get_monitor(0).get_geometry()
sw, sh = area.width, area.height

win = Gtk.Window(title="ostrel-test-dock")
win.set_type_hint(Gdk.WindowTypeHint.DOCK)
win.set_decorated(False)
if side == "bottom":
    win.set_default_size(sw, thickness)
    win.move(0, sh - thickness)
    strut = [0, 0, 0, thickness, 0, 0, 0, 0, 0, 0, 0, sw - 1]
else:
    win.set_default_size(thickness, sh)
    win.move(0, 0)
    strut = [thickness, 0, 0, 0, 0, sh - 1, 0, 0, 0, 0, 0, 0]


def mapped(widget, _event):
    xid = widget.get_window().get_xid()
    # xprop rather than Gdk.property_change, whose array argument does not
    # survive introspection.
    for prop, values in (("_NET_WM_STRUT_PARTIAL", strut), ("_NET_WM_STRUT", strut[:4])):
        subprocess.run(["xprop", "-id", str(xid), "-f", prop, "32c", "-set", prop,
                        ",".join(map(str, values))], check=True)
    print(xid, flush=True)
    return False


win.connect("map-event", mapped)
win.show_all()
Gtk.main()
