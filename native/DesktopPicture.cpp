// The desktop picture of each screen.
//
// Store: $XDG_CONFIG_HOME/toolkit/desktop-pictures.ini (~/.config when
// XDG_CONFIG_HOME is unset or relative), an INI file with one entry per screen
// under [Screens], keyed by screen index (0 is the main screen), the value the
// picture's absolute path (a path whose bytes are not UTF-8 is kept as a byte
// array, @ByteArray(...)). The file is replaced atomically on each change; a
// store that cannot be read or written is left as it is and the failure logged
// (category "native").
//
// Setting a picture accepts only an existing file (not a folder) that opens as
// a picture; anything else is refused and changes nothing. An accepted picture is recorded in the store,
// then handed to the running desktop where it offers a way, for all its screens:
//  - GNOME: when the GSettings schema org.gnome.desktop.background is
//    installed, "picture-uri" and (where the schema has it) "picture-uri-dark"
//    become the picture's file:// URI.
//  - KDE Plasma: when org.kde.plasmashell is on the session bus, a shell script
//    sets the picture of every desktop.
//  - XFCE: when XDG_CURRENT_DESKTOP names XFCE and xfconf-query is on PATH,
//    every /backdrop/screen0/.../last-image property becomes the path.
// A desktop that refuses or is absent is not an error.
//
// Reading prefers what the desktop reports: GNOME's picture-uri when the schema
// is installed, the key was set (or this is a GNOME session) and it names an
// existing file, else the store's entry,
// else the system's default picture (the first, by name, of the system folder's
// Library/Desktop Pictures); no picture when there is none of these.

#include <glib.h>

#include "DesktopPicture.h"
#include "GnomeBackground.h"

#include "../toolkit/FolderItem.h"
#include "../toolkit/Session.h"
#include "../toolkit/Picture.h"
#include "../toolkit/Plugin.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcNative)

namespace native::desktop_picture {

namespace {
QString StoreKey(int screen) { return QStringLiteral("Screens/%1").arg(screen); }

// ---------------------------------------------------------------- GNOME

// Whether GNOME's setting can name a picture here at all: on a GNOME session,
// or once some settings backend may hold a value set by someone (its store
// exists, or a backend was chosen). Only then is GIO loaded for it.
bool GnomeMayHaveAPicture() {
    if (gnome::Loaded()) return true;
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive)) return true;
    if (!tk::SessionBusRunning()) return false; // settings stay in this process's memory then
    // A backend in memory holds only what this process set, through the plug-in.
    if (const QByteArray backend = qgetenv("GSETTINGS_BACKEND"); !backend.isEmpty()) return backend != "memory";
    const std::string config = tk::SpecialFolder::ConfigPath();
    struct stat st {};
    return !config.empty() && (::stat((config + "/dconf/user").c_str(), &st) == 0 ||
                               ::stat((config + "/glib-2.0/settings/keyfile").c_str(), &st) == 0);
}

std::string GnomeCurrent() {
    if (!GnomeMayHaveAPicture()) return std::string();
    const gnome::Api* api = gnome::Plugin();
    return api ? api->Current() : std::string();
}

void ApplyGnome(const std::string& path) {
    if (const gnome::Api* api = gnome::Plugin()) api->Apply(path);
}

// ---------------------------------------------------------------- KDE Plasma

void ApplyPlasma(const std::string& path) {
    if (!tk::SessionBusRunning()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return;
    const QString service = QStringLiteral("org.kde.plasmashell");
    if (!bus.interface()->isServiceRegistered(service).value()) return;
    QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/PlasmaShell"),
                                                    QStringLiteral("org.kde.PlasmaShell"),
                                                    QStringLiteral("evaluateScript"));
    m << PlasmaScript(path);
    // Not waited for: the random display sets pictures from a timer.
    bus.send(m);
}

// ---------------------------------------------------------------- XFCE

