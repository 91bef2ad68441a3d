// Lumichord's start-up through its real steps on the offscreen platform,
// without entering the event loop: the early steps, the menu bar, the main
// window, the application's open event, the help and quit commands, and a
// start-up that fails.
//
// The application object, the menu bar and the main window are process-wide,
// so the tests share one start-up, made on first use. The failing start-ups
// run as death tests, each in a fresh process of its own.
//
// The binary lies in a bundle of its own (StartupTest.app/Contents/MacOS), so
// the help command finds its viewer in that bundle's Resources folder.
#include "App.h"
#include "FileTypes.h"
#include "GrovalModule.h"
#include "MW.h"
#include "MainMenuBar.h"
#include "Startup.h"
#include "native/ObjC.h"
#include "toolkit/QtAccess.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// POSIX leaves this declaration to the program. InitRuntime() hands the pointer to the runtime
// after MakeSandbox() has changed the environment, so the sandbox's values are in what it points
// to.
extern char** environ;

namespace {

// ---------------------------------------------------------------- sandbox

// A temporary HOME, XDG folders and system folder; nothing reaches the real
// home, the desktop's settings, a session bus or a display.
struct Sandbox {
    // config is the .config folder inside home, and system is a sibling of home; the whole tree
    // hangs from root, so removing root removes it.
    fs::path root, home, config, system;
};

// Creates missing parent folders and replaces an earlier file. The stream is a temporary, so it is
// flushed and closed at the end of its statement, and the next line can already read the file or
// change its permissions.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The empty braces make the end-of-stream iterator. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs at most once per process: mkdtemp writes the chosen name over the X's of the static
// pattern, so a second call would find no template there and abort. It must come before the
// runtime and the toolkit start, because they are meant to see these environment variables.
Sandbox MakeSandbox() {
    // Static, so that the exit handler, a lambda without captures, can still read the final folder
    // name when the process ends.
    static char pattern[] = "/tmp/lumichord-startup.XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    // Removed when the process ends, the death tests' children included.
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
    });
    Sandbox s;
    s.root = pattern;
    s.home = s.root / "home";
    s.config = s.home / ".config";
    s.system = s.root / "System";
    fs::path runtime = s.root / "runtime";
    for (const fs::path& p : {s.home, s.config, s.system, runtime, s.home / ".local/share", s.home / ".cache"})
        fs::create_directories(p);
    // The XDG rules want the runtime folder open to its owner alone, that is mode 0700.
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("HOME", s.home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", s.config.c_str(), 1);
    setenv("XDG_DATA_HOME", (s.home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (s.home / ".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("TOOLKIT_SYSTEM_FOLDER", s.system.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // No socket is made at this path, so a connection to the session bus fails instead of reaching
    // the user's real one.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (s.root / "no-bus").string()).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Values inherited from the calling shell are dropped, so that the result does not depend on
    // where the tests are started.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_PICTURES_DIR"}) unsetenv(v);
    return s;
}

// Points the user's Pictures folder elsewhere, as the desktop's user-dirs file does.
void SetPicturesFolder(const Sandbox& s, const fs::path& pictures) {
    // The path goes between the quotes unescaped, so it must not hold a double quote or a dollar
    // sign. Removing the file again brings back the default folder, Pictures under HOME.
    WriteFile(s.config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"" + pictures.string() + "\"\n");
}

// ---------------------------------------------------------------- observers

struct Reported {
    std::string type, message;
    int64_t errorNumber;
};
// Errors pile up here from the moment InstallObservers() runs. A test that counts them has to
// clear the list first, or take them through RaiseOpen(), which does so.
std::vector<Reported>& Errors() {
    static std::vector<Reported> e;
    return e;
}
struct Launch {
    std::string program;
    std::vector<std::string> arguments;
};
std::vector<Launch>& Launches() {
    static std::vector<Launch> l;
    return l;
}

std::string Describe(const std::vector<Reported>& errors) {
    std::string out;
    for (auto& e : errors) out += e.type + ": " + e.message + "\n";
    return out;
}

// Puts recorders in place of outside effects: errors go to Errors() and program launches to
// Launches(). Answering true tells the caller that the program started, though no process is made.
// The death tests leave these observers out and look for the error report on stderr.
void InstallObservers() {
    tk::Runtime::SetUnhandledExceptionObserver([](const tk::RuntimeException& e) {
        Errors().push_back({e.TypeName(), e.Message(), e.ErrorNumber()});
    });
    tk::SetLaunchFunction([](const std::string& program, const std::vector<std::string>& args) {
        Launches().push_back({program, args});
        return true;
    });
    tk::SetMessageBoxSink([](const std::string&) {});
}

// The argument arrays are static, so pointers to them stay valid after this function returns. As
// usual for argv, a null pointer follows the single name.
void InitRuntime() {
    static char name[] = "startup_test";
    static char* argv[] = {name, nullptr};
    tk::Runtime::Init(1, argv, environ);
    tk::Runtime::RunInitialisers();
}

// ---------------------------------------------------------------- the shared start-up

struct Startup {
    Sandbox box;
    size_t registeredBeforeEarly = 0;
    bool applicationBeforeEarly = false;
    bool windowAfterEarly = false;
    size_t registeredAfterEarly = 0;
    std::vector<Reported> errorsDuringStartup;
};

// The order matters: the sandbox sets the environment, the runtime reads it, and the observers are
// in place before the first start-up step. Each field is read between the steps it is named after,
// so moving a line changes what the tests prove.
Startup Run() {
    Startup s;
    s.box = MakeSandbox();
    InitRuntime();
    InstallObservers();
    s.registeredBeforeEarly = tk::FileTypeRegistry().size();
    s.applicationBeforeEarly = tk::Application::Current() != nullptr;
    _EarlyStartup();
    s.windowAfterEarly = tk::Window::ImplicitInstance("MW.MW") != nullptr;
    s.registeredAfterEarly = tk::FileTypeRegistry().size();
    // The late step is passed as a function for the toolkit to run, not called here, because it
    // makes the main window and so needs Qt to be up.
    tk::Runtime::InitToolkit(&_LateStartup);
    s.errorsDuringStartup = Errors();
    // The start-up's errors now live in the snapshot; clearing the list keeps them out of the
    // counts of later tests.
    Errors().clear();
    return s;
}

// The local static is filled by whichever test comes first, so any one test can also be run alone.
// Tests that use the application, the menus or the window call this before anything else.
const Startup& Started() {
    static const Startup s = Run();
    return s;
}

QMainWindow* Frame() { return tk::FrameOf(*MW()); }

// Compares the whole visible text, so a caller passes exactly what the menu bar shows. Gives null
// when no top-level entry matches.
QMenu* QtMenu(const QString& text) {
    for (QAction* a : Frame()->menuBar()->actions())
        if (a->text() == text) return a->menu();
    return nullptr;
}

QAction* QtItem(const QString& menu, const QString& text) {
    QMenu* m = QtMenu(menu);
    if (!m) return nullptr;
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// ---------------------------------------------------------------- early steps

TEST(EarlyStartup, MakesTheApplicationWithItsMenuBarAndHandlersBeforeAnyWindow) {
    const Startup& s = Started();
    EXPECT_EQ(s.registeredBeforeEarly, 0u);
    EXPECT_FALSE(s.applicationBeforeEarly);
    EXPECT_EQ(s.registeredAfterEarly, 4u);
    EXPECT_FALSE(s.windowAfterEarly) << "the early steps must not make the main window";

    // The word class is needed because a function named App hides the class of the same name. The
    // cast gives null for an application of another type, which the next line catches.
    auto app = std::dynamic_pointer_cast<class App>(tk::Application::Current());
    ASSERT_TRUE(app) << "the registered application is not Lumichord's App";
    EXPECT_EQ(app, App());
    EXPECT_EQ(app->GetMenuBar(), MainMenuBar());
    // Two calls must give the same object: a menu bar built anew each time would not be the one
    // the application holds.
    EXPECT_EQ(MainMenuBar(), MainMenuBar());
    for (const char* item : {"About", "LumichordHelp", "FileQuit"}) EXPECT_TRUE(app->HasMenuHandler(item)) << item;
    EXPECT_FALSE(app->HasMenuHandler("EditCopy")); // the main window's own
    EXPECT_TRUE(tk::Runtime::BoundPlugins().empty()) << "Lumichord binds no plug-in";

    const tk::Version& v = app->GetVersion();
    EXPECT_EQ(app->VersionText(), "3.0.0");
    EXPECT_EQ(v.nonRelease, 0);
    EXPECT_EQ(v.stage, 0);
    EXPECT_EQ(v.longVersion, "");
    EXPECT_EQ(v.shortVersion, "");
    EXPECT_EQ(v.packageInfo, "");
}

// Compares three views of each type by position: its accessor, the list of declared types and the
// registry. Position is the key because names are not unique: the second and fourth types are both
// named "image/png" and differ in extension.
TEST(EarlyStartup, DeclaresAndRegistersTheFourFileTypesInOrder) {
    Started();
    struct Expected {
        tk::Ref<tk::FileType> (*accessor)();
        const char *name, *extensions, *type, *creator;
    };
    const Expected expected[] = {
        {&FileTypes::Text, "text", ".tex", "TEXT", "R*ch"},
        {&FileTypes::Pict, "image/png", ".png", "PNGf", ""},
        {&FileTypes::Sound, "sound/aiff", ".aiff", "", ""},
        {&FileTypes::Heic, "image/png", ".heic", "", ""},
    };
    ASSERT_EQ(FileTypes::pAllFileTypes.size(), 4u);
    ASSERT_EQ(tk::FileTypeRegistry().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.extensions);
        const auto& t = FileTypes::pAllFileTypes[i];
        ASSERT_TRUE(t);
        // Compares references, so the accessor has to hand out the very object in the list, not an
        // equal copy.
        EXPECT_EQ(t, e.accessor());
        EXPECT_EQ(t->Name, e.name);
        EXPECT_EQ(t->Extensions, e.extensions);
        EXPECT_EQ(t->MacType, e.type);
        EXPECT_EQ(t->MacCreator, e.creator);
        EXPECT_TRUE(t->IsImported);
        EXPECT_EQ(t->MIMEType, "");
        EXPECT_EQ(t->ConformsTo, "");
        EXPECT_EQ(t->UTI, "");
        EXPECT_TRUE(t->IsRegistered());
        // Converting a type to text is repeated here on types already registered; the count after
        // the loop shows that this added no further entries.
        EXPECT_EQ(t->ToText(), e.name);

        const tk::RegisteredFileType& r = tk::FileTypeRegistry()[i];
        EXPECT_EQ(r.name, e.name);
        EXPECT_EQ(r.extensions, e.extensions);
        EXPECT_EQ(r.type, e.type);
        EXPECT_EQ(r.creator, e.creator);
        EXPECT_EQ(r.uti, "");
    }
    EXPECT_EQ(tk::FileTypeRegistry().size(), 4u) << "a later conversion registered a type again";
}

// ---------------------------------------------------------------- menus

struct ItemSpec {
    // kind is the class name expected of the item. A text of "-" marks a separator, and an empty
    // shortcut means none.
    const char *name, *text, *shortcut, *kind;
};
struct MenuSpec {
    const char *name, *text;
    std::vector<ItemSpec> items;
};

// One table serves both the toolkit's menu objects and the Qt menus, so the two tests hold both to
// the same texts and order.
const std::vector<MenuSpec>& ExpectedMenus() {
    static const std::vector<MenuSpec> menus = {
        {"FileMenu", "ファイル", {{"FileQuit", "終了", "Cmd+Q", "QuitMenuItem"}}},
        {"EditMenu",
         "編集",
         {{"EditUndo", "取り消す", "Cmd+Z", "MenuItem"},
          {"EditSeparator1", "-", "", "MenuItem"},
          {"EditCut", "カット", "Cmd+X", "MenuItem"},
          {"EditCopy", "コピー", "Cmd+C", "MenuItem"},
          {"EditPaste", "貼り付け", "Cmd+V", "MenuItem"},
          {"EditClear", "削除", "", "MenuItem"},
          {"EditSeparator2", "-", "", "MenuItem"},
          {"EditSelectAll", "すべてを選択", "Cmd+A", "MenuItem"},
          {"UntitledSeparator", "-", "", "MenuItem"}}},
        {"HelpMenu",
         "ヘルプ",
         {{"LumichordHelp", "Lumichord ヘルプ(Guidreader)", "Cmd+?", "MenuItem"},
          {"About", "Lumichord について", "", "ApplicationMenuItem"}}},
    };
    return menus;
}

TEST(MenuBar, HoldsFileEditAndHelpExactly) {
    Started();
    auto bar = MainMenuBar();
    const auto& menus = ExpectedMenus();
    // Stops the test on a wrong count, since the loop below fetches items by index.
    ASSERT_EQ(bar->Count(), int64_t(menus.size()));
    for (size_t i = 0; i < menus.size(); ++i) {
        const MenuSpec& m = menus[i];
        SCOPED_TRACE(m.name);
        auto top = bar->Item(int64_t(i));
        EXPECT_EQ(top->Name, m.name);
        EXPECT_EQ(top->Text, m.text);
        EXPECT_EQ(top->Shortcut, "");
        // Looking a menu up by name must lead to the same object as looking it up by position.
        EXPECT_EQ(bar->Child(m.name), top);
        ASSERT_EQ(top->Count(), int64_t(m.items.size()));
        for (size_t j = 0; j < m.items.size(); ++j) {
            const ItemSpec& e = m.items[j];
            SCOPED_TRACE(e.name);
            auto item = top->Item(int64_t(j));
            EXPECT_EQ(item->Name, e.name);
            EXPECT_EQ(item->Text, e.text);
            EXPECT_EQ(item->Shortcut, e.shortcut);
            EXPECT_EQ(item->ClassName(), e.kind);
            EXPECT_EQ(item->IsSeparator(), std::string(e.text) == "-");
            EXPECT_TRUE(item->AutoEnabled);
            EXPECT_TRUE(item->Visible);
            EXPECT_EQ(item->Count(), 0);
        }
    }
}

// Needs no start-up, as the conversion works on the text alone. Cmd becomes Ctrl wherever it
// stands, other modifiers stay, and text without Cmd, the empty string included, passes unchanged.
TEST(MenuBar, ShortcutsBecomeControlKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cmd+Q", "Ctrl+Q"}, {"Cmd+?", "Ctrl+?"}, {"Cmd+Shift+Z", "Ctrl+Shift+Z"}, {"", ""}, {"F1", "F1"}};
    for (auto& [in, out] : cases) EXPECT_EQ(tk::PortableShortcut(in), out) << in;
}

TEST(MenuBar, MainWindowShowsItInQt) {
    Started();
    QMenuBar* bar = Frame()->menuBar();
    QStringList tops;
    for (QAction* a : bar->actions()) tops << a->text();
    EXPECT_EQ(tops, (QStringList{"ファイル", "編集", "ヘルプ"}));

    for (const MenuSpec& m : ExpectedMenus()) {
        SCOPED_TRACE(m.name);
        QMenu* menu = QtMenu(QString::fromStdString(m.text));
        ASSERT_TRUE(menu);
        QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), qsizetype(m.items.size()));
        for (size_t j = 0; j < m.items.size(); ++j) {
            const ItemSpec& e = m.items[j];
            SCOPED_TRACE(e.name);
            QAction* a = actions[qsizetype(j)];
            if (std::string(e.text) == "-") {
                EXPECT_TRUE(a->isSeparator());
                // A separator has no text or shortcut worth comparing, so the checks below are for
                // real items.
                continue;
            }
            EXPECT_EQ(a->text().toStdString(), e.text);
            // An item without a shortcut is checked as well: the empty text gives an empty key
            // sequence, which the action's must equal.
            EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromStdString(tk::PortableShortcut(e.shortcut))));
        }
    }
    // The loop above builds its expected value with PortableShortcut(), so a mistake there would
    // show on both sides and pass. These two name the keys by Qt's own codes instead.
    EXPECT_EQ(QtItem("ファイル", "終了")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(QtItem("編集", "コピー")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));

    // Auto-enabled items are enabled where something handles them.
    const std::pair<QString, bool> enabled[] = {
        {"終了", true}, {"コピー", true}, {"カット", false}, {"Lumichord ヘルプ(Guidreader)", true}, {"Lumichord について", true}};
    for (auto& [text, on] : enabled) {
        QAction* a = nullptr;
        // The table does not say which menu an item is in, so the three are searched in turn and
        // the first match is kept.
        for (const char* menu : {"ファイル", "編集", "ヘルプ"})
            if (!a) a = QtItem(menu, text);
        ASSERT_TRUE(a) << text.toStdString();
        EXPECT_EQ(a->isEnabled(), on) << text.toStdString();
    }
}

