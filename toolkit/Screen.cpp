#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace tk {

namespace Screen {
namespace {
// The main screen first, then the others in the system's order.
QList<QScreen*> Screens() {
    QList<QScreen*> all = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && all.removeOne(primary)) all.prepend(primary);
    return all;
}
QScreen* At(int64_t index) {
    QList<QScreen*> all = Screens();
    if (index < 0 || index >= all.size())
        throw OutOfBoundsException("screen " + std::to_string(index) + " does not exist");
    return all[int(index)];
}
} // namespace

int64_t Count() { return QGuiApplication::screens().size(); }
int64_t Width(int64_t index) { return At(index)->geometry().width(); }
int64_t Height(int64_t index) { return At(index)->geometry().height(); }
} // namespace Screen

} // namespace tk
