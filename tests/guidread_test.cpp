// Guidread through its real start-up steps, with the real web view plug-in,
// on its own pages: the start-up data, the menus, the help window's controls
// and records, the page-complete updates of the buttons and the address field,
// the pointer pictures, cancelled loads, new windows, documents, drops, the
// Edit commands, and closing the window.
//
// The binary lies in a bundle of its own (guidread/GuidreadTest.app), so the
// folder of the empty path is guidread/, where the test writes its pages.
#include "App.h"
#include "BundlePictures.h"
#include "FileTypeGroup1.h"
#include "MW.h"
#include "MainMenuBar.h"
#include "Startup.h"
#include "support/HttpServer.h"
#include "toolkit/HTTPSocket.h"
#include "toolkit/QtAccess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QEnterEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

// setenv may move the environment array, so Start reads this pointer for tk::Runtime::Init only
// after MakeSandbox has set its variables.
extern char** environ;

namespace {

// Creates missing parent folders and replaces a file that already exists. The stream is a
// temporary that is closed at the end of its statement, so the text is on disk and can be loaded
// or read back as soon as the call returns.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Title and body go in unescaped, which lets the callers pass links, fields and scripts as markup.
// The charset line is needed because the index page holds Japanese text in UTF-8, and a page from
// a local file has no header to name its encoding.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

// The folder that holds the test's bundle: the help viewer's Resources.
fs::path Pages() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().parent_path(); }

// Gives the address in the same fully percent-encoded form as Shown, so that the two can be
// compared as plain strings. The file need not exist: the cancelled load test asks for the address
// of a guide.zip that has not been written.
std::string FileAddress(const std::string& name) {
    return QUrl::fromLocalFile(QString::fromStdString((Pages() / name).string())).toString(QUrl::FullyEncoded).toStdString();
}

// A temporary HOME, XDG folders and system folder; no session bus.
fs::path MakeSandbox() {
    // Static for two reasons: mkdtemp writes the chosen name over the X's in place, and the exit
    // handler below reads that name long after this function has returned.
    static char pattern[] = "/tmp/guidread-test.XXXXXX";
    // Without a folder of its own the program would go on with the user's real HOME, so it stops
    // before any variable is changed.
    if (!mkdtemp(pattern)) std::abort();
    // atexit takes a plain function, so the lambda may not capture; it reaches the static name
    // directly. The error code keeps remove_all from throwing, since an exception that leaves an
    // exit handler ends the process through std::terminate.
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
    });
    fs::path root = pattern, home = root / "home", runtime = root / "runtime";
    // The Desktop folder is made here because the download tests write into it and list it, and a
    // directory iterator throws when its folder is missing.
    for (const fs::path& p : {home / ".config", home / ".local/share", home / ".cache", home / "Desktop", root / "System", runtime})
        fs::create_directories(p);
    // The XDG rules ask for a runtime folder that its owner alone can use (mode 0700), and Qt
    // warns about one with wider permissions.
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("TOOLKIT_SYSTEM_FOLDER", (root / "System").c_str(), 1);
    // No socket exists at this address, so a connection attempt fails at once instead of reaching
    // the session bus of the user who runs the test.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
    setenv("TOOLKIT_RESOURCES_DIR", GUIDREAD_RESOURCES, 1); // the real button pictures
    // A value inherited from the calling shell would take the place of the default search page
    // that a later test expects.
    unsetenv("GUIDREAD_SEARCH_PAGE");
    return root;
}

// The pages refer to each other: Index links to Page2, while Popup and Blank both lead to Page3,
// one by window.open and one by a link with a _blank target. The element ids next, b and field are
// used by scripts here and in the tests, so an id has to be changed in both places.
void WritePages() {
    WriteFile(Pages() / "Index.html",
              Page("索引", "<h1>INDEX-TEXT</h1><p><a id=\"next\" href=\"Page2.html\">次へ</a></p>"));
    WriteFile(Pages() / "Page2.html", Page("Second page", "<h1>PAGE-TWO</h1>"));
    WriteFile(Pages() / "Page3.html", Page("Third", "<h1>PAGE-THREE</h1>"));
    WriteFile(Pages() / "Popup.html", Page("Popup", "<script>window.open('Page3.html')</script>"));
    WriteFile(Pages() / "Blank.html",
              Page("Blank", "<a id=\"b\" target=\"_blank\" href=\"Page3.html\">b</a>"
                            "<script>document.getElementById('b').click()</script>"));
    // The field starts out empty, so the Edit test can tell pasted text from text that was there
    // before.
    WriteFile(Pages() / "Edit.html", Page("Edit", "<input id=\"field\" value=\"\">"));
    WriteFile(Pages() / "notes.txt", "PLAIN-NOTES\n");
}

// What the one start-up leaves for the tests: the root of the temporary folders, and the unhandled
// exceptions as text of the form "type name: message".
struct Started {
    fs::path sandbox;
    std::vector<std::string> errors;
};