// ---------------------------------------------------------------- main window

TEST(MainWindow, IsMadeOnceByTheLateStepAndOpened) {
    const Startup& s = Started();
    EXPECT_TRUE(s.errorsDuringStartup.empty()) << Describe(s.errorsDuringStartup);
    auto w = tk::Window::ImplicitInstance("MW.MW");
    ASSERT_TRUE(w);
    // The lookup by class name and MW() must give one and the same window; the cast only brings
    // both to the base type.
    EXPECT_EQ(w, std::static_pointer_cast<tk::Window>(MW()));
    EXPECT_TRUE(w->IsOpen());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(w->Title(), "Lumichord");
    EXPECT_EQ(w->Width(), 1000);
    EXPECT_EQ(tk::OpenWindows().size(), 1u);
}

// ---------------------------------------------------------------- the open event

struct FolderState {
    bool isFolder;
    std::string content; // a file's bytes
    fs::file_time_type modified;
    size_t entries;
};
// Taken before and after the open event to show that an existing entry was left alone. A folder
// gets a count of its direct entries and no content; a file gets its bytes and a count of zero.
FolderState StateOf(const fs::path& p) {
    FolderState s{fs::is_directory(p), "", fs::last_write_time(p), 0};
    if (s.isFolder) s.entries = size_t(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
    else s.content = ReadFile(p);
    return s;
}

// Raises the event as the event loop would: an exception is expected to end at the boundary and
// reach the observer, not to escape. The list is cleared on both sides, so the result holds this
// event's errors alone.
std::vector<Reported> RaiseOpen() {
    Errors().clear();
    EXPECT_NO_THROW(tk::RunAtEventBoundary([] { App()->Event_Open(); }));
    auto e = Errors();
    Errors().clear();
    return e;
}

// The shared start-up ran without a user-dirs file, so the default folder under HOME was used. The
// other tests here point the setting elsewhere, which keeps this folder empty whatever their
// order.
TEST(AppOpen, StartUpMadeAnEmptyDesktopPicturesFolderInPictures) {
    const Startup& s = Started();
    fs::path folder = s.box.home / "Pictures" / "Desktop pictures";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(AppOpen, CreatesTheFolderOnlyWhenNothingOfThatNameExists) {
    const Startup& s = Started();
    struct Case {
        const char* label;
        std::function<void(const fs::path& pictures)> prepare;
        const char* existing; // name of what the case made, empty for none
    };
    const Case cases[] = {
        {"Pictures folder missing", [](const fs::path&) {}, ""},
        {"Pictures folder empty", [](const fs::path& p) { fs::create_directories(p); }, ""},
        {"folder there with content",
         [](const fs::path& p) { WriteFile(p / "Desktop pictures" / "mine.png", "png"); }, "Desktop pictures"},
        {"a file of that name", [](const fs::path& p) { WriteFile(p / "Desktop pictures", "not a folder"); },
         "Desktop pictures"},
        {"a folder differing in letter case",
         [](const fs::path& p) { fs::create_directories(p / "desktop Pictures"); }, "desktop Pictures"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a folder of its own, pictures0 to pictures4, so nothing left by one can
        // decide the next. The folder itself is not made here, as the first case needs it missing.
        fs::path pictures = s.box.root / ("pictures" + std::to_string(n++));
        c.prepare(pictures);
        SetPicturesFolder(s.box, pictures);
        bool made = std::string(c.existing).empty();
        FolderState before{};
        if (!made) {
            // Old enough that a rewrite within the same second would show.
            fs::last_write_time(pictures / c.existing, fs::last_write_time(pictures / c.existing) - std::chrono::hours(1));
            // Taken after the time has been set back, so that this change is not mistaken for one
            // made by the event.
            before = StateOf(pictures / c.existing);
        }

        std::vector<Reported> errors = RaiseOpen();
        EXPECT_TRUE(errors.empty()) << Describe(errors);

        ASSERT_TRUE(fs::is_directory(pictures));
        // One entry in every case: either the new folder or what was there before. With "desktop
        // Pictures" present, a comparison that minds letter case would add a second folder and
        // give 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(pictures), fs::directory_iterator()), 1);
        if (made) {
            EXPECT_TRUE(fs::is_directory(pictures / "Desktop pictures"));
            EXPECT_TRUE(fs::is_empty(pictures / "Desktop pictures"));
        } else {
            FolderState after = StateOf(pictures / c.existing);
            EXPECT_EQ(after.isFolder, before.isFolder);
            EXPECT_EQ(after.content, before.content);
            EXPECT_EQ(after.entries, before.entries);
            EXPECT_TRUE(after.modified == before.modified);
        }
    }
    fs::remove(s.box.config / "user-dirs.dirs");
}

TEST(AppOpen, FolderThatCannotBeMadeReportsAnIOErrorAndTheProgramGoesOn) {
    const Startup& s = Started();
    // A Pictures folder under a regular file: mkdir fails with ENOTDIR, even for root.
    WriteFile(s.box.root / "plain-file", "x");
    SetPicturesFolder(s.box, s.box.root / "plain-file" / "Pictures");

    std::vector<Reported> errors = RaiseOpen();
    // Removed before the assertions, because a failed ASSERT leaves the test at once and would
    // leave later tests with the broken setting.
    fs::remove(s.box.config / "user-dirs.dirs");

    ASSERT_EQ(errors.size(), 1u) << Describe(errors);
    EXPECT_EQ(errors[0].type, "IOException");
    EXPECT_EQ(errors[0].errorNumber, ENOTDIR);
    EXPECT_NE(errors[0].message.find("Desktop pictures"), std::string::npos) << errors[0].message;
    EXPECT_TRUE(MW()->IsOpen());
}

// ---------------------------------------------------------------- help command

// The viewer bundle inside the test's own bundle, removed again at the end.
class ViewerFixture {
public:
    enum Kind { None, Executable, NotExecutable };
    explicit ViewerFixture(Kind kind) {
        // This link leads to the running binary. From StartupTest.app/Contents/MacOS/ and the
        // binary's name, the first parent is MacOS and the second is Contents, where Resources
        // belongs.
        fs::path exe = fs::canonical("/proc/self/exe");
        contents_ = exe.parent_path().parent_path();
        bundle_ = contents_ / "Resources" / "Guidread.app";
        program_ = bundle_ / "Contents" / "MacOS" / "Guidread";
        // Clears a viewer left by a run that ended early; without this the case with no viewer
        // could find one.
        fs::remove_all(bundle_);
        if (kind == None) return;
        WriteFile(program_, "#!/bin/sh\nexit 0\n");
        fs::permissions(program_, kind == Executable ? fs::perms(0755) : fs::perms(0644));
    }
    ~ViewerFixture() { fs::remove_all(bundle_); }
    const fs::path& Program() const { return program_; }
    const fs::path& Contents() const { return contents_; }

private:
    fs::path contents_, bundle_, program_;
};

TEST(HelpCommand, StartsTheViewerInTheBundlesResources) {
    Started();
    struct Case {
        const char* label;
        ViewerFixture::Kind kind;
        bool launched;
    };
    const Case cases[] = {
        {"executable viewer", ViewerFixture::Executable, true},
        {"viewer that is not executable", ViewerFixture::NotExecutable, false},
        {"no viewer", ViewerFixture::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ViewerFixture viewer(c.kind);
        ASSERT_EQ(viewer.Contents().filename(), "Contents") << "the test binary must lie in a bundle";
        Launches().clear();
        Errors().clear();
        bool handled = false;
        tk::RunAtEventBoundary([&] { handled = App()->_LumichordHelp_Action(); });
        // The command counts as handled in the cases without a usable viewer too: it starts
        // nothing and raises no error.
        EXPECT_TRUE(handled);
        EXPECT_TRUE(Errors().empty()) << Describe(Errors());
        ASSERT_EQ(Launches().size(), c.launched ? 1u : 0u);
        if (c.launched) {
            // Compares the files themselves, not the spelling of their paths, so a path with links
            // or dots in it still matches. It also needs the file to exist, so the fixture must
            // still be alive here.
            EXPECT_TRUE(fs::equivalent(Launches()[0].program, viewer.Program())) << Launches()[0].program;
            EXPECT_EQ(fs::path(Launches()[0].program).filename(), "Guidread");
            EXPECT_TRUE(Launches()[0].arguments.empty());
        }
    }
}

// Goes the whole way from the Qt action to the launch, where the test above calls the handler
// directly.
TEST(HelpCommand, MenuItemReachesTheApplicationHandler) {
    Started();
    ViewerFixture viewer(ViewerFixture::Executable);
    Launches().clear();
    QAction* help = QtItem("ヘルプ", "Lumichord ヘルプ(Guidreader)");
    ASSERT_TRUE(help);
    help->trigger();
    ASSERT_EQ(Launches().size(), 1u);
    EXPECT_TRUE(fs::equivalent(Launches()[0].program, viewer.Program()));
}

// ---------------------------------------------------------------- quitting

std::vector<native::SentMessage> FrameMessagesOf(const std::function<void()>& f) {
    native::MessageLog::Start();
    f();
    native::MessageLog::Stop();
    return native::MessageLog::WithSelector("setFrame:display:animate:");
}

// The target frame has half the size, keeps the horizontal centre and ends at the screen's bottom
// edge. With left 200 and width 1000 the centre is 700, so the half-width 500 starts at 450.
// Height 500 gives height 250 at y -250, whose top edge is 0. Height 501 shows that the halves are
// not rounded in the message.
TEST(Quit, AnimationSendsHalfTheWindowBelowTheScreen) {
    Started();
    struct Case {
        int64_t height;
        const char* frame;
    };
    const Case cases[] = {{500, "{450, -250, 500, 250}"}, {501, "{450, -250.5, 500, 250.5}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        MW()->SetHeight(c.height);
        Frame()->move(200, 40);
        ASSERT_EQ(MW()->Left(), 200);
        ASSERT_EQ(MW()->Width(), 1000);

        auto sent = FrameMessagesOf([] { GrovalModule::SetFrameDisplayAnimate(); });
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].receiver, "NSWindow");
        EXPECT_EQ(sent[0].arguments, (std::vector<std::string>{c.frame, "YES", "YES"}));

        // The frame counts from the screen's bottom: the window now lies wholly
        // below it, half as high and centred where it was.
        QRect g = Frame()->frameGeometry();
        EXPECT_GE(g.top(), QGuiApplication::primaryScreen()->geometry().height());
        // Qt's frame is in whole pixels, so 501 gives 250 here although the message says 250.5.
        EXPECT_EQ(g.height(), c.height / 2);
        EXPECT_EQ(g.x() + g.width() / 2, 200 + 1000 / 2);
    }
    // The next test expects a frame worked out from height 500, so the 501 of the last case must
    // not remain.
    MW()->SetHeight(500);
}

// Shuts the runtime down at its end, so it has to stay behind the other tests that use the shared
// start-up. GoogleTest runs suites whose names end in DeathTest before the others, so those below
// do not come after it.
TEST(Quit, QuitItemAnimatesAndEndsWithStatusZero) {
    Started();
    Frame()->move(200, 40);
    QAction* quit = QtItem("ファイル", "終了");
    ASSERT_TRUE(quit);
    auto sent = FrameMessagesOf([quit] { quit->trigger(); });
    EXPECT_TRUE(tk::Runtime::QuitRequested());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arguments[0], "{450, -250, 500, 250}");

    // Calling the handler again after a quit was already requested must still report it as handled
    // and leave the request standing.
    EXPECT_TRUE(App()->_FileQuit_Action());
    EXPECT_TRUE(tk::Runtime::QuitRequested());
    EXPECT_EQ(tk::Runtime::Shutdown(), 0);
}

// ---------------------------------------------------------------- failing start-ups

// A window registered under the main window's class name that is not one: the
// late step's MW() cannot cast it, so the real _Main meets an error mid-way.
class Impostor : public tk::Window {
public:
    std::string ClassName() const override { return "MW.MW"; }
};

// Runs main()'s sequence and exits with its status, or 99 when a window opened.
[[noreturn]] void RunMainWithImpostor() {
    MakeSandbox();
    InitRuntime();
    auto impostor = std::make_shared<Impostor>();
    // Called on the finished object, so a virtual call made from it reaches the ClassName() above.
    // It must come before _Main(), whose late step has to find this window already under the name.
    impostor->Construct();
    _Main();
    tk::Runtime::RunFinalisers();
    bool anyShown = !tk::OpenWindows().empty() || tk::FrameOf(*impostor)->isVisible();
    if (anyShown) std::fprintf(stderr, "a window opened after a failed start-up\n");
    // 99 keeps a window that opened apart from the expected status 1, which comes from Shutdown().
    // std::exit also runs the handler that removes the child's sandbox.
    std::exit(anyShown ? 99 : tk::Runtime::Shutdown());
}

TEST(StartupFailureDeathTest, ErrorInALateStepEndsTheProgramWithStatusOne) {
    // In this style the child starts the test binary afresh instead of continuing a copy of the
    // parent, so it has no application or window from the shared start-up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunMainWithImpostor(), ::testing::ExitedWithCode(1),
                "An unhandled IllegalCastException occurred: object of class MW\\.MW is not of the requested class");
}

// An error raised by a step before the toolkit runs, reported as _Main does:
// the status is 1 and stderr names the error and its number.
[[noreturn]] void RunFailingEarlyStep() {
    MakeSandbox();
    InitRuntime();
    try {
        _EarlyStartup();
        // Thrown after the real early step, so the application and menu bar exist but the toolkit
        // was not started. ENOENT is 2 on Linux, which is the number the test looks for in the
        // report.
        throw tk::IOException("cannot read the start-up data", ENOENT);
    } catch (...) {
        tk::Runtime::ReportStartupError(std::current_exception());
    }
    // The main window belongs to the late step, so finding one here means the failed start-up went
    // too far; 99 makes that differ from the expected 1.
    std::exit(tk::Window::ImplicitInstance("MW.MW") ? 99 : tk::Runtime::Shutdown());
}

TEST(StartupFailureDeathTest, ErrorBeforeTheToolkitRunsEndsTheProgramWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunFailingEarlyStep(), ::testing::ExitedWithCode(1),
                "An unhandled IOException occurred: cannot read the start-up data \\(error 2\\)");
}

} // namespace
