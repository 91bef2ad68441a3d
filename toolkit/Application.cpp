/*
 * Carries a toolkit program from start to exit: arguments and initialisers are recorded,
 * InitToolkit makes the Qt application and runs the start-up, RunEventLoop serves events, and
 * Shutdown turns the outcome into an exit status. These steps share one state struct, reached
 * through S(). Application events pass through RunAtEventBoundary, which reports whatever they
 * throw, so that a failing handler doesn't end the program. A second start of a running bundle
 * sends its documents to the first over a local channel and quits.
 */
#include "Application.h"

#include "LocalChannel.h"
#include "Picture.h"
#include "QtAccess.h"
#include "Session.h"
#include "Window.h"
#include "../native/Bridge.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcToolkit, "toolkit")

namespace tk {

void OpenPendingWindows(); // Window.cpp

// ---------------------------------------------------------------- menus

void MenuItem::Append(Ref<MenuItem> item) { children_.push_back(NotNil(item, "menu item")); }

Ref<MenuItem> MenuItem::Child(std::string_view name) const {
    for (auto& c : children_)
        if (c->Name == name) return c;
    return nullptr;
}

Ref<MenuItem> MenuItem::Item(int64_t index) const {
    if (index < 0 || index >= Count()) throw OutOfBoundsException("menu item index out of range");
    return children_[size_t(index)];
}

Ref<MenuItem> MenuItem::Find(std::string_view name) const {
    // shared_from_this gives a const pointer to the base type here, hence the two casts. The item
    // must already be owned by a Ref.
    if (Name == name) return std::const_pointer_cast<MenuItem>(std::static_pointer_cast<const MenuItem>(shared_from_this()));
    // Depth first: with duplicate names, a match deep under the first child wins over the second
    // child itself.
    for (auto& c : children_)
        if (auto r = c->Find(name)) return r;
    return nullptr;
}

std::string PortableShortcut(std::string_view shortcut) {
    std::string s(shortcut);
    const std::string cmd = "Cmd+";
    // The search resumes where it replaced and still ends, because "Ctrl+" contains no "Cmd+".
    // "Cmd+Shift+Q" becomes "Ctrl+Shift+Q".
    for (size_t at = s.find(cmd); at != std::string::npos; at = s.find(cmd, at)) s.replace(at, cmd.size(), "Ctrl+");
    return s;
}

// ---------------------------------------------------------------- file types

static std::vector<RegisteredFileType>& Registry() {
    static std::vector<RegisteredFileType> r;
    return r;
}
const std::vector<RegisteredFileType>& FileTypeRegistry() { return Registry(); }

std::string FileType::ToText() {
    if (!registered_) {
        // The flag belongs to this object: repeated conversions add one entry, while two objects
        // of the same name add two. The entry is a copy, so fields changed afterwards don't reach
        // the registry.
        registered_ = true;
        Registry().push_back({Name, MacCreator, MacType, Extensions, UTI});
    }
    return Name;
}

// ---------------------------------------------------------------- application

static Ref<Application>& CurrentApp() {
    static Ref<Application> app;
    return app;
}
void Application::Register(Ref<Application> app) { CurrentApp() = std::move(app); }
Ref<Application> Application::Current() { return CurrentApp(); }

void Application::SetVersion(int64_t major, int64_t minor, int64_t revision, int64_t nonRelease, int64_t stage,
                             std::string longVersion, std::string shortVersion, std::string packageInfo) {
    version_ = {major, minor, revision, nonRelease, stage, std::move(longVersion), std::move(shortVersion),
                std::move(packageInfo)};
}

std::string Application::VersionText() const {
    return std::to_string(version_.major) + "." + std::to_string(version_.minor) + "." +
           std::to_string(version_.revision);
}

void Application::SetMenuBar(Ref<MenuBar> bar) { menuBar_ = std::move(bar); }

void Application::AddMenuHandler(std::string itemName, std::function<bool()> handler) {
    menuHandlers_.emplace_back(std::move(itemName), std::move(handler));
}

bool Application::HasMenuHandler(std::string_view itemName) const {
    for (auto& [n, h] : menuHandlers_)
        if (n == itemName) return true;
    return false;
}

// Handlers run in the order they were added, and one that returns false passes the command to the
// next of the same name. The menu bar's quit item is tried only when none took it.
bool Application::HandleMenuCommand(std::string_view itemName) {
    for (auto& [n, h] : menuHandlers_)
        if (n == itemName && h()) return true;
    if (menuBar_ && std::dynamic_pointer_cast<QuitMenuItem>(menuBar_->Find(itemName))) {
        Runtime::Quit(0);
        return true;
    }
    return false;
}

Ref<FolderItem> Application::ExecutableFile() const {
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return std::make_shared<FolderItem>(path.toStdString());
}

// ---------------------------------------------------------------- runtime

namespace {
struct RuntimeState {
    // Kept here because Qt goes on using argc and argv for as long as its application object
    // lives; argv ends with a null that argc doesn't count.
    int argc = 0;
    std::vector<char*> argv;
    std::vector<Runtime::Initialiser> initialisers, finalisers;
    Runtime::ExceptionWrapper wrapper = nullptr;
    std::vector<std::string> plugins;
    std::function<void(const RuntimeException&)> observer;
    std::function<void(const std::string&)> messageSink;
    bool initialised = false, loopRunning = false, quitRequested = false, errorBeforeLoop = false;
    int exitCode = 0;
    int boundaryDepth = 0;
};
RuntimeState& S() {
    static RuntimeState s;
    return s;
}

bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen") || QGuiApplication::platformName() == QLatin1String("minimal"); }

// Where a running bundle listens, so that opening it again brings it to the
// front and hands it its documents: a socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, else Qt's private 0700 folder of the user's own), named
// after the bundle and the display, so that two sessions of one user on two
// displays keep to their own programs.
QString ActivationPath(const QString& bundlePath) {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return QString();
    QByteArray display = qgetenv("WAYLAND_DISPLAY") + '|' + qgetenv("DISPLAY");
    // Listener and sender each compute this name, so the key must come out the same in both
    // processes. The zero byte separates path from display, as no path contains one.
    QByteArray key = QFileInfo(bundlePath).absoluteFilePath().toUtf8() + '\0' + display;
    QByteArray h = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    return runtime + QStringLiteral("/toolkit-activate-") + QString::fromLatin1(h.toHex().left(16));
}

// The files named on the command line: every argument that is no option
// (after "--", every argument), as absolute paths.
std::vector<std::string> CommandLineDocuments() {
    std::vector<std::string> docs;
    const QStringList args = QCoreApplication::arguments();
    // For "prog -v a.txt -- -b.txt" the result is a.txt and -b.txt. An option's value given as a
    // separate argument counts as a document.
    bool options = true;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (options && a == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && a.startsWith(QLatin1Char('-'))) continue;
        // Made absolute here, in the process whose working directory the argument refers to; the
        // path may be sent to another process with a different one.
        docs.push_back(QFileInfo(a).absoluteFilePath().toStdString());
    }
    return docs;
}

// Raises the application's open-document event for each file, from the event loop.
void DeliverDocuments(std::vector<std::string> paths) {
    if (paths.empty()) return;
    // The lambda keeps its own copy of the paths because this function returns before the timer
    // fires. Each file gets its own boundary, so an error in one event doesn't stop the next.
    QTimer::singleShot(0, qApp, [paths] {
        for (const std::string& p : paths)
            if (auto app = Application::Current())
                RunAtEventBoundary([&] { app->Event_OpenDocument(std::make_shared<FolderItem>(p)); });
    });
}

void BringToFront() {
    for (auto& w : OpenWindows()) {
        QMainWindow* f = FrameOf(*w);
        if (f->isMinimized()) f->showNormal();
        f->raise();
        f->activateWindow();
        break;
    }
}

// One line per request: "open <percent-encoded path>" for each document, then "activate".
void ServeActivation(const QByteArray& request) {
    const QByteArray line = request.trimmed();
    // "open " is 5 bytes, so "open %2Fa%20b" yields "/a b". The encoding lets line breaks and
    // trailing spaces in a path survive trimmed().
    if (line.startsWith("open ")) DeliverDocuments({QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5))).toStdString()});
    else if (line == "activate") BringToFront();
}

