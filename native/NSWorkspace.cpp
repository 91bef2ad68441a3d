// NSWorkspace: the file manager, the default applications and the desktop
// picture of each screen (DesktopPicture.cpp: where it is kept and how the
// running desktop is told).
#include "DesktopPicture.h"
#include "Internal.h"

#include "../toolkit/FolderItem.h"
#include "../toolkit/Session.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace native {

namespace {
struct WorkspaceObject : objc_object {
    using objc_object::objc_object;
};

// The options of a desktop picture. Linux desktops take no per-call scaling or
// fill options, so none are kept; the program only hands the object back.
struct DictionaryObject : objc_object {
    using objc_object::objc_object;
};

struct ErrorObject : objc_object {
    using objc_object::objc_object;
    std::string message;
};

// The screen argument's index; -1 for nil.
int ScreenIndexArg(const std::vector<Arg>& a, size_t i) {
    id o = ObjectArg(a, i);
    if (!o) return -1;
    auto* screen = dynamic_cast<ScreenObject*>(o);
    if (!screen) throw tk::InvalidArgumentException("object of class " + ClassNameOf(o) + " is not a screen");
    return screen->index;
}

bool ShowItems(const std::string& path) {
    if (!tk::SessionBusRunning()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    m << QStringList{QString::fromStdString(tk::FileUrl(path))} << QString();
    return bus.call(m, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}
} // namespace

Result NSWorkspace_sharedWorkspace(id, const std::vector<Arg>&) { return Obj(Shared<WorkspaceObject>("NSWorkspace")); }

// Shows the file selected in the file manager; nothing is moved. Paths are
// the file system's bytes.
Result NSWorkspace_selectFile_inFileViewerRootedAtPath(id, const std::vector<Arg>& a) {
    const std::string file = TextOf(ObjectArg(a, 0));
    const std::string root = TextOf(ObjectArg(a, 1));
    if (!file.empty() && tk::FolderItem(file).Exists()) {
        if (ShowItems(file)) return Flag(true);
        tk::NotNil(tk::FolderItem(file).Parent(), "folder")->Open(true);
        return Flag(true);
    }
    if (!root.empty() && tk::FolderItem(root).IsFolder()) {
        tk::FolderItem(root).Open(true);
        return Flag(true);
    }
    return Flag(false);
}

// Opens a file or folder; "Finder" stands for the desktop's file manager. A path
// that does not exist opens nothing.
Result NSWorkspace_openFile_withApplication(id, const std::vector<Arg>& a) {
    const std::string path = TextOf(ObjectArg(a, 0));
    if (path.empty() || !tk::FolderItem(path).Exists()) return Flag(false);
    tk::FolderItem(path).Open(true);
    return Flag(true);
}

Result NSWorkspace_desktopImageURLForScreen(id, const std::vector<Arg>& a) {
    int screen = ScreenIndexArg(a, 0);
    if (screen < 0) return None();
    std::string path = desktop_picture::Current(screen);
    return path.empty() ? None() : Obj(NewFileURL(path));
}

Result NSWorkspace_desktopImageOptionsForScreen(id, const std::vector<Arg>& a) {
    if (ScreenIndexArg(a, 0) < 0) return None();
    return Obj(New<DictionaryObject>("NSDictionary"));
}

// Options are accepted and ignored (see DictionaryObject). On refusal *error,
// when the caller asked for it, describes why.
Result NSWorkspace_setDesktopImageURL_forScreen_options_error(id, const std::vector<Arg>& a) {
    std::string path = TextOf(ObjectArg(a, 0));
    int screen = ScreenIndexArg(a, 1);
    (void)ObjectArg(a, 2);
    id* errorOut = ObjectPointerArg(a, 3);
    QString message;
    bool done = false;
    if (screen < 0) message = QStringLiteral("No screen was given for the desktop picture.");
    else done = desktop_picture::Set(screen, path, &message);
    if (!done && errorOut) {
        auto* e = New<ErrorObject>("NSError");
        e->message = message.toStdString();
        *errorOut = e;
    }
    return Flag(done);
}

// No option is kept (see DictionaryObject), so no key has a value.
Result NSDictionary_objectForKey(id, const std::vector<Arg>& a) {
    (void)ObjectArg(a, 0);
    return None();
}

Result NSError_localizedDescription(id self, const std::vector<Arg>&) {
    return Obj(NewString(static_cast<ErrorObject*>(self)->message));
}

} // namespace native
