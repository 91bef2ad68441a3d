#include "Session.h"

#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tk {

namespace {

std::string ProgramName(int argc, char** argv) {
    std::string name = argc > 0 && argv[0] ? argv[0] : "toolkit";
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The platforms Qt will try, from -platform or QT_QPA_PLATFORM ("wayland;xcb",
// "offscreen:fontconfig", ...); empty for Qt's default, which needs a display.
QByteArray PlatformSpec(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] && (std::string(argv[i]) == "-platform" || std::string(argv[i]) == "--platform")) return argv[i + 1];
    return qgetenv("QT_QPA_PLATFORM");
}

bool Set(const char* variable) {
    const char* v = getenv(variable);
    return v && *v;
}

// Whether the platforms asked for can start here. Only X11 and Wayland need a
// display; any other platform in the list is left to Qt.
bool DisplayAvailable(const QByteArray& platforms) {
    if (platforms.trimmed().isEmpty()) return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
    for (const QByteArray& entry : platforms.split(';')) {
        QByteArray name = entry.split(':').first().trimmed();
        if (name == "xcb") {
            if (Set("DISPLAY")) return true;
        } else if (name.startsWith("wayland")) {
            if (Set("WAYLAND_DISPLAY")) return true;
        } else {
            return true;
        }
    }
    return false;
}

std::string DisplayNames() {
    std::string names;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (Set(variable)) names += std::string(names.empty() ? "" : ", ") + "\"" + getenv(variable) + "\"";
    return names;
}

[[noreturn]] void ExitForDisplay(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// While the application object is made, Qt's messages are held back: when the
// platform fails to open its display, Qt ends with a fatal message (an abort and
// a core dump); that becomes one line and status 1 instead.
struct HeldMessage {
    QtMsgType type;
    std::string category, text;
};
std::mutex heldLock;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;
std::string heldProgram;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::string names = DisplayNames();
        if (names.empty()) ExitForDisplay(heldProgram + " cannot start: " + text.section(QLatin1Char('\n'), 0, 0).toStdString());
        ExitForDisplay(heldProgram + " needs a desktop session: the display " + names + " cannot be opened.");
    }
    std::lock_guard<std::mutex> lock(heldLock);
    held.push_back({type, context.category ? context.category : "", text.toStdString()});
}

void ReleaseMessages() {
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> messages;
    {
        std::lock_guard<std::mutex> lock(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& m : messages) {
        QMessageLogContext context(nullptr, 0, nullptr, m.category.empty() ? nullptr : m.category.c_str());
        qt_message_output(m.type, context, QString::fromStdString(m.text));
    }
}

bool busEnvironmentSet = false;

// A D-Bus address value: bytes outside the optionally-escaped set are %XX.
std::string EscapedAddressValue(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                     c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

QApplication* NewApplicationOnDisplay(int& argc, char** argv) {
    std::string program = ProgramName(argc, argv);
    if (!DisplayAvailable(PlatformSpec(argc, argv)))
        ExitForDisplay(program + " needs a desktop session: no display is set (DISPLAY or WAYLAND_DISPLAY). "
                                 "To try it without one: xvfb-run -a " + (argc > 0 && argv[0] ? argv[0] : program));
    // Before Qt's platform code, its menu bar and accessibility look for the bus.
    SessionBusRunning();
    heldProgram = program;
    previousHandler = qInstallMessageHandler(&HoldMessage);
    auto* app = new QApplication(argc, argv);
    ReleaseMessages();
    return app;
}

bool SessionBusRunning() {
    static const bool running = [] {
        if (Set("DBUS_SESSION_BUS_ADDRESS")) return true;
        std::string socket = Set("XDG_RUNTIME_DIR") ? std::string(getenv("XDG_RUNTIME_DIR")) + "/bus" : std::string();
        struct stat st {};
        if (!socket.empty() && stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
        // Left unset, libdbus and GIO would autolaunch a daemon through
        // dbus-launch, which stays behind when the program ends. The address of
        // the per-user bus (or of nothing) finds no bus and starts none.
        std::string address = "unix:path=" + (socket.empty() ? std::string("/dev/null") : EscapedAddressValue(socket));
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        busEnvironmentSet = true;
        return false;
    }();
    return running;
}

QProcessEnvironment ChildProcessEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (busEnvironmentSet) env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

} // namespace tk