void StartActivationServer() {
    QString path = ActivationPath(QString::fromStdString(RunningBundlePath()));
    if (path.isEmpty()) return;
    channel::Listen(QFile::encodeName(path).toStdString(), qApp, &ServeActivation);
}

void EnsureQtApplication() {
    if (QCoreApplication::instance()) return;
    RuntimeState& s = S();
    // Without an earlier Runtime::Init a fixed name serves as the only argument; it is static
    // because Qt keeps the pointer.
    if (s.argv.empty()) {
        static char name[] = "toolkit";
        s.argv = {name, nullptr};
        s.argc = 1;
    }
    auto* app = NewApplicationOnDisplay(s.argc, s.argv.data());
    // Qt would otherwise end the loop itself at the last closed window. Here AllowAutoQuit
    // decides, and Quit records the exit code and the quit flag.
    app->setQuitOnLastWindowClosed(false);
    QObject::connect(app, &QGuiApplication::lastWindowClosed, app, [] {
        if (auto a = Application::Current(); a && a->AllowAutoQuit) Runtime::Quit(0);
    });
    QString icon = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/AppIcon.png");
    if (QFileInfo::exists(icon)) app->setWindowIcon(QIcon(icon));
}
} // namespace

// Makes sure a Qt application exists (tests and the openers may need one early).
void EnsureApplicationObject() { EnsureQtApplication(); }

