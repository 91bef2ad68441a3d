// The desktop picture of each screen on Linux: the workspace's own store and the
// running desktop's setting (DesktopPicture.cpp describes both).
#pragma once

#include <QString>

namespace native::desktop_picture {

// $XDG_CONFIG_HOME/toolkit/desktop-pictures.ini, ~/.config when the variable is
// unset or relative.
QString StorePath();

// The absolute path of the screen's picture; empty when none is known.
QString Current(int screen);

// Records and applies a picture. A path that is not an existing file is refused
// with a message in *error (when given) and changes nothing.
bool Set(int screen, const QString& path, QString* error);

// A double-quoted JavaScript string literal holding text.
QString JsStringLiteral(const QString& text);

// The Plasma shell script that puts the picture at path on every desktop.
QString PlasmaScript(const QString& path);

} // namespace native::desktop_picture