void ApplyXfce(const std::string& path) {
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    bool xfce = false;
    for (const QString& d : desktops)
        if (d.contains(QLatin1String("XFCE"), Qt::CaseInsensitive)) xfce = true;
    if (!xfce || !tk::SessionBusRunning()) return; // xfconf-query asks xfconfd over the bus
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xfconf-query"));
    if (tool.isEmpty()) return;

    const QString channel = QStringLiteral("xfce4-desktop");
    QProcess list;
    list.start(tool, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    if (!list.waitForFinished(3000) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0) {
        list.kill();
        list.waitForFinished(1000);
        return;
    }
    const QStringList properties = QString::fromLocal8Bit(list.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (QString property : properties) {
        property = property.trimmed();
        // One property per monitor and workspace: /backdrop/screen0/<monitor>/<workspace>/last-image.
        if (!property.startsWith(QLatin1String("/backdrop/screen0/")) || !property.endsWith(QLatin1String("/last-image")))
            continue;
        // GLib's spawn takes the path's own bytes, which QProcess cannot.
        const QByteArray toolBytes = QFile::encodeName(tool), propertyBytes = property.toUtf8();
        const char* argv[] = {toolBytes.constData(), "-c", "xfce4-desktop", "-p", propertyBytes.constData(), "-s",
                              path.c_str(), nullptr};
        g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    }
}
} // namespace

QString StorePath() {
    const std::string config = tk::SpecialFolder::ConfigPath();
    if (config.empty()) return QString();
    return QFile::decodeName(QByteArray::fromStdString(config)) + QStringLiteral("/toolkit/desktop-pictures.ini");
}

// Like the original platform, a screen nobody gave a picture shows the system's
// default one: the first picture (by name) of its desktop pictures folder.
// Start-up asks three times: the folder is walked again only when it changed
// (another inode or modification time) or the picture found is no file any more.
std::string SystemDefault() {
    auto folder = tk::SpecialFolder::System()->Child("Library")->Child("Desktop Pictures");
    struct stat dir {};
    if (::stat(folder->NativePath().c_str(), &dir) != 0) return std::string();
    static std::mutex mutex;
    static struct {
        std::string folder, first;
        dev_t device = 0;
        ino_t inode = 0;
        struct timespec modified {};
        bool racy = true;
    } known;
    std::lock_guard lock(mutex);
    if (!known.racy && known.folder == folder->NativePath() && known.device == dir.st_dev && known.inode == dir.st_ino &&
        known.modified.tv_sec == dir.st_mtim.tv_sec && known.modified.tv_nsec == dir.st_mtim.tv_nsec) {
        struct stat st {};
        if (known.first.empty() || (::stat(known.first.c_str(), &st) == 0 && S_ISREG(st.st_mode))) return known.first;
    }
    std::string first, firstShown;
    for (int64_t i = 1, n = folder->Count(); i <= n; ++i) {
        auto entry = folder->ChildAt(i);
        const QString shown = QString::fromStdString(entry->Name());
        const QString suffix = shown.section(QLatin1Char('.'), -1).toLower();
        if (!shown.contains(QLatin1Char('.')) || (suffix != QLatin1String("jpg") && suffix != QLatin1String("png") &&
                                                   suffix != QLatin1String("heic")))
            continue;
        struct stat st {};
        if (::stat(entry->NativePath().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (first.empty() || QString::compare(shown, QString::fromStdString(firstShown), Qt::CaseInsensitive) < 0) {
            first = entry->NativePath();
            firstShown = entry->Name();
        }
    }
    known = {folder->NativePath(), first, dir.st_dev, dir.st_ino, dir.st_mtim, tk::ChangedJustNow(dir.st_mtim)};
    return first;
}

namespace {
// The stored path: text, or the bytes themselves for a path that is not UTF-8.
std::string StoredPath(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
    return QFile::encodeName(value.toString()).toStdString();
}
QVariant StoreValue(const std::string& path) {
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes) return text;
    return bytes;
}

// Records the picture without ever damaging the store in place: a store that
// is there but cannot be read as one is left alone, and the new one is
// written beside it and renamed over it (QSettings saves through QSaveFile).
bool Record(int screen, const std::string& path, QString* problem) {
    const QString storePath = StorePath();
    if (storePath.isEmpty()) {
        *problem = QStringLiteral("no home folder, so no place for the store");
        return false;
    }
    const QFileInfo existing(storePath);
    if (existing.exists() || existing.isSymLink()) {
        QFile probe(storePath);
        if (!existing.isFile() || !probe.open(QIODevice::ReadOnly)) {
            *problem = existing.isFile() ? probe.errorString() : QStringLiteral("not a regular file");
            return false;
        }
    }
    QSettings store(storePath, QSettings::IniFormat);
    if (store.status() != QSettings::NoError) {
        *problem = QStringLiteral("it cannot be read as a store");
        return false;
    }
    store.setValue(StoreKey(screen), StoreValue(path));
    store.sync();
    if (store.status() != QSettings::NoError) {
        *problem = QStringLiteral("it cannot be written");
        return false;
    }
    return true;
}
} // namespace

std::string Current(int screen) {
    std::string path = GnomeCurrent();
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    path.clear();
    // Only a regular file is read: opening a FIFO in its place would wait for a writer.
    if (const QString storePath = StorePath(); !storePath.isEmpty() && QFileInfo(storePath).isFile()) {
        QSettings store(storePath, QSettings::IniFormat);
        path = StoredPath(store.value(StoreKey(screen)));
    }
    return path.empty() ? SystemDefault() : path;
}

bool Set(int screen, const std::string& path, QString* error) {
    auto refuse = [error](const QString& message) {
        if (error) *error = message;
        return false;
    };
    const QString shown = QString::fromStdString(tk::DisplayText(path));
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return refuse(QStringLiteral("The file \"%1\" does not exist.").arg(shown));
    if (!S_ISREG(st.st_mode)) return refuse(QStringLiteral("\"%1\" is not a file.").arg(shown));
    // The desktop shows nothing for a file that is no picture; keep what it shows now.
    const tk::FolderItem file(path);
    // A header alone is not enough: data that end early or are damaged show nothing.
    const tk::Ref<tk::Picture> picture = tk::Picture::Open(file);
    if (!picture || !picture->Decodes()) return refuse(QStringLiteral("\"%1\" is not a picture.").arg(shown));
    std::string absolute = path;
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        absolute = std::string(cwd ? cwd : "") + "/" + path;
        std::free(cwd);
    }

    if (QString problem; !Record(screen, absolute, &problem)) {
        qCWarning(lcNative).noquote() << "The desktop picture could not be recorded in" << StorePath() << "-" << problem;
        return refuse(QStringLiteral("The desktop picture could not be recorded in \"%1\".").arg(StorePath()));
    }

    ApplyGnome(absolute);
    ApplyPlasma(absolute);
    ApplyXfce(absolute);
    return true;
}

QString JsStringLiteral(const QString& text) {
    // A JSON string is a JavaScript string literal, except that older engines end
    // a line at U+2028 and U+2029 inside one.
    QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    literal = literal.mid(1, literal.size() - 2); // drop the array's brackets
    literal.replace(QChar(0x2028), QLatin1String("\\u2028"));
    literal.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return literal;
}

QString PlasmaScript(const std::string& path) {
    const QString url = QString::fromStdString(tk::FileUrl(path));
    return QStringLiteral("var image = %1;\n"
                          "var all = desktops();\n"
                          "for (var i = 0; i < all.length; i++) {\n"
                          "    var d = all[i];\n"
                          "    d.wallpaperPlugin = \"org.kde.image\";\n"
                          "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                          "    d.writeConfig(\"Image\", image);\n"
                          "}\n")
        .arg(JsStringLiteral(url));
}

namespace {
bool loaded = false;
} // namespace

const gnome::Api* gnome::Plugin() {
    const Api* api = tk::plugin::Api<Api>("libToolkitGnome.so", "tkGnomeBackgroundPlugin");
    loaded = api != nullptr;
    return api;
}
bool gnome::Loaded() { return loaded; }

} // namespace native::desktop_picture