std::string RunningBundlePath() {
    QString exe = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QDir dir(exe); // .../Name.app/Contents/MacOS
    // The order matters, since each cdUp moves dir up one level: /x/Name.app/Contents/MacOS is
    // tested for "MacOS", then "Contents", then ".app", which leaves /x/Name.app.
    if (dir.dirName() != QLatin1String("MacOS") || !dir.cdUp() || dir.dirName() != QLatin1String("Contents") ||
        !dir.cdUp() || !dir.dirName().endsWith(QLatin1String(".app")))
        return std::string();
    return dir.absolutePath().toStdString();
}

namespace Runtime {

// Only records the arguments. EnsureQtApplication builds the Qt application from them later, so
// this must run before it.
void Init(int argc, char** argv, char**) {
    RuntimeState& s = S();
    s.argc = argc;
    s.argv.assign(argv, argv + argc);
    s.argv.push_back(nullptr);
}

void RegisterInitialiser(Initialiser f) { S().initialisers.push_back(f); }
void RegisterFinaliser(Initialiser f) { S().finalisers.push_back(f); }
void RunInitialisers() {
    for (auto f : S().initialisers) f();
}
// Finalisers run in the order of registration, not in reverse.
void RunFinalisers() {
    for (auto f : S().finalisers) f();
}

void InstallExceptionWrapper(ExceptionWrapper w) { S().wrapper = w; }
ExceptionWrapper CurrentExceptionWrapper() { return S().wrapper; }

void EnableHiDPI() {
    // Qt 6 scales by itself; keep fractional factors exact so pictures stay sharp.
    if (!QCoreApplication::instance())
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void InitExternalClasses() {}

static std::vector<std::string>& DeclaredPlugins() {
    static std::vector<std::string> d;
    return d;
}
void DeclarePlugins(const std::vector<std::string>& entryPoints) { DeclaredPlugins() = entryPoints; }

namespace {
// Every plug-in the toolkit knows, by entry point, and its library beside the
// toolkit library (empty: built into the toolkit library itself).
struct KnownPlugin {
    const char *entryPoint, *library;
};
const KnownPlugin kPlugins[] = {
    {"tkWebViewPlugin", "libToolkitWebView.so"},
    {"tkMD5Plugin", ""},
    {"tkBase64Plugin", ""},
};

std::string ToolkitLibraryPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&BindPlugins), &info) || !info.dli_fname) return std::string();
    return info.dli_fname;
}
} // namespace