// The static inside runs the start-up once for the process, and later calls return the same
// result. Each test calls this first, so a single test can be run by itself. It also means that
// the tests share one application, one help window and one page history, and what one test leaves
// behind the next one finds.
const Started& Start() {
    static const Started s = [] {
        Started r;
        // Has to come before the runtime is initialised: the toolkit and Qt take their folders
        // from these variables, and values set later could be missed.
        r.sandbox = MakeSandbox();
        WritePages();
        // Static because Qt requires the argument strings to stay valid as long as the application
        // object lives, which is far beyond this lambda. The null pointer ends the array as it
        // does in main.
        static char name[] = "guidread_test";
        static char* argv[] = {name, nullptr};
        tk::Runtime::Init(1, argv, environ);
        tk::Runtime::RunInitialisers();
        tk::Runtime::SetUnhandledExceptionObserver(
            [&r](const tk::RuntimeException& e) { r.errors.push_back(std::string(e.TypeName()) + ": " + e.Message()); });
        tk::SetMessageBoxSink([](const std::string&) {});
        _EarlyStartup();
        tk::Runtime::InitToolkit(&_LateStartup);
        return r;
    }();
    return s;
}

// Lets the event loop run until the condition holds or 20 s have passed.
bool WaitFor(const std::function<bool()>& condition) {
    // Pages load and scripts answer through events, so simply sleeping would hold up the very
    // thing that is waited for. A nested loop keeps the events flowing while the condition is
    // polled every 20 ms.
    QEventLoop loop;
    QTimer poll, limit;
    limit.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    limit.start(20000);
    // A condition that already holds returns without running the loop, so no pending event is
    // handled in that case. Callers that wait for a change must therefore begin from a state in
    // which the condition is false.
    if (!condition()) loop.exec();
    // Asks once more rather than noting which timer ended the loop, so the result reflects the
    // state at the moment of return.
    return condition();
}

// The engine's view is a descendant of the widget of the toolkit's control, so it is searched for
// by type. The result is null if there is none.
QWebEngineView* View() { return MW()->Guidreader()->Widget()->findChild<QWebEngineView*>(); }
// The engine's own idea of the current address. Field gives the text in the address field, and the
// download tests compare both, because a cancelled load could disturb one without the other.
std::string Shown() { return View()->url().toString(QUrl::FullyEncoded).toStdString(); }
std::string Field() { return MW()->RURLText()->Text(); }

// Loads a page of ours and waits until the address field shows it.
bool Show(const std::string& name) {
    MW()->Guidreader()->LoadPage(std::make_shared<tk::FolderItem>((Pages() / name).string()));
    return WaitFor([&] { return Field() == FileAddress(name); });
}

// The engine answers a script later through the callback, so this waits until the answer is in. A
// separate flag is needed because a script without a value also yields an invalid QVariant, which
// looks the same as no answer yet. The wait has a side use: it gives the event loop a turn and the
// page a chance to reply.
QVariant RunScript(const QString& script) {
    QVariant result;
    bool done = false;
    View()->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    WaitFor([&] { return done; });
    return result;
}

// ---------------------------------------------------------------- start-up

