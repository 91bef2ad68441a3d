#include "FolderItem.h"

#include "Application.h"
#include "Session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace tk {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

std::function<bool(const std::string&, const std::vector<std::string>&)>& LaunchFunction() {
    static std::function<bool(const std::string&, const std::vector<std::string>&)> f =
        [](const std::string& program, const std::vector<std::string>& args) {
            QStringList a;
            for (auto& s : args) a << Q(s);
            QProcess p;
            p.setProgram(Q(program));
            p.setArguments(a);
            p.setProcessEnvironment(ChildProcessEnvironment());
            return p.startDetached();
        };
    return f;
}

bool Launch(const std::string& program, const std::vector<std::string>& args) { return LaunchFunction()(program, args); }

// Asks the desktop's file manager over D-Bus; false when none answers.
bool FileManager(const char* method, const QString& path) {
    if (!SessionBusRunning()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("/org/freedesktop/FileManager1"),
                                                    QStringLiteral("org.freedesktop.FileManager1"),
                                                    QString::fromLatin1(method));
    m << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    QDBusMessage r = bus.call(m, QDBus::Block, 2000);
    return r.type() == QDBusMessage::ReplyMessage;
}

// The user's terminal emulator, for ".command" files.
std::vector<std::string> TerminalCommand() {
    std::vector<std::string> candidates;
    if (const char* t = getenv("TERMINAL"); t && *t) candidates.push_back(t);
    for (const char* t : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm"})
        candidates.push_back(t);
    for (auto& c : candidates) {
        QString found = QStandardPaths::findExecutable(Q(c));
        if (!found.isEmpty()) {
            // gnome-terminal takes the command after "--"; the others after "-e".
            if (QFileInfo(found).fileName() == QLatin1String("gnome-terminal")) return {found.toStdString(), "--"};
            return {found.toStdString(), "-e"};
        }
    }
    return {};
}
} // namespace

void SetLaunchFunction(std::function<bool(const std::string&, const std::vector<std::string>&)> f) {
    if (f) LaunchFunction() = std::move(f);
}

FolderItem::FolderItem(std::string nativePath) : path_(std::move(nativePath)) {}

std::string FolderItem::Name() const { return QFileInfo(Q(path_)).fileName().toStdString(); }
bool FolderItem::Exists() const { return QFileInfo::exists(Q(path_)); }
bool FolderItem::IsFolder() const { return QFileInfo(Q(path_)).isDir(); }

Ref<FolderItem> FolderItem::Parent() const {
    QFileInfo fi(Q(path_));
    QString parent = fi.absolutePath();
    if (QDir(Q(path_)).isRoot() || parent.isEmpty()) return nullptr;
    return std::make_shared<FolderItem>(parent.toStdString());
}

Ref<FolderItem> FolderItem::Child(std::string_view name) const {
    if (name.size() > NAME_MAX) return nullptr;
    QDir dir(Q(path_));
    QString n = QString::fromUtf8(name.data(), qsizetype(name.size()));
    QString exact = dir.filePath(n);
    if (!n.isEmpty() && !QFileInfo::exists(exact) && !QFileInfo(exact).isSymLink()) {
        // The programs rely on names that differ only in letter case meeting.
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& e : entries)
            if (QString::compare(e, n, Qt::CaseInsensitive) == 0) return std::make_shared<FolderItem>(dir.filePath(e).toStdString());
    }
    QFileInfo fi(exact);
    if (fi.isSymLink()) {
        QString target = fi.symLinkTarget();
        if (!target.isEmpty()) return std::make_shared<FolderItem>(target.toStdString());
    }
    return std::make_shared<FolderItem>(exact.toStdString());
}

const std::vector<std::string>& FolderItem::Entries() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        entries_.clear();
        listedAt_ = -1;
        return entries_;
    }
    int64_t changed = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (changed != listedAt_) {
        entries_.clear();
        const QStringList names = QDir(Q(path_)).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& n : names) entries_.push_back(n.toStdString());
        listedAt_ = changed;
    }
    return entries_;
}