// Stops with an exception at the first entry that fails; those before it stay bound. An entry is
// listed only after its function has returned true.
void BindPlugins() {
    for (const std::string& entry : DeclaredPlugins()) {
        const KnownPlugin* known = nullptr;
        for (const KnownPlugin& k : kPlugins)
            if (entry == k.entryPoint) known = &k;
        if (!known) throw FunctionNotFoundException("no plug-in has the entry point " + entry);
        std::string own = ToolkitLibraryPath();
        // With the toolkit at /opt/lib/libtk.so, "tkWebViewPlugin" gives
        // /opt/lib/libToolkitWebView.so, while "tkMD5Plugin" gives the toolkit library itself.
        std::string library = *known->library ? QFileInfo(QString::fromStdString(own)).absolutePath().toStdString() +
                                                    "/" + known->library
                                              : own;
        // RTLD_NOW makes a library with unresolved functions fail here, not at a later call. The
        // handle stays open, which keeps the plug-in's code loaded.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw FunctionNotFoundException("plug-in " + library + " does not load: " + dlerror());
        auto fn = reinterpret_cast<bool (*)()>(dlsym(handle, entry.c_str()));
        if (!fn) throw FunctionNotFoundException("entry point " + entry + " not found in " + library);
        if (!fn()) throw FunctionNotFoundException("plug-in " + entry + " refused to start");
        S().plugins.push_back(entry);
    }
}
const std::vector<std::string>& BoundPlugins() { return S().plugins; }

void InitToolkit(const std::function<void()>& lateStartup) {
    EnsureQtApplication();
    std::vector<std::string> documents = CommandLineDocuments();
    if (std::string bundle = RunningBundlePath(); !bundle.empty() && ActivateRunningBundle(bundle, documents)) {
        // No loop runs yet, so Quit merely records status 0; RunEventLoop then returns at once and
        // Shutdown reports 0.
        Quit(0);
        return;
    }
    // If lateStartup throws, the flag stays false and nothing below runs: no activation server, no
    // open event, no windows.
    S().initialised = false;
    lateStartup();
    S().initialised = true;
    StartActivationServer();
    if (auto app = Application::Current()) RunAtEventBoundary([&] { app->Event_Open(); });
    OpenPendingWindows();
    DeliverDocuments(documents);
}

bool IsInitialised() { return S().initialised; }

void ProcessPendingEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void RunEventLoop() {
    RuntimeState& s = S();
    // A quit requested during start-up skips the loop and with it the close event.
    if (s.quitRequested) return;
    EnsureQtApplication();
    s.loopRunning = true;
    QApplication::exec();
    s.loopRunning = false;
    if (auto app = Application::Current()) RunAtEventBoundary([&] { app->Event_Close(); });
}

// The first request fixes the exit code: after Quit(2), a later Quit(0) still leaves Shutdown
// returning 2. RunEventLoop discards the result of exec.
void Quit(int exitCode) {
    RuntimeState& s = S();
    if (!s.quitRequested) s.exitCode = exitCode;
    s.quitRequested = true;
    if (s.loopRunning) QCoreApplication::exit(exitCode);
}

bool QuitRequested() { return S().quitRequested; }

// An explicit Quit outranks an error at start-up: after ReportStartupError the status is 1, but 0
// if Quit(0) was called too.
int Shutdown() {
    RuntimeState& s = S();
    if (s.quitRequested) return s.exitCode;
    return s.errorBeforeLoop ? 1 : 0;
}

void SetUnhandledExceptionObserver(std::function<void(const RuntimeException&)> f) { S().observer = std::move(f); }

