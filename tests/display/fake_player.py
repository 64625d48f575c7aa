"""A stand-in media player on the session bus, speaking just enough MPRIS.

    fake_player.py NAME STATUS LOG [--hung]

Owns org.mpris.MediaPlayer2.NAME with PlaybackStatus STATUS, writes every
call it gets to LOG ("Get PlaybackStatus", "Pause"...), and with --hung never
answers at all, like a player that froze."""
import sys

import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

XML = """
<node>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Pause"/>
    <method name="Play"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <property name="PlaybackStatus" type="s" access="read"/>
  </interface>
</node>
"""

name, status, log_path = sys.argv[1:4]
hung = "--hung" in sys.argv
state = {"status": status}


def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


def method(conn, sender, path, iface, member, params, invocation):
    log(member)
    if hung:
        return  # never answered
    if member in ("Pause", "Stop"):
        state["status"] = "Paused" if member == "Pause" else "Stopped"
    invocation.return_value(None)


def get_property(conn, sender, path, iface, prop):
    log(f"Get {prop}")
    if hung:
        GLib.usleep(10 * 1000 * 1000)  # the call times out on the caller's side first
    return GLib.Variant("s", state["status"])


def bus_acquired(conn, _name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object("/org/mpris/MediaPlayer2", info, method, get_property, None)


def name_acquired(_conn, _name):
    log("ready")


Gio.bus_own_name(Gio.BusType.SESSION, f"org.mpris.MediaPlayer2.{name}", Gio.BusNameOwnerFlags.NONE,
                 bus_acquired, name_acquired, None)
GLib.MainLoop().run()
