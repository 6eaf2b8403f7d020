"""Stands in for a desktop's notification server on a private session bus.

Usage: notification_server.py RECORD READY
Owns org.freedesktop.Notifications; for each Notify call it writes the application name, the
summary and the body, each in brackets, to RECORD (as UTF-8, which is all D-Bus carries). It
makes the file READY once it owns the name.
"""
import os
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
    <arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
</interface></node>"""

record, ready = sys.argv[1], sys.argv[2]


def called(_connection, _sender, _path, _interface, method, parameters, invocation):
    if method == "Notify":
        app_name, _, _, summary, body = parameters.unpack()[:5]
        with open(record + ".part", "w", encoding="utf-8") as out:
            out.write("[%s][%s][%s]" % (app_name, summary, body))
        os.rename(record + ".part", record)
        invocation.return_value(GLib.Variant("(u)", (1,)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "body-markup"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "zerudud", "1", "1.2")))


def bus_acquired(connection, _name):
    interface = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", interface, called, None, None)


def name_acquired(_connection, _name):
    open(ready, "w").close()


def name_lost(_connection, _name):
    sys.exit("notification_server.py: cannot own org.freedesktop.Notifications")


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, bus_acquired, name_acquired, name_lost)
GLib.MainLoop().run()
