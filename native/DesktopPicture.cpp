// The desktop picture of each screen.
//
// Store: $XDG_CONFIG_HOME/toolkit/desktop-pictures.ini (~/.config when
// XDG_CONFIG_HOME is unset or relative), an INI file with one entry per screen
// under [Screens], keyed by screen index (0 is the main screen), the value the
// picture's absolute path. The file is replaced atomically on each change.
//
// Setting a picture accepts only an existing file (not a folder); anything else
// is refused and changes nothing. An accepted picture is recorded in the store,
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

// GIO before Qt: its headers name a member "signals", which Qt defines away.
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include "DesktopPicture.h"

#include "../toolkit/FolderItem.h"
#include "../toolkit/Session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace native::desktop_picture {

namespace {
constexpr const char* kGnomeSchema = "org.gnome.desktop.background";

QString StoreKey(int screen) { return QStringLiteral("Screens/%1").arg(screen); }

// ---------------------------------------------------------------- GNOME

// Without a session bus the default backend (dconf) would make D-Bus
// autolaunch a daemon; no desktop listens then, so settings stay in memory.
GSettingsBackend* Backend() {
    if (tk::SessionBusRunning()) return nullptr;
    static GSettingsBackend* memory = g_memory_settings_backend_new();
    return memory;
}

// The background settings, or null when the schema is not installed (creating
// settings of a missing schema would abort the process).
GSettings* GnomeSettings(GSettingsSchema** schemaOut) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeSchema, TRUE);
    if (!schema) return nullptr;
    GSettings* settings = g_settings_new_full(schema, Backend(), nullptr);
    *schemaOut = schema;
    return settings;
}

bool HasStringKey(GSettingsSchema* schema, const char* key) {
    if (!g_settings_schema_has_key(schema, key)) return false;
    GSettingsSchemaKey* k = g_settings_schema_get_key(schema, key);
    bool isString = g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING);
    g_settings_schema_key_unref(k);
    return isString;
}

QString GnomeCurrent() {
    GSettingsSchema* schema = nullptr;
    GSettings* settings = GnomeSettings(&schema);
    if (!settings) return {};
    QString path;
    // The schema's own default names a picture of GNOME's; it counts only on a
    // GNOME session or once someone has set the key.
    GVariant* userValue = HasStringKey(schema, "picture-uri") ? g_settings_get_user_value(settings, "picture-uri") : nullptr;
    bool meaningful = userValue || qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    if (userValue) g_variant_unref(userValue);
    if (meaningful) {
        gchar* uri = g_settings_get_string(settings, "picture-uri");
        if (uri && *uri) {
            // Null for anything but a file URI.
            if (gchar* file = g_filename_from_uri(uri, nullptr, nullptr)) {
                path = QString::fromLocal8Bit(file);
                g_free(file);
            }
        }
        g_free(uri);
    }
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    return path;
}

void ApplyGnome(const QString& path) {
    GSettingsSchema* schema = nullptr;
    GSettings* settings = GnomeSettings(&schema);
    if (!settings) return;
    // g_filename_to_uri escapes spaces, '#', '%' and non-ASCII bytes.
    gchar* uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    if (uri) {
        for (const char* key : {"picture-uri", "picture-uri-dark"})
            if (HasStringKey(schema, key)) g_settings_set_string(settings, key, uri);
        if (!Backend()) g_settings_sync(); // the default backend's writes; memory has none pending
        g_free(uri);
    }
    g_object_unref(settings);
    g_settings_schema_unref(schema);
}

// ---------------------------------------------------------------- KDE Plasma

void ApplyPlasma(const QString& path) {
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

void ApplyXfce(const QString& path) {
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
        QProcess set;
        set.start(tool, {QStringLiteral("-c"), channel, QStringLiteral("-p"), property, QStringLiteral("-s"), path});
        if (!set.waitForFinished(3000)) {
            set.kill();
            set.waitForFinished(1000);
        }
    }
}
} // namespace

QString StorePath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/toolkit/desktop-pictures.ini");
}

// Like the original platform, a screen nobody gave a picture shows the system's
// default one: the first picture (by name) of its desktop pictures folder.
QString SystemDefault() {
    auto folder = tk::SpecialFolder::System()->Child("Library")->Child("Desktop Pictures");
    const QStringList entries = QDir(QString::fromStdString(folder->NativePath()))
        .entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.heic")},
                   QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (entries.isEmpty()) return QString();
    return QDir(QString::fromStdString(folder->NativePath())).filePath(entries.first());
}

QString Current(int screen) {
    QString path = GnomeCurrent();
    if (!path.isEmpty() && QFileInfo(path).isFile()) return path;
    QSettings store(StorePath(), QSettings::IniFormat);
    path = store.value(StoreKey(screen)).toString();
    return path.isEmpty() ? SystemDefault() : path;
}

bool Set(int screen, const QString& path, QString* error) {
    auto refuse = [error](const QString& message) {
        if (error) *error = message;
        return false;
    };
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) return refuse(QStringLiteral("The file \"%1\" does not exist.").arg(path));
    if (!file.isFile()) return refuse(QStringLiteral("\"%1\" is not a file.").arg(path));
    const QString absolute = file.absoluteFilePath();

    QSettings store(StorePath(), QSettings::IniFormat);
    store.setValue(StoreKey(screen), absolute);
    store.sync();
    if (store.status() != QSettings::NoError)
        return refuse(QStringLiteral("The desktop picture could not be recorded in \"%1\".").arg(StorePath()));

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

QString PlasmaScript(const QString& path) {
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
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

} // namespace native::desktop_picture
