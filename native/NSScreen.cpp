// NSScreen: the screens, index 0 being the main screen.
#include "Internal.h"

#include <QGuiApplication>
#include <QScreen>

namespace native {

Result NSScreen_mainScreen(id, const std::vector<Arg>&) {
    if (QGuiApplication::screens().isEmpty()) return None();
    return Obj(Shared<ScreenObject>("NSScreen"));
}

} // namespace native
