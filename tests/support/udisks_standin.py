#!/usr/bin/python3
# A stand-in for udisks2, for tests: owns org.freedesktop.UDisks2 on the bus named by
# DBUS_SYSTEM_BUS_ADDRESS, describes the volumes given on the command line through the object
# manager, and records the calls that take a stick away.
#   udisks_standin.py LOG "MOUNT\tIDTYPE\tLABEL\tSIZE\tREMOVABLE\tBUSY"...
# Each volume is a block device /org/freedesktop/UDisks2/block_devices/standinN (Block, Filesystem)
# on a drive /org/freedesktop/UDisks2/drives/StandinN (Drive). Filesystem.Unmount appends
# "Unmount <block path>" to LOG (and refuses with DeviceBusy for a busy volume); Drive.PowerOff
# appends "PowerOff <drive path>". Prints "ready" once the name is owned. UDISKS_STANDIN_SLOW_MS in
# the environment: GetManagedObjects answers that late (a daemon slow to answer).
import os
import sys

from gi.repository import Gio, GLib

ROOT = "/org/freedesktop/UDisks2"
XML = """
<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects">
      <arg type="a{oa{sa{sv}}}" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Filesystem">
    <method name="Unmount"><arg type="a{sv}" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Drive">
    <method name="PowerOff"><arg type="a{sv}" direction="in"/></method>
  </interface>
</node>
"""

log_path = sys.argv[1]
volumes = []
for i, spec in enumerate(sys.argv[2:]):
    mount, fstype, label, size, removable, busy = spec.split("\t")
    volumes.append({
        "block": f"{ROOT}/block_devices/standin{i}",
        "drive": f"{ROOT}/drives/Standin{i}",
        "mount": mount,
        "type": fstype,
        "label": label,
        "size": int(size),
        "removable": removable == "1",
        "busy": busy == "1",
        "mounted": True,
    })


def record(line):
    fd = os.open(log_path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, (line + "\n").encode())
    finally:
        os.close(fd)


def managed_objects():
    objects = {}
    for v in volumes:
        mounts = [v["mount"].encode() + b"\0"] if v["mounted"] else []
        objects[v["block"]] = {
            "org.freedesktop.UDisks2.Block": {
                "Device": GLib.Variant("ay", b"/dev/standin\0"),
                "DeviceNumber": GLib.Variant("t", 0),
                "IdType": GLib.Variant("s", v["type"]),
                "IdLabel": GLib.Variant("s", v["label"]),
                "Size": GLib.Variant("t", v["size"]),
                "Drive": GLib.Variant("o", v["drive"]),
            },
            "org.freedesktop.UDisks2.Filesystem": {
                "MountPoints": GLib.Variant("aay", mounts),
            },
        }
        objects[v["drive"]] = {
            "org.freedesktop.UDisks2.Drive": {
                "Removable": GLib.Variant("b", v["removable"]),
                "MediaRemovable": GLib.Variant("b", v["removable"]),
                "Ejectable": GLib.Variant("b", v["removable"]),
                "ConnectionBus": GLib.Variant("s", "usb" if v["removable"] else ""),
                "CanPowerOff": GLib.Variant("b", True),
            },
        }
    return GLib.Variant("(a{oa{sa{sv}}})", (objects,))


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if interface == "org.freedesktop.DBus.ObjectManager" and method == "GetManagedObjects":
        slow = int(os.environ.get("UDISKS_STANDIN_SLOW_MS", "0"))
        if slow > 0:
            def answer():
                invocation.return_value(managed_objects())
                return False
            GLib.timeout_add(slow, answer)
        else:
            invocation.return_value(managed_objects())
        return
    for v in volumes:
        if method == "Unmount" and path == v["block"]:
            record(f"Unmount {path}")
            if v["busy"]:
                invocation.return_dbus_error("org.freedesktop.UDisks2.Error.DeviceBusy",
                                             f"Error unmounting {v['mount']}: target is busy")
                return
            if not v["mounted"]:
                invocation.return_dbus_error("org.freedesktop.UDisks2.Error.NotMounted", "Not mounted")
                return
            v["mounted"] = False
            invocation.return_value(None)
            return
        if method == "PowerOff" and path == v["drive"]:
            record(f"PowerOff {path}")
            invocation.return_value(None)
            return
    invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", f"{interface}.{method} on {path}")


def main():
    address = os.environ["DBUS_SYSTEM_BUS_ADDRESS"]
    bus = Gio.DBusConnection.new_for_address_sync(
        address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object(ROOT, node.interfaces[0], on_call, None, None)
    for v in volumes:
        bus.register_object(v["block"], node.interfaces[1], on_call, None, None)
        bus.register_object(v["drive"], node.interfaces[2], on_call, None, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.UDisks2", Gio.BusNameOwnerFlags.NONE,
                                   acquired, lambda *_: loop.quit())
    loop.run()


main()
