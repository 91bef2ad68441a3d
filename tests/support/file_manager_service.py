#!/usr/bin/python3
# A stand-in file manager on a test's private session bus: owns
# org.freedesktop.FileManager1 and writes one line per call to LOG,
# "Method uri uri...", before it answers.
# Usage: file_manager_service.py LOG
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.log = log

    def record(self, method, uris):
        with open(self.log, "a", encoding="utf-8") as f:
            f.write(" ".join([method] + [str(u) for u in uris]) + "\n")

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        self.record("ShowItems", uris)

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup_id):
        self.record("ShowFolders", uris)

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItemProperties(self, uris, startup_id):
        self.record("ShowItemProperties", uris)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = FileManager(bus, sys.argv[1])
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
