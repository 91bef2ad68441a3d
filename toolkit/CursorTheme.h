// The desktop's X cursor theme, for the cursors Qt has no shape for. Private to toolkit/.
#pragma once

#include <QImage>

namespace tk {

// Loads the theme's cursor of that name ("zoom-in") at the theme's size: the
// X cursor theme the desktop uses (the display's resources, XCURSOR_THEME and
// XCURSOR_SIZE), else the "default" theme. False when the theme has none.
bool LoadThemeCursor(const char* name, QImage& image, int& hotX, int& hotY);

} // namespace tk
