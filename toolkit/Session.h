#pragma once
// The login session a program starts in: its display and its session bus.
// Internal to toolkit/ and native/ (it names Qt types).

#include <QProcessEnvironment>

class QApplication;

namespace tk {

// Makes the Qt application object, or ends the process with status 1 and one
// line on stderr when the platform needs a display and there is none (no
// DISPLAY or WAYLAND_DISPLAY, or one that cannot be opened). Platforms that
// need no display (offscreen, minimal, vnc, ...) are left alone.
QApplication* NewApplicationOnDisplay(int& argc, char** argv);

// Whether a session D-Bus runs for this login: DBUS_SESSION_BUS_ADDRESS is set,
// or a socket lies at $XDG_RUNTIME_DIR/bus. Decided once per process; every use
// of the session bus or of GSettings asks here first. When none runs, libdbus
// and GIO are pointed at the standard place where none listens, so that no
// library in the process autolaunches a daemon that would outlive it.
bool SessionBusRunning();

// The environment for programs the toolkit starts: the process's own, without
// what the toolkit set for itself above.
QProcessEnvironment ChildProcessEnvironment();

} // namespace tk
