// The toolkit runtime: initialisation, the application object, menus, file
// types, the event loop, quitting and the unhandled-exception handler.
#pragma once

#include "Core.h"
#include "FolderItem.h"

namespace tk {

class Window;

// ---------------------------------------------------------------- menus

class MenuItem : public Object {
public:
    std::string ClassName() const override { return "MenuItem"; }

    std::string Name, Text, Shortcut;
    bool AutoEnabled = false;
    bool Visible = true;

    void Append(Ref<MenuItem> item);
    Ref<MenuItem> Child(std::string_view name) const; // nil when there is none
    int64_t Count() const { return int64_t(children_.size()); }
    Ref<MenuItem> Item(int64_t index) const;          // from 0
    // This item or the first below it of that name, at any depth; nil when none.
    Ref<MenuItem> Find(std::string_view name) const;
    bool IsSeparator() const { return Text == "-"; }

private:
    std::vector<Ref<MenuItem>> children_;
};

// Quits the application when nothing handles it.
class QuitMenuItem : public MenuItem {
public:
    std::string ClassName() const override { return "QuitMenuItem"; }
};

// An item of the application's own menu (About). On Linux it stays where the
// program puts it.
class ApplicationMenuItem : public MenuItem {
public:
    std::string ClassName() const override { return "ApplicationMenuItem"; }
};

class MenuBar : public MenuItem {
public:
    std::string ClassName() const override { return "MenuBar"; }
};

// "Cmd+Q" -> "Ctrl+Q": the key sequence Qt understands on Linux.
std::string PortableShortcut(std::string_view shortcut);

// ---------------------------------------------------------------- file types

class FileType : public Object {
public:
    std::string ClassName() const override { return "FileType"; }

    std::string Name, Extensions, MacType, MacCreator, MIMEType, ConformsTo, UTI;
    bool IsImported = false;

    // The text form is the name; the first conversion registers the type.
    std::string ToText();
    bool IsRegistered() const { return registered_; }

private:
    bool registered_ = false;
};

struct RegisteredFileType {
    std::string name, creator, type, extensions, uti;
};
const std::vector<RegisteredFileType>& FileTypeRegistry();

// ---------------------------------------------------------------- application

struct Version {
    int64_t major = 0, minor = 0, revision = 0, nonRelease = 0, stage = 0;
    std::string longVersion, shortVersion, packageInfo;
};

class Application : public Object {
public:
    std::string ClassName() const override { return "Application"; }

    virtual void Event_Open() {}
    virtual void Event_Close() {}
    virtual void Event_OpenDocument(Ref<FolderItem>) {}

    void SetVersion(int64_t major, int64_t minor, int64_t revision, int64_t nonRelease, int64_t stage,
                    std::string longVersion, std::string shortVersion, std::string packageInfo);
    const Version& GetVersion() const { return version_; }
    std::string VersionText() const; // "3.0.0"

    void SetMenuBar(Ref<MenuBar> bar);
    Ref<MenuBar> GetMenuBar() const { return menuBar_; }

    // Binds a handler to a menu item's Name; it returns true when it handled the command.
    void AddMenuHandler(std::string itemName, std::function<bool()> handler);
    bool HasMenuHandler(std::string_view itemName) const;
    // Runs the handler bound to that name: the front window's first, then the
    // application's; a quit item nobody handles quits. Returns whether it was handled.
    bool HandleMenuCommand(std::string_view itemName);

    Ref<FolderItem> ExecutableFile() const;

    bool AllowAutoQuit = false;

    // The registered application object.
    static void Register(Ref<Application> app);
    static Ref<Application> Current();

private:
    Version version_;
    Ref<MenuBar> menuBar_;
    std::vector<std::pair<std::string, std::function<bool()>>> menuHandlers_;
};

// ---------------------------------------------------------------- runtime

namespace Runtime {
// Creates the Qt application from the process's arguments; the programs
// themselves never read them.
void Init(int argc, char** argv, char** envp);
using Initialiser = void (*)();
// Registered from static storage by the program; run by RunInitialisers / RunFinalisers.
void RegisterInitialiser(Initialiser f);
void RegisterFinaliser(Initialiser f);
void RunInitialisers();
void RunFinalisers();

// The wrapper calls a program function with one argument and returns the
// runtime error it raised, or nothing. Event boundaries call handlers through it.
using ExceptionWrapper = std::exception_ptr (*)(void (*fn)(void*), void* arg);
void InstallExceptionWrapper(ExceptionWrapper w);
ExceptionWrapper CurrentExceptionWrapper();

void EnableHiDPI();
void InitExternalClasses();
// The plug-in libraries a program lists, by entry-point name (from an initialiser):
// "tkWebViewPlugin" (the web view, QtWebEngine in a library of its own),
// "tkMD5Plugin" and "tkBase64Plugin" (the HTTP client's digest and encoder,
// built into the toolkit library).
void DeclarePlugins(const std::vector<std::string>& entryPoints);
// Binds the declared plug-ins: loads each one's library from the folder that
// holds the toolkit library and runs its entry point. An unknown entry point or
// a library that does not load raises FunctionNotFoundException.
void BindPlugins();
const std::vector<std::string>& BoundPlugins();

// Runs the toolkit's own initialisation; lateStartup runs within it and makes the
// default window. Afterwards the application's open event is raised, then
// the windows made so far open, then the files named on the command line
// arrive as open-document events once the event loop runs.
// When the program's bundle runs already (in this login session, on this
// display), its files go to that one, which comes to the front, and this one
// quits with status 0 without making a window.
void InitToolkit(const std::function<void()>& lateStartup);
// Lets the event loop do its pending work (the background-task yield).
void ProcessPendingEvents();
// Runs the event loop until the program quits.
void RunEventLoop();
bool IsInitialised();
// Asks the loop to end with this exit code.
void Quit(int exitCode);
bool QuitRequested();
// Returns the process's exit status: the code given to Quit, else 1 when an
// error reached the handler before the event loop ran, else 0.
int Shutdown();

// The unhandled-exception handler: reports on stderr and in a message box
// (none on the offscreen platform), and the program goes on.
void HandleUnhandledException(std::exception_ptr e);
// An error that ended the start-up: handled as above, and the process will
// exit with a non-zero status.
void ReportStartupError(std::exception_ptr e);
// Test seam: observes every error the handler receives.
void SetUnhandledExceptionObserver(std::function<void(const RuntimeException&)> f);
} // namespace Runtime

// Makes sure the Qt application object exists; widgets and pictures need it.
void EnsureApplicationObject();
// Hands documents (absolute paths) to a bundle that runs already and brings it
// to the front; false when it does not run.
bool ActivateRunningBundle(const std::string& bundlePath, const std::vector<std::string>& documents = {});
// The running program's bundle ("/x/Name.app"); empty when it runs from none.
std::string RunningBundlePath();

// ---------------------------------------------------------------- message box

void MsgBox(const std::string& text);
// Test seam: when set, message boxes go here instead of the screen.
void SetMessageBoxSink(std::function<void(const std::string&)> sink);

} // namespace tk
