// The desktop picture of each screen on Linux: the workspace's own store and the
// running desktop's setting (DesktopPicture.cpp describes both).
#pragma once

#include <QString>

#include <string>

namespace native::desktop_picture {

// Paths are the file system's bytes, which need not be UTF-8.

// $XDG_CONFIG_HOME/toolkit/desktop-pictures.ini, ~/.config when the variable is
// unset or relative; empty when no home folder is known.
QString StorePath();

// The absolute path of the screen's picture; empty when none is known.
std::string Current(int screen);

// Records and applies a picture. A path that is not an existing file, or not a
// file the toolkit opens as a picture, is refused with a message in *error
// (when given) and changes nothing; so is one the store cannot record.
bool Set(int screen, const std::string& path, QString* error);

// A double-quoted JavaScript string literal holding text.
QString JsStringLiteral(const QString& text);

// The Plasma shell script that puts the picture at path on every desktop.
QString PlasmaScript(const std::string& path);

} // namespace native::desktop_picture