TEST(Startup, GuidreadsDataForTheSharedSequence) {
    const Started& s = Start();
    // The message part of an expectation is evaluated only when it fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(s.errors.empty()) << s.errors.front();
    // The word class is required: a function named App also exists, which the document test calls,
    // and it hides the type of the same name.
    auto app = std::dynamic_pointer_cast<class App>(tk::Application::Current());
    ASSERT_TRUE(app);
    const tk::Version& v = app->GetVersion();
    EXPECT_EQ(app->VersionText(), "1.0.0");
    EXPECT_EQ(v.nonRelease, 0);
    EXPECT_EQ(v.stage, 0);
    // Joining the three strings checks them in one step, as the result is empty only if each of
    // them is.
    EXPECT_EQ(v.longVersion + v.shortVersion + v.packageInfo, "");
    // The application and the window are compared with the same object, so a second menu bar with
    // equal contents would fail here.
    EXPECT_EQ(app->GetMenuBar(), MainMenuBar());
    EXPECT_EQ(MW()->MenuBar(), MainMenuBar());
    EXPECT_TRUE(app->AllowAutoQuit) << "the open event switches on quitting with the last window";
    // The application itself handles none of these commands. Cut, copy, paste, clear and select
    // all are handled by the web view control, as the bindings test below checks.
    for (const char* item : {"FileQuit", "EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        EXPECT_FALSE(app->HasMenuHandler(item)) << item;
    EXPECT_EQ(tk::Runtime::BoundPlugins(), (std::vector<std::string>{"tkWebViewPlugin", "tkMD5Plugin", "tkBase64Plugin"}));
}

TEST(Startup, APlugInThatCannotBeBoundEndsTheStartUp) {
    Start();
    // Start has already bound the real plug-ins, so this binds a second time by hand with a name
    // that nothing provides. The exception must come out of BindPlugins itself; the empty list is
    // declared afterwards because the failing name concerns this test alone.
    tk::Runtime::DeclarePlugins({"tkNoSuchPlugin"});
    EXPECT_THROW(tk::Runtime::BindPlugins(), tk::FunctionNotFoundException);
    tk::Runtime::DeclarePlugins({});
}

TEST(Startup, ListensForASecondStartInTheUsersRuntimeFolder) {
    Start();
    int sockets = 0;
    // Only an entry that is a socket and whose name starts with the prefix counts; rfind with
    // position 0 is a test for a prefix. Other files in the runtime folder do not disturb the
    // count.
    for (auto& e : fs::directory_iterator(getenv("XDG_RUNTIME_DIR")))
        if (e.is_socket() && e.path().filename().string().rfind("toolkit-activate-", 0) == 0) ++sockets;
    EXPECT_EQ(sockets, 1);
}

TEST(Startup, DeclaresOneHtmlFileType) {
    Start();
    // An assertion rather than an expectation, because element 0 is read below and a missing entry
    // must end the test first.
    ASSERT_EQ(FileTypeGroup1::pAllFileTypes.size(), 1u);
    auto t = FileTypeGroup1::Html();
    ASSERT_TRUE(t);
    EXPECT_EQ(FileTypeGroup1::pAllFileTypes[0], t);
    EXPECT_EQ(t->Name, "text/html");
    EXPECT_EQ(t->Extensions, ".html;.htm");
    EXPECT_EQ(t->MacType, "TEXT");
    EXPECT_EQ(t->MacCreator, "");
    EXPECT_EQ(t->MIMEType, "text/html");
    EXPECT_FALSE(t->IsImported);
    EXPECT_EQ(t->ConformsTo, "public.text");
    EXPECT_EQ(t->UTI, "public.html");
    EXPECT_TRUE(t->IsRegistered());
}

// ---------------------------------------------------------------- menus

TEST(Menus, FileAndEditAsTabledWithoutHelp) {
    Start();
    auto bar = MainMenuBar();
    // The counts are assertions because the items are then fetched by position, and an absent one
    // would be dereferenced.
    ASSERT_EQ(bar->Count(), 2);
    EXPECT_EQ(bar->Item(0)->Text, "ファイル");
    EXPECT_EQ(bar->Item(1)->Text, "編集");
    ASSERT_EQ(bar->Item(0)->Count(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<tk::QuitMenuItem>(bar->Item(0)->Item(0)));
    EXPECT_EQ(bar->Item(0)->Item(0)->Shortcut, "Cmd+Q");

    // One row of the expected Edit menu. A separator has "-" as its text, and an empty shortcut
    // means that the item has none.
    struct Entry {
        const char *name, *text, *shortcut;
    };
    const Entry edit[] = {
        {"EditUndo", "取り消す", "Cmd+Z"}, {"EditSeparator1", "-", ""},  {"EditCut", "カット", "Cmd+X"},
        {"EditCopy", "コピー", "Cmd+C"},   {"EditPaste", "貼り付け", "Cmd+V"}, {"EditClear", "削除", ""},
        {"EditSeparator2", "-", ""},       {"EditSelectAll", "すべてを選択", "Cmd+A"},
    };
    auto menu = bar->Item(1);
    // Six commands and two separators make eight, the number of rows in the table above; the two
    // must change together.
    ASSERT_EQ(menu->Count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(menu->Item(i)->Name, edit[i].name);
        EXPECT_EQ(menu->Item(i)->Text, edit[i].text) << edit[i].name;
        EXPECT_EQ(menu->Item(i)->Shortcut, edit[i].shortcut) << edit[i].name;
        EXPECT_TRUE(menu->Item(i)->AutoEnabled && menu->Item(i)->Visible) << edit[i].name;
    }
}

TEST(Menus, TheWindowsAccessorsReturnTheBuiltItems) {
    Start();
    auto w = MW();
    auto bar = MainMenuBar();
    // The menu is looked up by name while its items are taken by position, so the test ties each
    // accessor of the window to a place in the menu that was really built. Equality here is
    // identity of objects.
    auto edit = bar->Child("EditMenu");
    EXPECT_EQ(w->FileMenu(), bar->Child("FileMenu"));
    EXPECT_EQ(w->FileQuit(), bar->Child("FileMenu")->Item(0));
    EXPECT_EQ(w->EditMenu(), edit);
    const std::pair<tk::Ref<tk::MenuItem>, int> items[] = {
        {w->EditUndo(), 0},  {w->EditSeparator1(), 1}, {w->EditCut(), 2},        {w->EditCopy(), 3},
        {w->EditPaste(), 4}, {w->EditClear(), 5},      {w->EditSeparator2(), 6}, {w->EditSelectAll(), 7},
    };
    for (auto& [item, index] : items) EXPECT_EQ(item, edit->Item(index)) << index;
}

// ---------------------------------------------------------------- the help window

TEST(HelpWindow, IsAFixed600By700WindowTitledHelp) {
    Start();
    auto w = MW();
    EXPECT_EQ(w, MW()) << "MW() finds the open window";
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(w->Height(), 700);
    EXPECT_EQ(w->Title(), "Help");
    EXPECT_FALSE(w->Resizeable());
    // GetProperty returns a variant. std::get throws if the property holds something other than a
    // bool, so a wrong type fails the test as well as a wrong value.
    EXPECT_EQ(std::get<bool>(w->GetProperty("HasCloseButton")), true);
    EXPECT_EQ(std::get<bool>(w->GetProperty("HasMinimizeButton")), true);
    EXPECT_EQ(std::get<bool>(w->GetProperty("HasMaximizeButton")), false);
    EXPECT_EQ(std::get<bool>(w->GetProperty("HasFullScreenButton")), false);
    // What the window manager is asked for.
    const Qt::WindowFlags flags = tk::FrameOf(*w)->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << "no zoom button";
    // The event refuses the close for neither argument. The last test relies on this when it
    // closes the window and expects the program to end.
    EXPECT_FALSE(w->Event_CancelClose(false));
    EXPECT_FALSE(w->Event_CancelClose(true));
    EXPECT_TRUE(w->AcceptsFileDrops()) << "the window's open event accepts drops";
    EXPECT_EQ(w->Guidreader()->AcceptedDropTypes(), std::vector<std::string>{"all"});
}

TEST(HelpWindow, SixControlsInCreationOrderWithTheirRecords) {
    Start();
    auto w = MW();
    // The record of one control. An empty parent means that it lies directly in the window, and
    // kNoIndex marks a control that is not part of an indexed set.
    struct Expected {
        const char* name;
        int64_t index;
        const char* cls;
        int64_t left, top, width, height;
        const char* parent;
    };
    // The rows are in creation order, which is not the order on screen: RCV 2 is created after RCV
    // 1 but lies to the left of it, and RCV 3 follows the text field. The place in this table is
    // therefore not the RCV index. RCV 0 covers 482 to 505 and RCV 2 starts at 503, so their areas
    // overlap by two pixels.
    const Expected controls[] = {
        {"Guidreader", tk::kNoIndex, "HTMLViewer", 0, 0, 600, 700, ""},
        {"RCV", 0, "MW.RCV", 482, 3, 23, 24, "Guidreader"},
        {"RCV", 1, "MW.RCV", 525, 3, 23, 24, "Guidreader"},
        {"RCV", 2, "MW.RCV", 503, 3, 23, 24, "Guidreader"},
        {"RURLText", tk::kNoIndex, "TextField", 226, 3, 249, 24, "Guidreader"},
        {"RCV", 3, "MW.RCV", 553, 3, 23, 24, "Guidreader"},
    };
    ASSERT_EQ(w->ControlCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const Expected& e = controls[i];
        auto c = std::dynamic_pointer_cast<tk::RectControl>(w->ControlAt(i));
        ASSERT_TRUE(c) << i;
        EXPECT_EQ(c->Name(), e.name) << i;
        EXPECT_EQ(c->Index(), e.index) << i;
        EXPECT_EQ(c->ClassName(), e.cls) << i;
        EXPECT_EQ(c->Left(), e.left) << i;
        EXPECT_EQ(c->Top(), e.top) << i;
        EXPECT_EQ(c->Width(), e.width) << i;
        EXPECT_EQ(c->Height(), e.height) << i;
        EXPECT_EQ(c->InitialParent(), e.parent) << i;
        EXPECT_TRUE(c->Enabled()) << i;
        // Qt positions are relative to the parent widget. The web view starts at 0, 0 in the
        // window, so the window coordinates of the table also hold inside it.
        if (*e.parent) {
            EXPECT_EQ(c->Widget()->parentWidget(), w->Guidreader()->Widget()) << i << " lies on the web view";
            EXPECT_EQ(c->Widget()->pos(), QPoint(int(e.left), int(e.top))) << i;
        }
    }
    auto field = w->RURLText();
    EXPECT_EQ(field->Hint(), "URL");
    EXPECT_FALSE(field->ReadOnly());
    EXPECT_EQ(field->BezelStyle(), 1) << "its open event sent setBezelStyle: 1";
}

// The total in the name adds up as nine events on the web view, four on each of the four buttons
// and one on the address field: 9 + 16 + 1 = 26.
TEST(HelpWindow, TheTwentySixBindingsAndTheFiveEditHandlers) {
    Start();
    auto w = MW();
    auto v = w->Guidreader();
    for (bool bound : {v->Open.IsBound(), v->DragEnter.IsBound(), v->CancelLoad.IsBound(), v->DocumentComplete.IsBound(),
                       v->DocumentBegin.IsBound(), v->DocumentProgressChanged.IsBound(), v->TitleChanged.IsBound(),
                       v->NewWindow.IsBound(), v->Close.IsBound()})
        EXPECT_TRUE(bound);
    for (int i = 0; i < 4; ++i) {
        auto b = w->RCV(i);
        EXPECT_TRUE(b->MouseDown.IsBound() && b->Open.IsBound() && b->MouseEnter.IsBound() && b->MouseExit.IsBound()) << i;
        EXPECT_FALSE(b->Paint.IsBound() || b->DoubleClick.IsBound()) << i;
    }
    EXPECT_TRUE(w->RURLText()->Open.IsBound());
    for (const char* item : {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"})
        EXPECT_TRUE(v->HasMenuHandler(item)) << item;
    // These are asked of the window, not of the web view. Undo has no handler there, which is why
    // the Edit test gets false for it.
    for (const char* item : {"EditUndo", "FileQuit", "EditMenu", "FileMenu"}) EXPECT_FALSE(w->HasMenuHandler(item)) << item;
}

// ---------------------------------------------------------------- pages and buttons

TEST(Navigation, ButtonsAndAddressFieldFollowEachCompletedPage) {
    Start();
    auto w = MW();
    ASSERT_TRUE(WaitFor([&] { return Field() == FileAddress("Index.html"); })) << "the start page: " << Field();
    // This holds only while the start page is the sole entry in the history. The tests above load
    // no page; one that did would have to come after this test, or Back would already be enabled.
    EXPECT_FALSE(w->RCV(0)->Enabled());
    EXPECT_EQ(w->RCV(0)->Backdrop(), LArrowB());
    EXPECT_FALSE(w->RCV(1)->Enabled());
    EXPECT_EQ(w->RCV(1)->Backdrop(), RArrowB());

    // A link: back lights up.
    RunScript("document.getElementById('next').click()");
    // The field is filled in when a page is complete, and the buttons follow the same event, so
    // their state is checked only after this wait.
    ASSERT_TRUE(WaitFor([&] { return Field() == FileAddress("Page2.html"); })) << Field();
    EXPECT_TRUE(w->RCV(0)->Enabled());
    EXPECT_EQ(w->RCV(0)->Backdrop(), LArrow());
    EXPECT_FALSE(w->RCV(1)->Enabled());
    EXPECT_EQ(w->Title(), "Help") << "a page's title leaves the window's";

    // Back: forward lights up.
    w->RCV_MouseDown(*w->RCV(0), 1, 1);
    // The handler was called directly with the control and a point inside it, so no real pointer
    // is needed. Going back leaves Page2 ahead in the history, and that is what enables the
    // forward button.
    ASSERT_TRUE(WaitFor([&] { return Field() == FileAddress("Index.html"); })) << Field();
    EXPECT_FALSE(w->RCV(0)->Enabled());
    EXPECT_EQ(w->RCV(0)->Backdrop(), LArrowB());
    EXPECT_TRUE(w->RCV(1)->Enabled());
    EXPECT_EQ(w->RCV(1)->Backdrop(), RArrow());

    // Forward, then home shows the start page again.
    w->RCV_MouseDown(*w->RCV(1), 1, 1);
    ASSERT_TRUE(WaitFor([&] { return Field() == FileAddress("Page2.html"); })) << Field();
    w->RCV_MouseDown(*w->RCV(2), 1, 1);
    ASSERT_TRUE(WaitFor([&] { return Field() == FileAddress("Index.html"); })) << Field();
    EXPECT_TRUE(w->RCV(0)->Enabled()) << "home is a new page after Page2";

    // Home again while the start page is on display loads it again.
    RunScript("window.stillHere = 1");
    w->RCV_MouseDown(*w->RCV(2), 1, 1);
    // The address is the same before and after a reload, so the field cannot show that one took
    // place. The mark set on the page's window object can: a fresh load starts with a new object,
    // and typeof then gives "undefined". The condition itself runs a script, so a second wait is
    // nested in this one.
    EXPECT_TRUE(WaitFor([] { return RunScript("typeof window.stillHere").toString() == "undefined"; }));
}

TEST(Navigation, PointerOverAButtonShowsItsHighlightedPictureAndLeavingItsResting) {
    Start();
    auto w = MW();
    // For each button index, the highlighted picture first and the resting one second. The table
    // holds the functions, and they are called when the comparison is made.
    const std::pair<tk::Ref<tk::Picture> (*)(), tk::Ref<tk::Picture> (*)()> pictures[4] = {
        {&LArrow, &LArrowB}, {&RArrow, &RArrowB}, {&Home, &HomeB}, {&Google, &GoogleB}};
    for (int i = 0; i < 4; ++i) {
        QWidget* widget = w->RCV(i)->Widget();
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        // Sent straight to the widget, so the test depends neither on the position of the real
        // pointer nor on the window being on top.
        QApplication::sendEvent(widget, &enter);
        EXPECT_EQ(w->RCV(i)->Backdrop(), pictures[i].first()) << i;
        // Two missing pictures would compare equal in the line above, so the picture itself is
        // checked too.
        ASSERT_TRUE(w->RCV(i)->Backdrop()) << "the picture " << i << " is in the bundle";
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
        EXPECT_EQ(w->RCV(i)->Backdrop(), pictures[i].second()) << i;
    }
}

TEST(Navigation, TheSearchButtonLoadsTheConfiguredPageInTheHelpWindow) {
    Start();
    auto w = MW();
    // Set long after the start-up, which shows that the address is looked up when the button is
    // pressed and not once at the beginning.
    setenv("GUIDREAD_SEARCH_PAGE", FileAddress("Page3.html").c_str(), 1);
    w->RCV_MouseDown(*w->RCV(3), 1, 1);
    EXPECT_TRUE(WaitFor([&] { return Field() == FileAddress("Page3.html"); })) << Field();
    unsetenv("GUIDREAD_SEARCH_PAGE");
    // With the variable gone and no settings file in the temporary folder, the built-in default
    // remains. The next steps add the file and expect its value, again without a restart.
    EXPECT_EQ(SearchPage(), "https://www.google.com/");
    const fs::path settings = fs::path(getenv("XDG_CONFIG_HOME")) / "guidread_test/settings.ini";
    WriteFile(settings, "[General]\nSearchPage=https://search.example/\n");
    EXPECT_EQ(SearchPage(), "https://search.example/");
    // A FIFO in the settings file's place is not read: reading it would wait for ever.
    fs::remove(settings);
    // mkfifo fails if the name is taken, hence the removal of the settings file just before.
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    EXPECT_EQ(SearchPage(), "https://www.google.com/");
    fs::remove(settings);
}

fs::path Desktop() { return fs::path(getenv("HOME")) / "Desktop"; }

// A file that cannot be opened reads as an empty string, so a test that must tell a missing file
// from an empty one has to ask for its existence as well.
std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Which addresses are fetched into the Desktop folder (and under which name)
// and which are left to the web view, against a server of the test's own.
TEST(Downloads, AddressesEndingInADownloadExtensionAreFetchedIntoTheDesktop) {
    Start();
    auto w = MW();
    testsupport::HttpServer server;
    ASSERT_NE(server.Port(), 0);
    struct Case {
        const char* path;
        const char* file; // the Desktop file it lands in; nullptr: loaded, not fetched
    };
    // The end of the whole address decides, query included: "get?name=a.zip" is fetched, while
    // "b.zip?x=1" ends in "x=1" and is loaded. Case does not matter, as B.ZIP shows. The Desktop
    // name is the part after the last slash, with escapes such as %20 kept. The number in a path
    // is the size of the body, so /bytes/11/a.rbp gives 11 bytes.
    const Case cases[] = {
        {"/bytes/11/a.rbp", "a.rbp"}, {"/bytes/12/a.zip", "a.zip"}, {"/bytes/13/a.xml", "a.xml"},
        {"/bytes/14/a.rbo", "a.rbo"}, {"/bytes/15/a.sit", "a.sit"}, {"/bytes/16/a.mp4", "a.mp4"},
        {"/bytes/17/B.ZIP", "B.ZIP"}, {"/bytes/18/get?name=a.zip", "get?name=a.zip"},
        {"/bytes/19/my%20guide.zip", "my%20guide.zip"}, {"/redirect/bytes/20/moved.zip", "moved.zip"},
        {"/bytes/9/a.html", nullptr}, {"/bytes/9/a.pdf", nullptr}, {"/bytes/9/a.dmg", nullptr},
        {"/bytes/9/a.gz", nullptr},   {"/bytes/9/a.tar.gz", nullptr}, {"/bytes/9/b.zip?x=1", nullptr},
        {"/bytes/9/zip/", nullptr},
    };
    // True means that the web view must not load the address. The event is called directly, so the
    // view is not involved and only the decision and the transfer are tested.
    for (const Case& c : cases)
        EXPECT_EQ(w->Guidreader_CancelLoad(*w->Guidreader(), server.Url(c.path)), c.file != nullptr) << c.path;
    ASSERT_TRUE(tk::HTTPSocket::WaitForAll(20000)) << "every download ends";
    // Comparing whole sets finds files that are missing as well as files that should not be there.
    // For that the Desktop must be empty at the start, so the download tests remove what they
    // leave in it.
    std::set<std::string> expected, found;
    for (const Case& c : cases)
        if (c.file) expected.insert(c.file);
    for (auto& e : fs::directory_iterator(Desktop())) found.insert(e.path().filename().string());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(fs::file_size(Desktop() / "a.rbp"), 11u);
    EXPECT_EQ(fs::file_size(Desktop() / "moved.zip"), 20u) << "a redirect is followed to its file";
    for (const std::string& name : found) fs::remove(Desktop() / name);
}

TEST(Downloads, AFailedTransferLeavesAnExistingFileAsItWas) {
    Start();
    auto w = MW();
    testsupport::HttpServer server;
    ASSERT_NE(server.Port(), 0);
    WriteFile(Desktop() / "old.zip", "KEEP");
    // True even though each of these transfers fails later: the answer rests on the address alone
    // and is given before the server has replied.
    for (const char* path : {"/status/404/old.zip", "/cut/4096/old.zip", "/status/500/new.zip", "/cut/4096/new.zip"})
        EXPECT_TRUE(w->Guidreader_CancelLoad(*w->Guidreader(), server.Url(path))) << path;
    // Both end in a download extension, so the load is cancelled, yet neither scheme leads to a
    // file.
    for (const char* address : {"data:text/plain,x/a.zip", "file:///etc/passwd/a.zip"})
        EXPECT_TRUE(w->Guidreader_CancelLoad(*w->Guidreader(), address)) << address;
    ASSERT_TRUE(tk::HTTPSocket::WaitForAll(20000));
    EXPECT_EQ(Contents(Desktop() / "old.zip"), "KEEP");
    EXPECT_FALSE(fs::exists(Desktop() / "new.zip"));
    EXPECT_FALSE(fs::exists(Desktop() / "a.zip")) << "only http and https are fetched";
    fs::remove(Desktop() / "old.zip");
}

TEST(Downloads, ALinkToADownloadSavesItAndLeavesThePageAndTheFieldAsTheyWere) {
    Start();
    auto w = MW();
    testsupport::HttpServer server;
    ASSERT_NE(server.Port(), 0);
    // Written here and not in WritePages, because the link contains the port of a server that has
    // only just started.
    WriteFile(Pages() / "Download.html",
              Page("Download", "<a id=\"z\" href=\"" + server.Url("/bytes/4096/guide.zip") + "\">guide</a>"));
    ASSERT_TRUE(Show("Download.html"));
    RunScript("document.getElementById('z').click()");
    // Both parts are needed: the file must be there, and no transfer may still be running when its
    // size is read.
    ASSERT_TRUE(WaitFor([] { return fs::exists(Desktop() / "guide.zip") && tk::HTTPSocket::RunningCount() == 0; }));
    EXPECT_EQ(fs::file_size(Desktop() / "guide.zip"), 4096u);
    // Waits for one answer from the page before the checks, so that a late change of page has a
    // chance to show itself.
    RunScript("1");
    EXPECT_EQ(Field(), FileAddress("Download.html"));
    EXPECT_EQ(Shown(), FileAddress("Download.html"));
    fs::remove(Desktop() / "guide.zip");
}

TEST(Downloads, ACancelledLoadLeavesPageFieldAndButtonsAsTheyWere) {
    Start();
    auto w = MW();
    // Two pages in a row put an entry behind the current one, so Back is enabled and a wrong reset
    // of the button would be seen.
    ASSERT_TRUE(Show("Index.html"));
    ASSERT_TRUE(Show("Page3.html"));
    auto backPicture = w->RCV(0)->Backdrop();
    w->Guidreader()->LoadURL(FileAddress("guide.zip"));
    RunScript("1"); // a round trip through the page
    EXPECT_EQ(Field(), FileAddress("Page3.html"));
    EXPECT_EQ(Shown(), FileAddress("Page3.html"));
    EXPECT_TRUE(w->RCV(0)->Enabled());
    EXPECT_EQ(w->RCV(0)->Backdrop(), backPicture);
    EXPECT_FALSE(fs::exists(fs::path(getenv("HOME")) / "Desktop/guide.zip")) << "a file: address is never fetched";
}

TEST(NewWindows, AWindowAPageAsksForOpensInTheHelpWindow) {
    Start();
    for (const char* page : {"Popup.html", "Blank.html"}) {
        MW()->Guidreader()->LoadPage(std::make_shared<tk::FolderItem>((Pages() / page).string()));
        EXPECT_TRUE(WaitFor([&] { return Field() == FileAddress("Page3.html"); })) << page << ": " << Field();
        EXPECT_EQ(tk::OpenWindows().size(), 1u) << page;
        // Returning to the index makes the next round start with a field that does not show Page3.
        // Otherwise the wait of the second page would be met at once by the result of the first.
        ASSERT_TRUE(Show("Index.html"));
    }
}

// Downloads the engine would start itself (save page, save link) go nowhere,
// so the page's context menu does not offer them.
TEST(NewWindows, TheContextMenuOffersNoSaveThatGoesNowhere) {
    Start();
    for (auto action : {QWebEnginePage::SavePage, QWebEnginePage::DownloadLinkToDisk,
                        QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk})
        EXPECT_FALSE(View()->page()->action(action)->isVisible()) << action;
    // The counterpart of the check above: hiding the save entries must not take the useful ones
    // with them.
    EXPECT_TRUE(View()->page()->action(QWebEnginePage::Copy)->isVisible());
}

// ---------------------------------------------------------------- documents and drops

TEST(Documents, EachHandedOverFileReplacesThePageOfTheOneWindow) {
    Start();
    auto app = App();
    for (const char* name : {"Page2.html", "notes.txt"}) {
        // Calls the event as if the file had been handed over from outside. One page and one plain
        // text file are used, so the second also shows that the viewer is not limited to HTML.
        app->Event_OpenDocument(std::make_shared<tk::FolderItem>((Pages() / name).string()));
        EXPECT_TRUE(WaitFor([&] { return Field() == FileAddress(name); })) << name << ": " << Field();
        EXPECT_EQ(tk::OpenWindows().size(), 1u);
    }
    // The engine shows plain text inside a generated page body; trimming removes the newline at
    // the end of the file.
    EXPECT_EQ(RunScript("document.body.innerText").toString().trimmed(), QStringLiteral("PLAIN-NOTES"));
    // A null item is accepted and leaves the current page in place.
    app->Event_OpenDocument(nullptr);
    EXPECT_EQ(Field(), FileAddress("notes.txt"));
}

TEST(Documents, AFileDroppedOnTheWebViewIsShownTheFirstOfSeveral) {
    Start();
    ASSERT_TRUE(Show("Index.html"));
    // Qt's drag events keep only a pointer to the data, so this object has to outlive both of
    // them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((Pages() / "Page3.html").string())),
                  QUrl::fromLocalFile(QString::fromStdString((Pages() / "Page2.html").string()))});
    QWidget* target = View();
    // Qt offers a drag before it delivers a drop, and the target has to accept the offer, so the
    // test follows the same order. The point at 100, 300 lies well below the buttons and the
    // address field, which end at 27, and so on the page itself.
    QDragEnterEvent enter(QPoint(100, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(WaitFor([&] { return Field() == FileAddress("Page3.html"); })) << Field();
}

// ---------------------------------------------------------------- Edit commands

TEST(Edit, TheMenuCommandsActOnThePage) {
    Start();
    auto w = MW();
    ASSERT_TRUE(Show("Index.html"));
    // Emptied first, so that the index text found later can only come from the copy command.
    QApplication::clipboard()->clear();
    // The commands act where the page has the keyboard focus, as when a user chooses them.
    View()->window()->activateWindow();
    View()->setFocus();
    WaitFor([] { return View()->window()->isActiveWindow(); });
    EXPECT_TRUE(w->HandleMenuCommand("EditSelectAll"));
    EXPECT_TRUE(w->HandleMenuCommand("EditCopy"));
    // The engine carries out the copy in its own time, so the clipboard is polled instead of read
    // once.
    EXPECT_TRUE(WaitFor([] { return QApplication::clipboard()->text().contains(QStringLiteral("INDEX-TEXT")); }))
        << QApplication::clipboard()->text().toStdString();

    ASSERT_TRUE(Show("Edit.html"));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Paste and cut act on the focused element, so the field needs the focus inside the page in
    // addition to the view having it in the window.
    RunScript("document.getElementById('field').focus()");
    EXPECT_TRUE(w->HandleMenuCommand("EditPaste"));
    EXPECT_TRUE(WaitFor([] { return RunScript("document.getElementById('field').value").toString() == "pasted"; }));
    w->HandleMenuCommand("EditSelectAll");
    EXPECT_TRUE(w->HandleMenuCommand("EditCut"));
    EXPECT_TRUE(WaitFor([] { return RunScript("document.getElementById('field').value").toString().isEmpty(); }));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pasted"));
    // Selecting through the script leaves the delete command as the only step under test.
    RunScript("var f = document.getElementById('field'); f.value = 'gone'; f.focus(); f.select()");
    EXPECT_TRUE(w->HandleMenuCommand("EditClear"));
    EXPECT_TRUE(WaitFor([] { return RunScript("document.getElementById('field').value").toString().isEmpty(); }));
    EXPECT_FALSE(w->HandleMenuCommand("EditUndo")) << "nothing handles Undo";
}

// Last: closing the help window ends Guidread with status 0.
TEST(Lifecycle, ClosingTheHelpWindowEndsGuidread) {
    Start();
    // Shows that nothing before this has asked the program to quit, so the request seen below
    // comes from the close.
    EXPECT_FALSE(tk::Runtime::QuitRequested());
    MW()->Close();
    EXPECT_TRUE(WaitFor([] { return tk::Runtime::QuitRequested(); }));
    // The runtime is shut down here while Start would still hand out its old result, so no test
    // that uses the window can follow this one.
    EXPECT_EQ(tk::Runtime::Shutdown(), 0);
}

} // namespace