void HandleUnhandledException(std::exception_ptr e) {
    RuntimeState& s = S();
    std::string kind = "error", message;
    int64_t number = 0;
    try {
        // Rethrowing reveals the type held by the pointer. RuntimeException comes first for its
        // type name and error number; a number of 0 is left out of the text.
        std::rethrow_exception(e);
    } catch (const RuntimeException& r) {
        kind = r.TypeName();
        message = r.Message();
        number = r.ErrorNumber();
        if (s.observer) s.observer(r);
    } catch (const std::exception& x) {
        kind = "std::exception";
        message = x.what();
    } catch (...) {
        message = "unknown error";
    }
    std::string app = QCoreApplication::instance() ? QCoreApplication::applicationName().toStdString() : "toolkit";
    std::string text = "An unhandled " + kind + " occurred: " + message;
    if (number) text += " (error " + std::to_string(number) + ")";
    std::fprintf(stderr, "%s: %s\n", app.c_str(), text.c_str());
    std::fflush(stderr);
    // open() returns at once, unlike exec(), so the handler doesn't wait for the user, and
    // WA_DeleteOnClose frees the box. Before the loop runs, the text goes to stderr and to a sink
    // if one is set.
    if (s.loopRunning && QCoreApplication::instance() && !Offscreen() && !s.messageSink) {
        auto* box = new QMessageBox(QMessageBox::Critical, QString::fromStdString(app), QString::fromStdString(text));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    } else if (s.messageSink) {
        s.messageSink(text);
    }
}

void ReportStartupError(std::exception_ptr e) {
    S().errorBeforeLoop = true;
    HandleUnhandledException(e);
}

} // namespace Runtime

// ---------------------------------------------------------------- events

void ReportUnhandledException(std::exception_ptr e) { Runtime::HandleUnhandledException(e); }

namespace {
void CallStdFunction(void* f) { (*static_cast<const std::function<void()>*>(f))(); }
} // namespace

void RunAtEventBoundary(const std::function<void()>& f) {
    RuntimeState& s = S();
    ++s.boundaryDepth;
    try {
        if (auto w = s.wrapper) {
            if (std::exception_ptr err = w(&CallStdFunction, const_cast<std::function<void()>*>(&f)))
                ReportUnhandledException(err);
        } else {
            f();
        }
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
    // Boundaries nest, for instance when a handler shows a modal box and events arrive meanwhile.
    // Only the outermost drains the pool, as the outer handler may still use objects in it.
    if (--s.boundaryDepth == 0) native::DrainAutoreleasePool();
}

// ---------------------------------------------------------------- message box

void SetMessageBoxSink(std::function<void(const std::string&)> sink) { S().messageSink = std::move(sink); }

void MsgBox(const std::string& text) {
    if (S().messageSink) return S().messageSink(text);
    EnsureQtApplication();
    // Without a visible screen exec() would wait for a click that can't come, so the text goes to
    // stderr.
    if (Offscreen()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString::fromStdString(text));
    box.exec();
}

// Used by FolderItem::Open and by a second start of a running bundle.
bool ActivateRunningBundle(const std::string& bundlePath, const std::vector<std::string>& documents) {
    QString path = ActivationPath(QString::fromStdString(bundlePath));
    if (path.isEmpty()) return false;
    std::vector<QByteArray> lines;
    for (const std::string& d : documents) lines.push_back("open " + QByteArray::fromStdString(d).toPercentEncoding());
    // Sent even without documents, so that merely starting the program again brings the running
    // one to the front.
    lines.push_back("activate");
    return channel::Send(QFile::encodeName(path).toStdString(), lines, 1000);
}

} // namespace tk

// The HTTP client's digest and encoder: Qt's own, built into this library.
extern "C" bool tkMD5Plugin() { return QCryptographicHash::hashLength(QCryptographicHash::Md5) == 16; }
// C linkage keeps the name unmangled, so that dlsym finds it under the text in kPlugins; the
// result tells BindPlugins whether the plug-in started.
extern "C" bool tkBase64Plugin() { return QByteArray("tk").toBase64() == "dGs="; }

namespace tk {

} // namespace tk
