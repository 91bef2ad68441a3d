#include <glib.h>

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
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

std::function<bool(const std::string&, const std::vector<std::string>&)>& LaunchFunction() {
    // Detached (GLib reaps the intermediate child); arguments go as the bytes
    // they are, so a path that is not UTF-8 reaches the program intact.
    static std::function<bool(const std::string&, const std::vector<std::string>&)> f =
        [](const std::string& program, const std::vector<std::string>& args) {
            // Programs started get the session's environment, not what the
            // toolkit set for itself.
            gchar** env = g_get_environ();
            if (!ChildProcessEnvironment().contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
                env = g_environ_unsetenv(env, "DBUS_SESSION_BUS_ADDRESS");
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
            argv.push_back(nullptr);
            const bool started = g_spawn_async(nullptr, argv.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                               nullptr, nullptr) != FALSE;
            g_strfreev(env);
            return started;
        };
    return f;
}

bool Launch(const std::string& program, const std::vector<std::string>& args) { return LaunchFunction()(program, args); }

// Asks the desktop's file manager over D-Bus; false when none answers.
bool FileManager(const char* method, const std::string& path) {
    if (!SessionBusRunning()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("/org/freedesktop/FileManager1"),
                                                    QStringLiteral("org.freedesktop.FileManager1"),
                                                    QString::fromLatin1(method));
    m << QStringList{QString::fromStdString(FileUrl(path))} << QString();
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

// A Linux file name is bytes; what is not UTF-8 shows as U+FFFD, and only
// for showing: every operation goes by the bytes themselves.
std::string DisplayText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
}

namespace {
std::string_view LastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, std::string_view name) {
    std::string p = folder;
    if (p.empty() || p.back() != '/') p += '/';
    p += name;
    return p;
}

std::string CurrentFolder() {
    std::string buf(4096, '\0');
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

std::string Absolute(const std::string& path) { return !path.empty() && path[0] == '/' ? path : Join(CurrentFolder(), path); }

// "." and ".." taken out by the text alone, as a link's target is resolved.
std::string CleanPath(const std::string& path) {
    std::vector<std::string_view> parts;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (auto part : parts) (out += '/') += part;
    return out.empty() ? "/" : out;
}

bool Stat(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }
bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The absolute path a symbolic link points to (one step); empty when unreadable.
std::string LinkTarget(const std::string& link) {
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
        if (n < 0) return {};
        if (size_t(n) < buf.size()) {
            buf.resize(size_t(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    if (buf.empty()) return {};
    if (buf[0] != '/') {
        const std::string absolute = Absolute(link);
        buf = absolute.substr(0, absolute.rfind('/') + 1) + buf;
    }
    return CleanPath(buf);
}
} // namespace

std::string FileUrl(const std::string& nativePath) {
    const QByteArray path = QByteArray::fromStdString(Absolute(nativePath));
    return "file://" + path.toPercentEncoding("/").toStdString();
}

std::string FolderItem::Name() const { return DisplayText(LastComponent(path_)); }
bool FolderItem::Exists() const {
    struct stat st {};
    return Stat(path_, st);
}
bool FolderItem::IsFolder() const {
    struct stat st {};
    return Stat(path_, st) && S_ISDIR(st.st_mode);
}

Ref<FolderItem> FolderItem::Parent() const {
    std::string p = Absolute(path_);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/") return nullptr;
    const size_t slash = p.rfind('/');
    return std::make_shared<FolderItem>(slash == 0 ? std::string("/") : p.substr(0, slash));
}

Ref<FolderItem> FolderItem::Child(std::string_view name) const {
    if (name.size() > NAME_MAX) return nullptr;
    std::string exact = Join(path_, name);
    struct stat st {};
    if (!name.empty() && !Stat(exact, st) && !IsLink(exact)) {
        // The name as the program saw it may be a shown name (U+FFFD for bytes
        // that are not UTF-8), and names that differ only in letter case meet:
        // the first entry whose shown name is this name, else the first that
        // differs only in letter case.
        const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
        const std::string* caseless = nullptr;
        for (const std::string& e : Entries()) {
            const QString shown = QString::fromStdString(e);
            if (shown == wanted) return std::make_shared<FolderItem>(Join(path_, e));
            if (!caseless && QString::compare(shown, wanted, Qt::CaseInsensitive) == 0) caseless = &e;
        }
        if (caseless) return std::make_shared<FolderItem>(Join(path_, *caseless));
    }
    if (IsLink(exact)) {
        std::string target = LinkTarget(exact);
        if (!target.empty()) return std::make_shared<FolderItem>(std::move(target));
    }
    return std::make_shared<FolderItem>(std::move(exact));
}

const std::vector<std::string>& FolderItem::Entries() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        entries_.clear();
        listedAt_ = -1;
        return entries_;
    }
    int64_t changed = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (changed != listedAt_ || racy_) {
        // The file system's own bytes, in byte order (which for UTF-8 is the
        // order of the characters).
        entries_.clear();
        if (DIR* dir = ::opendir(path_.c_str())) {
            while (const dirent* e = ::readdir(dir)) {
                const std::string_view n(e->d_name);
                if (n != "." && n != "..") entries_.emplace_back(n);
            }
            ::closedir(dir);
        }
        std::sort(entries_.begin(), entries_.end());
        listedAt_ = changed;
        racy_ = ChangedJustNow(st.st_mtim);
    }
    return entries_;
}

bool ChangedJustNow(const struct timespec& modified) {
    // File systems stamp changes from a coarse clock (a few milliseconds), so a
    // change this close to now may be followed by one with the same stamp.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t age = (int64_t(now.tv_sec) - modified.tv_sec) * 1000000000 + (now.tv_nsec - modified.tv_nsec);
    return age < 50'000'000;
}

int64_t FolderItem::Count() const { return int64_t(Entries().size()); }

Ref<FolderItem> FolderItem::ChildAt(int64_t index) const {
    // The entry of the listing the last Count() read: walking a folder asks for
    // the count before each step, so the folder is looked at once a step, not twice.
    const bool listed = listedAt_ != -1 && index >= 1 && index <= int64_t(entries_.size());
    const auto& e = listed ? entries_ : Entries();
    if (index < 1 || index > int64_t(e.size()))
        throw OutOfBoundsException("folder entry " + std::to_string(index) + " out of range");
    return std::make_shared<FolderItem>(Join(path_, e[size_t(index - 1)]));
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
    std::string path = Absolute(bundlePath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string name(LastComponent(path));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) name.resize(name.size() - 4);
    return path + "/Contents/MacOS/" + name;
}

void FolderItem::Open(bool activate) const {
    struct stat st {};
    if (!Stat(path_, st)) return;
    const std::string path = Absolute(path_);
    const std::string name(LastComponent(path));
    auto endsWith = [&name](std::string_view suffix) {
        return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (S_ISDIR(st.st_mode) && endsWith(".app")) {
        if (activate && ActivateRunningBundle(path)) return;
        std::string exe = BundleExecutable(path_);
        if (::access(exe.c_str(), X_OK) == 0) Launch(exe, {});
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (!FileManager("ShowFolders", path)) Launch("xdg-open", {path});
        return;
    }
    if (endsWith(".command")) {
        std::vector<std::string> term = TerminalCommand();
        if (!term.empty()) {
            std::vector<std::string> args(term.begin() + 1, term.end());
            args.push_back("/bin/bash");
            args.push_back(path);
            if (Launch(term[0], args)) return;
        }
    }
    Launch("xdg-open", {path});
}

namespace SpecialFolder {
Ref<FolderItem> System() {
    const char* env = getenv("TOOLKIT_SYSTEM_FOLDER");
    return std::make_shared<FolderItem>(env && *env ? std::string(env) : std::string("/System"));
}

std::string HomePath() {
    if (const char* home = getenv("HOME"); home && home[0] == '/') return home;
    // No HOME (a service, su -, env -i): the password database knows it.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size_t(size > 0 ? size : 16384));
    passwd pw {};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == ERANGE) buf.resize(buf.size() * 2);
    return found && found->pw_dir && found->pw_dir[0] == '/' ? std::string(found->pw_dir) : std::string();
}

std::string ConfigPath() {
    if (const char* config = getenv("XDG_CONFIG_HOME"); config && config[0] == '/') return config;
    const std::string home = HomePath();
    return home.empty() ? std::string() : home + "/.config";
}

namespace {
// An XDG user folder: user-dirs.dirs's XDG_<KEY>_DIR ("$HOME/..." or an
// absolute path), else <home>/<fallback>; empty when neither can be known.
std::string UserFolder(std::string_view key, const char* fallback) {
    const std::string home = HomePath();
    const std::string config = ConfigPath();
    std::string found;
    // Only a regular file is read: opening a FIFO in its place would wait for a writer.
    if (struct stat st {}; !config.empty() && ::stat((config + "/user-dirs.dirs").c_str(), &st) == 0 &&
                           S_ISREG(st.st_mode)) {
        std::ifstream in(config + "/user-dirs.dirs");
        const std::string prefix = "XDG_" + std::string(key) + "_DIR=\"";
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
                continue;
            std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
            std::string unescaped;
            for (size_t i = 0; i < value.size(); ++i) unescaped += value[i] == '\\' && i + 1 < value.size() ? value[++i] : value[i];
            if (unescaped.compare(0, 5, "$HOME") == 0 && (unescaped.size() == 5 || unescaped[5] == '/')) {
                if (!home.empty()) found = home + unescaped.substr(5);
            } else if (!unescaped.empty() && unescaped[0] == '/') {
                found = unescaped;
            }
        }
    }
    if (found.empty() && !home.empty()) found = home + "/" + fallback;
    return found;
}

// The user's folders always exist on the platform the programs were written
// for; one not made yet is made on first use.
Ref<FolderItem> Made(const std::string& path) {
    if (path.empty()) return nullptr;
    struct stat st {};
    if (!Stat(path, st)) {
        for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
            ::mkdir(path.substr(0, slash).c_str(), 0777);
            if (slash == std::string::npos) break;
        }
    }
    return std::make_shared<FolderItem>(path);
}
} // namespace

Ref<FolderItem> Pictures() { return Made(UserFolder("PICTURES", "Pictures")); }
Ref<FolderItem> Desktop() { return Made(UserFolder("DESKTOP", "Desktop")); }
Ref<FolderItem> UserHome() {
    std::string home = HomePath();
    return home.empty() ? nullptr : std::make_shared<FolderItem>(std::move(home));
}
} // namespace SpecialFolder

} // namespace tk