int64_t FolderItem::Count() const { return int64_t(Entries().size()); }

Ref<FolderItem> FolderItem::ChildAt(int64_t index) const {
    const auto& e = Entries();
    if (index < 1 || index > int64_t(e.size()))
        throw OutOfBoundsException("folder entry " + std::to_string(index) + " out of range");
    return std::make_shared<FolderItem>(path_ + (path_.empty() || path_.back() != '/' ? "/" : "") + e[size_t(index - 1)]);
}

void FolderItem::CreateFolder() const {
    if (::mkdir(path_.c_str(), 0777) != 0) {
        int err = errno;
        throw IOException("cannot create folder " + path_ + ": " + std::strerror(err), err);
    }
}

Ref<FolderItem> GetFolderItem(const std::string& path, int64_t pathMode) {
    if (pathMode != 0) throw UnsupportedOperationException("path mode " + std::to_string(pathMode) + " is not supported");
    std::string bundle = RunningBundlePath();
    QString base = bundle.empty() ? QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
                                  : QFileInfo(Q(bundle)).absolutePath();
    if (path.empty()) return std::make_shared<FolderItem>(base.toStdString());
    return std::make_shared<FolderItem>(QDir(base).absoluteFilePath(Q(path)).toStdString());
}

std::string BundleExecutable(const std::string& bundlePath) {
    QFileInfo fi(Q(bundlePath));
    QString name = fi.fileName();
    if (name.endsWith(QLatin1String(".app"))) name.chop(4);
    return (fi.absoluteFilePath() + QStringLiteral("/Contents/MacOS/") + name).toStdString();
}

void FolderItem::Open(bool activate) const {
    QFileInfo fi(Q(path_));
    if (!fi.exists()) return;
    if (fi.isDir() && fi.fileName().endsWith(QLatin1String(".app"))) {
        if (activate && ActivateRunningBundle(fi.absoluteFilePath().toStdString())) return;
        std::string exe = BundleExecutable(path_);
        if (QFileInfo(Q(exe)).isExecutable()) Launch(exe, {});
        return;
    }
    if (fi.isDir()) {
        if (!FileManager("ShowFolders", fi.absoluteFilePath())) Launch("xdg-open", {fi.absoluteFilePath().toStdString()});
        return;
    }
    if (fi.suffix() == QLatin1String("command")) {
        std::vector<std::string> term = TerminalCommand();
        if (!term.empty()) {
            std::vector<std::string> args(term.begin() + 1, term.end());
            args.push_back("/bin/bash");
            args.push_back(fi.absoluteFilePath().toStdString());
            if (Launch(term[0], args)) return;
        }
    }
    Launch("xdg-open", {fi.absoluteFilePath().toStdString()});
}

namespace SpecialFolder {
Ref<FolderItem> System() {
    const char* env = getenv("TOOLKIT_SYSTEM_FOLDER");
    return std::make_shared<FolderItem>(env && *env ? std::string(env) : std::string("/System"));
}
// The user's folders always exist on the platform the programs were written
// for; an XDG folder not made yet is made on first use.
static Ref<FolderItem> Standard(QStandardPaths::StandardLocation l) {
    QString p = QStandardPaths::writableLocation(l);
    if (p.isEmpty()) return nullptr;
    if (l != QStandardPaths::HomeLocation && !QFileInfo::exists(p)) QDir().mkpath(p);
    return std::make_shared<FolderItem>(p.toStdString());
}
Ref<FolderItem> Pictures() { return Standard(QStandardPaths::PicturesLocation); }
Ref<FolderItem> Desktop() { return Standard(QStandardPaths::DesktopLocation); }
Ref<FolderItem> UserHome() { return Standard(QStandardPaths::HomeLocation); }
} // namespace SpecialFolder

} // namespace tk
