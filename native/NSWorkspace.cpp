// NSWorkspace: the file manager and the default applications.
#include "Internal.h"

#include "../toolkit/FolderItem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace native {

namespace {
struct WorkspaceObject : objc_object {
    using objc_object::objc_object;
};

bool ShowItems(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    m << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    return bus.call(m, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}
} // namespace

Result NSWorkspace_sharedWorkspace(id, const std::vector<Arg>&) { return Obj(Shared<WorkspaceObject>("NSWorkspace")); }

// Shows the file selected in the file manager; nothing is moved.
Result NSWorkspace_selectFile_inFileViewerRootedAtPath(id, const std::vector<Arg>& a) {
    QString file = QTextOf(ObjectArg(a, 0));
    QString root = QTextOf(ObjectArg(a, 1));
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        if (ShowItems(file)) return Flag(true);
        tk::FolderItem(QFileInfo(file).absolutePath().toStdString()).Open(true);
        return Flag(true);
    }
    if (!root.isEmpty() && QFileInfo(root).isDir()) {
        tk::FolderItem(root.toStdString()).Open(true);
        return Flag(true);
    }
    return Flag(false);
}

// Opens a file or folder; "Finder" stands for the desktop's file manager. A path
// that does not exist opens nothing.
Result NSWorkspace_openFile_withApplication(id, const std::vector<Arg>& a) {
    QString path = QTextOf(ObjectArg(a, 0));
    if (path.isEmpty() || !QFileInfo::exists(path)) return Flag(false);
    tk::FolderItem(path.toStdString()).Open(true);
    return Flag(true);
}

} // namespace native
