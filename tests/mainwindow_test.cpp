// Lumichord's main window, built once through the real start-up steps over a
// temporary system folder and home, then driven through its methods, events
// and controls on the offscreen platform.
#include "App.h"
#include "GrovalModule.h"
#include "MW.h"
#include "Startup.h"
#include "Toolbar1.h"
#include "native/ObjC.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/FolderItem.h"
#include "toolkit/Picture.h"
#include "toolkit/QtAccess.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QWidget>

#include "support/HeicFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace native;

namespace {

// ---------------------------------------------------------------- fixture

struct Launch {
    std::string program;
    std::vector<std::string> args;
};

// State shared by the environment and the tests. WindowEnvironment::SetUp fills the paths once,
// while the callbacks it installs keep appending to launches and errors for the whole run.
// MainWindowTest::SetUp empties both vectors, so a test sees only what it caused itself.
struct World {
    fs::path root, home, config, system, systemPictures, userPictures;
    std::vector<Launch> launches;
    std::vector<std::string> errors; // every error the unhandled-exception handler received
};
// A function-local static is built on first use, so the order in which namespace-scope objects are
// initialised does not matter. The installed callbacks reach it through this function and need no
// captures.
World& W() {
    static World w;
    return w;
}

fs::path MakeTempRoot() {
    // mkdtemp writes the generated name over the trailing X characters in place, so it needs a
    // mutable string, and that same string is then returned as the path. A failure aborts the run,
    // because every later path hangs off this folder.
    std::string tmpl = (fs::temp_directory_path() / "mainwindow_test.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

// Sets up HOME, the XDG folders and the system folder, then builds the window
// through the program's own start-up steps.
class WindowEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test, and its order matters: folders, then environment variables,
    // then the launch and error hooks, then the pictures and the recorded desktop picture, and the
    // start-up steps last. Anything set after the start-up would be too late for what the program
    // reads while it opens its window.
    void SetUp() override {
        World& w = W();
        w.root = MakeTempRoot();
        w.home = w.root / "home";
        w.config = w.root / "config";
        w.system = w.root / "System";
        w.systemPictures = w.system / "Library" / "Desktop Pictures";
        w.userPictures = w.home / "Pictures" / "Desktop pictures"; // App::Event_Open makes it
        fs::create_directories(w.home / "Pictures");
        fs::create_directories(w.config);
        fs::create_directories(w.systemPictures);
        fs::create_directories(w.root / "runtime");
        // The XDG rules want the runtime folder open to its owner alone, so the mode is replaced
        // outright instead of being left to the umask.
        fs::permissions(w.root / "runtime", fs::perms::owner_all, fs::perm_options::replace);

        // The last argument of 1 overwrites an inherited value. With 0, a variable already set in
        // the caller's session would win and the test would work in the real home.
        setenv("HOME", w.home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", w.config.c_str(), 1);
        setenv("XDG_DATA_HOME", (w.root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (w.root / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (w.root / "runtime").c_str(), 1);
        setenv("XDG_PICTURES_DIR", (w.home / "Pictures").c_str(), 1);
        setenv("TOOLKIT_SYSTEM_FOLDER", w.system.c_str(), 1);
        // GLib's memory backend keeps settings inside the process, so setting a desktop picture
        // through GSettings cannot change the desktop of whoever runs the tests.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // No session bus: file-manager requests fall back to launching, which is captured.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (w.root / "no-bus").string()).c_str(), 1);
        unsetenv("TERMINAL");

        // Nothing is ever started for real.
        tk::SetLaunchFunction([](const std::string& program, const std::vector<std::string>& args) {
            // Returning true reports the launch as successful, so the caller goes on as if the
            // program had started. Tests then examine the recorded program and arguments.
            W().launches.push_back({program, args});
            return true;
        });
        // Errors are flattened to "type: message" text as they arrive. They are not failures yet:
        // the Construction tests check the ones from start-up, and MainWindowTest::TearDown checks
        // those of each later test.
        tk::Runtime::SetUnhandledExceptionObserver(
            [](const tk::RuntimeException& e) { W().errors.push_back(std::string(e.TypeName()) + ": " + e.Message()); });

        // The pictures and the desktop picture the program finds when it starts.
        for (auto [name, colour] : {std::pair{"Alpha.png", Qt::red}, {"Beta.png", Qt::green}, {"Gamma.png", Qt::blue}}) {
            // Each picture is one flat colour, so a test can tell which file is shown by reading a
            // single pixel.
            QImage img(64, 48, QImage::Format_RGB32);
            img.fill(colour);
            img.save(QString::fromStdString((w.systemPictures / name).string()), "PNG");
        }
        fs::create_directories(w.config / "toolkit");
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before the start-up steps run. Beta is the middle of three names: finding row
        // 1 selected shows that the record was honoured, since an unknown picture would select row
        // 0.
        std::ofstream(w.config / "toolkit" / "desktop-pictures.ini")
            << "[Screens]\n0=" << (w.systemPictures / "Beta.png").string() << "\n";

        // Everything above must be in place by now. _LateStartup is handed over as a callback, so
        // it is InitToolkit that decides when it runs.
        _EarlyStartup();
        tk::Runtime::InitToolkit(&_LateStartup);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw, so a leftover that cannot be deleted does not
        // turn a passing run into a failing one.
        fs::remove_all(W().root, ec);
    }
};
// The initialiser runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

QMainWindow* Frame() { return tk::FrameOf(*MW()); }

// ---------------------------------------------------------------- pictures and folders

struct Entry {
    // Picture writes a real image, Folder makes a directory that bears the name, and Bytes writes
    // a short text that no image decoder accepts, whatever the extension says.
    enum Kind { Picture, Folder, Bytes };
    std::string name;
    QColor colour = Qt::gray;
    int width = 64, height = 48;
    // Last, so that {"Map.png"} alone means a grey 64 x 48 picture. An entry that names a kind
    // must spell out colour and size before it; Folder and Bytes ignore them.
    Kind kind = Picture;
};

// Picks the encoder from the lower-cased extension: "Photo.JPG" becomes ".jpg" and is written as
// JPEG, while anything other than .jpg or .jpeg is written as PNG.
void WriteImage(const fs::path& path, const QImage& image) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = char(std::tolower(c));
    const char* format = ext == ".jpg" || ext == ".jpeg" ? "JPEG" : "PNG";
    // Through bytes of our own: a file name need not be UTF-8, which a QString cannot hold.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // ASSERT_TRUE returns from the function it stands in, so it needs a void function and leaves
    // only this helper. The calling test is marked failed but carries on.
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format)) << path;
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

void WriteEntry(const fs::path& folder, const Entry& e) {
    fs::path p = folder / e.name;
    switch (e.kind) {
    case Entry::Folder: fs::create_directories(p); break;
    case Entry::Bytes: std::ofstream(p) << "not a picture\n"; break;
    case Entry::Picture: {
        QImage img(e.width, e.height, QImage::Format_RGB32);
        img.fill(e.colour);
        WriteImage(p, img);
        break;
    }
    }
}

// Changes the disk only. The window keeps its old rows until SetPictureListBox or the reset button
// lists the folders again, which lets a test set the desktop picture between the two steps.
void Refill(const fs::path& folder, const std::vector<Entry>& entries) {
    for (auto& child : fs::directory_iterator(folder)) fs::remove_all(child.path());
    for (const Entry& e : entries) WriteEntry(folder, e);
}

// Replaces both folders' contents and lists them again.
void Populate(const std::vector<Entry>& system, const std::vector<Entry>& user) {
    Refill(W().systemPictures, system);
    Refill(W().userPictures, user);
    // Listing also chooses a row from the current desktop picture and previews it, so a test that
    // needs a certain row must select it after this call.
    MW()->SetPictureListBox();
}

std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    auto list = MW()->PictureListBox();
    for (int64_t r = 0; r < list->RowCount(); ++r) rows.push_back(list->CellTextAt(r));
    return rows;
}

// The middle pixel, (32, 24) for a 64 x 48 picture, lies far from edges where scaling could blend
// colours. The picture must not be empty, and callers check the pointer for null first.
QColor Centre(const tk::Picture& p) { return p.Image().pixelColor(int(p.Width() / 2), int(p.Height() / 2)); }

// Within a few levels per channel: JPEG and scaling move colours a little.
::testing::AssertionResult Near(QColor actual, QColor expected, int tolerance = 8) {
    // The limit is inclusive and applies to each channel by itself: with the default of 8, red 247
    // against 255 passes and 246 fails. Alpha is not compared. The tests pass 12 for HEIC and 0
    // where the colour must be exact.
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.red() << "," << actual.green() << "," << actual.blue()
                                         << ") is not near (" << expected.red() << "," << expected.green() << ","
                                         << expected.blue() << ")";
}

// The image is filled outside the picture and then installed with SetImage, so its size has to
// match the width and height given to the constructor.
tk::Ref<tk::Picture> Solid(int w, int h, QColor c) {
    auto p = std::make_shared<tk::Picture>(w, h);
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    p->SetImage(img);
    return p;
}

// ---------------------------------------------------------------- desktop picture

id Workspace() { return objc_msgSend(NSClassFromString(CFSTR("NSWorkspace")), sel_registerName("sharedWorkspace")); }
id MainScreen() { return objc_msgSend(NSClassFromString(CFSTR("NSScreen")), sel_registerName("mainScreen")); }

// The desktop picture as the workspace reports it.
std::string DesktopPath() {
    // Goes through the same native message bridge as the program: the workspace gives a URL for
    // the main screen, and the URL gives its path. The result therefore reflects what was really
    // set, not what the window remembers.
    id url = objc_msgSend(Workspace(), sel_registerName("desktopImageURLForScreen:"), MainScreen());
    return CFStringText(objc_msgSend(url, sel_registerName("path")));
}

// Resolves links, so two spellings of one file compare equal. The weak form also accepts a path
// that no longer exists, which the extract test needs: it deletes the command file before
// comparing its path.
std::string Canonical(const fs::path& p) { return fs::weakly_canonical(p).string(); }

// A file that cannot be opened yields an empty string, not an error. Bytes come through unchanged
// on Linux, so this also serves for the JPEG that one test patches.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------- random

// A scripted random function; past 1000 draws it fails the test rather than hang.
std::shared_ptr<int> Script(std::vector<double> values) {
    // The count lives in a shared pointer because the installed function outlives this call and
    // the caller may want to read it too.
    auto calls = std::make_shared<int>(0);
    tk::SetRandomFunction([values, calls] {
        // The count goes up before the test, so draw 1000 still returns a value and draw 1001
        // throws.
        if (++*calls > 1000) throw std::runtime_error("the random function was drawn over 1000 times");
        // Once the script runs out, its last value repeats: {0.5, 0.9} gives 0.5, 0.9, 0.9 and so
        // on. The list must hold at least one value, because size() - 1 on an empty vector wraps
        // around.
        return values[std::min<size_t>(size_t(*calls - 1), values.size() - 1)];
    });
    return calls;
}

// All tests drive the one window built by the environment, so rows, selection, clipboard and
// desktop picture carry over from test to test. Each test must set up whatever it relies on
// instead of expecting a fresh window.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        W().launches.clear();
        W().errors.clear();
    }
    void TearDown() override {
        // Removes the scripted function, so that its values and its draw limit do not leak into
        // the next test.
        tk::SetRandomFunction(nullptr);
        // GoogleTest evaluates the streamed message only when the expectation fails, so front() is
        // not reached on an empty vector.
        EXPECT_TRUE(W().errors.empty()) << "unhandled error: " << W().errors.front();
    }
};

} // namespace

// ================================================================ construction

// The start-up itself: no error escaped, even without the bundle's pictures
// (the test binary has none next to it), and the window opened.
TEST(Construction, StartsWithoutErrorsAndWithoutBundlePictures) {
    // This needs a plain TEST: the MainWindowTest fixture clears the error list before each test
    // and would wipe out exactly the start-up errors looked for here.
    EXPECT_TRUE(W().errors.empty()) << W().errors.front();
    EXPECT_EQ(MW()->Backdrop(), nullptr);
    EXPECT_TRUE(MW()->IsOpen());
    EXPECT_TRUE(fs::is_directory(W().userPictures));
}

// The recorded desktop picture's row is selected and previewed when the window opens.
TEST(Construction, OpensOnTheDesktopPicture) {
    auto w = MW();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha.png", "Beta.png", "Gamma.png"}));
    EXPECT_EQ(w->PictureListBox()->SelectedRowValue(), "Beta.png");
    ASSERT_NE(w->selectPicture, nullptr);
    EXPECT_TRUE(Near(Centre(*w->selectPicture), Qt::green));
    ASSERT_NE(w->PictureCanvas()->Backdrop(), nullptr);
    EXPECT_EQ(w->PictureCanvas()->Backdrop()->Width(), 690);
    // This string is what Copy checks before it takes selectPicture, so right after opening, Copy
    // already has a source.
    EXPECT_EQ(w->selectCanVas, "PictureListBox");
}

TEST(Construction, MakesTheControlsInTheirOrder) {
    auto w = MW();
    // The Labels array is scattered through the creation order (0 to 2, then 3 and 4, then 5 and
    // 6), so a label's position among the controls is not its index. Moving a control in the
    // window's construction changes this list.
    const std::vector<tk::Ref<tk::Control>> expected = {
        w->PictureListBox(), w->SoundListBox(),   w->Labels(0),         w->Labels(1),          w->Labels(2),
        w->SpeakerCanvas(),  w->SpeakerTimer(),   w->Toolbar11(),       w->SpeakerCanvas1(),   w->ScreenTimer(),
        w->PictureCanvas(),  w->ChangePicCanvas(1), w->ChangePicCanvas(0), w->DelayTimer(),     w->Rectangle1(),
        w->IconCanvas(),     w->IcomnPopupMenu(), w->Labels(3),         w->Labels(4),          w->IcomnPopupMenu1(),
        w->IcomnPopupMenu2(), w->Labels(5),       w->Labels(6),
    };
    // Must stop the test on failure, because the loop below indexes both the window's controls and
    // the expected list up to 22.
    ASSERT_EQ(w->ControlCount(), 23);
    // Compares references, so each position must hold the very same object that the accessor
    // returns, not merely a control of the same kind.
    for (int64_t i = 0; i < 23; ++i) EXPECT_EQ(w->ControlAt(i), expected[size_t(i)]) << "control " << i;
    for (int64_t i = 0; i < 7; ++i) EXPECT_EQ(w->Labels(i)->Index(), i);
    EXPECT_EQ(w->Labels(3)->Text(), "システムアイコン");
    EXPECT_EQ(w->Labels(0)->Text(), "ディスクトップ画像(Jpg/Png/heic)");
}

TEST(Construction, WindowFrameAndTitle) {
    auto w = MW();
    EXPECT_EQ(w->Width(), 1000);
    EXPECT_EQ(w->Height(), 500);
    EXPECT_EQ(w->Title(), "Lumichord");
    EXPECT_FALSE(w->Resizeable());
    EXPECT_EQ(tk::ContentOf(*w)->size(), QSize(1000, 500));
}

// The arrows lie inside the preview but count Left and Top from the window.
TEST(Construction, ArrowsSitInsideThePreview) {
    auto w = MW();
    auto left = w->ChangePicCanvas(0), right = w->ChangePicCanvas(1);
    // Left and Top are window coordinates, while Qt places a child relative to its parent. With
    // the preview's corner at (155, 43), the right arrow at 794 becomes 794 - 155 = 639, and its
    // 50 points end at 689, just inside the 690 wide preview. The vertical offset is 220 - 43 =
    // 177.
    EXPECT_EQ(left->Left(), 155);
    EXPECT_EQ(left->Top(), 220);
    EXPECT_EQ(right->Left(), 794);
    ASSERT_NE(left->Widget(), nullptr);
    EXPECT_EQ(left->Widget()->parentWidget(), w->PictureCanvas()->Widget());
    EXPECT_EQ(right->Widget()->parentWidget(), w->PictureCanvas()->Widget());
    EXPECT_EQ(left->Widget()->geometry(), QRect(0, 220 - 43, 50, 50));
    EXPECT_EQ(right->Widget()->geometry(), QRect(794 - 155, 220 - 43, 50, 50));
}

TEST(Construction, TimersAndHiddenIcon) {
    auto w = MW();
    EXPECT_FALSE(w->IconCanvas()->Visible());
    EXPECT_TRUE(w->IconCanvas()->Widget()->isHidden());
    // Run mode 0 goes with a stopped timer and mode 2 with a running one. ScreenTimer carries its
    // period of 30000 even while stopped, so switching it on needs only a change of mode.
    for (auto timer : {w->SpeakerTimer(), w->ScreenTimer()}) {
        EXPECT_EQ(timer->RunMode(), 0);
        EXPECT_FALSE(timer->IsRunning());
    }
    EXPECT_EQ(w->ScreenTimer()->Period(), 30000);
    EXPECT_EQ(w->DelayTimer()->RunMode(), 2);
    EXPECT_EQ(w->DelayTimer()->Period(), 500);
    EXPECT_TRUE(w->DelayTimer()->IsRunning());
}

TEST(Construction, PictureListFont) {
    QFont f = MW()->PictureListBox()->Widget()->font();
    EXPECT_EQ(f.family(), "Verdana");
    EXPECT_EQ(f.pixelSize(), 12);
}

// ================================================================ toolbar

TEST(Toolbar, ItemsInOrder) {
    // One expected toolbar entry. The captions and styles of the spaces and separators are
    // compared as well, so the placeholder captions in the table are real expected values.
    struct Item {
        const char* name;
        bool toolButton; // else ToolbarButton
        const char* caption;
        int64_t style;
        const char* hover;
    };
    const Item expected[] = {
        {"ToolItem2", true, "名称未設定", 5, ""},
        {"ToolItem4", false, "Untitled", 5, ""},
        {"ToolItem7", false, "Untitled", 5, ""},
        {"ToolItem1", false, "Untitled", 5, ""},
        {"ToolItem8", false, "Untitled", 5, ""},
        {"ToolItem10", false, "Untitled", 5, ""},
        {"ToolItem9", false, "Untitled", 5, ""},
        {"ToolItem6", false, "Untitled", 1, ""},
        {"ButtonItem0", true, "ピクチャーフォルダを編集", 0, "Usersピクチャーフォルダを開いて編集します。"},
        {"ToolItem5", true, "名称未設定", 1, ""},
        {"ButtonItem1", false, "リセット", 0, ""},
        {"ButtonItem2", true, "デスクトップ画像に設定", 0, "表示画像をディスクトップ画像に設定します。"},
        {"ButtonItem3", false, "ランダム表示", 0, ""},
        {"ToolItem3", false, "Untitled", 1, ""},
        {"ButtonItem4", true, "リソースファイルを抽出", 0,
         "ターミナルを起動して、拡張子で指定したすべてのファイルを抽出します。"},
        {"ToolItem11", true, "名称未設定", 1, ""},
    };
    auto bar = MW()->Toolbar11();
    // Stops here on a different count, because the loop reads 16 entries from both the toolbar and
    // the table.
    ASSERT_EQ(bar->Count(), 16);
    for (int64_t i = 0; i < 16; ++i) {
        const Item& e = expected[i];
        auto item = bar->Item(i);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(item->Name, e.name);
        // Both casts are checked, so an item must be exactly one of the two classes. Checking only
        // the expected cast would let through an item that satisfies both.
        EXPECT_EQ(bool(std::dynamic_pointer_cast<tk::ToolButton>(item)), e.toolButton);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<tk::ToolbarButton>(item)), !e.toolButton);
        EXPECT_EQ(item->Caption, e.caption);
        EXPECT_EQ(item->Style, e.style);
        EXPECT_EQ(item->HoverText(), e.hover);
    }
}

TEST_F(MainWindowTest, SpacesAndSeparatorsDoNothing) {
    Populate({{"Alpha.png", Qt::red}, {"Beta.png", Qt::green}}, {});
    MW()->SetDesktopImage((W().systemPictures / "Alpha.png").string());
    // Row 1 is Beta while the desktop picture is Alpha. The mismatch is what makes the checks
    // bite: a click that set the desktop picture would move it to Beta, and one that listed the
    // folders again would move the selection back to Alpha's row 0.
    MW()->PictureListBox()->SetSelectedRowIndex(1);
    // Taken after the setup and before the first click, so any difference found in the loop comes
    // from a click.
    const std::string store = ReadFile(W().config / "toolkit" / "desktop-pictures.ini");
    const std::string desktop = DesktopPath();
    for (const char* name : {"ToolItem2", "ToolItem4", "ToolItem9", "ToolItem6", "ToolItem5", "ToolItem3", "ToolItem11"}) {
        SCOPED_TRACE(name);
        MW()->Toolbar11()->Click(name);
        EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), 1);
        EXPECT_EQ(MW()->ScreenTimer()->RunMode(), 0);
        EXPECT_FALSE(MW()->IsMinimized());
        EXPECT_EQ(DesktopPath(), desktop);
        EXPECT_EQ(ReadFile(W().config / "toolkit" / "desktop-pictures.ini"), store);
    }
    EXPECT_TRUE(W().launches.empty());
}

// On the offscreen platform a minimised window keeps its state flag, which is
// what IsMinimized reads.
TEST_F(MainWindowTest, RandomDisplayButtonTogglesTheTimerAndMinimises) {
    auto timer = MW()->ScreenTimer();
    ASSERT_EQ(timer->RunMode(), 0);
    MW()->Toolbar11()->Click("ButtonItem3");
    EXPECT_EQ(timer->RunMode(), 2);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->Period(), 30000);
    EXPECT_TRUE(MW()->IsMinimized());
    // The window has to be restored between the clicks. Otherwise the check after the second click
    // would pass on the state left by the first.
    MW()->Restore();
    EXPECT_FALSE(MW()->IsMinimized());

    MW()->Toolbar11()->Click("ButtonItem3");
    EXPECT_EQ(timer->RunMode(), 0);
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_TRUE(MW()->IsMinimized());
    // The window is shared, so it must not stay minimised for the tests that follow.
    MW()->Restore();
}

// The command lies in Contents/Resources two folders above the executable; for
// this binary that is the build folder's Resources.
TEST_F(MainWindowTest, ExtractButtonRunsTheResourceCommand) {
    fs::path exe = QCoreApplication::applicationFilePath().toStdString();
    fs::path resources = exe.parent_path().parent_path() / "Resources";
    // Remembers what was there before, so that the test deletes only what it made. A build that
    // already has the folder or the command keeps both, with the command's contents untouched.
    bool madeFolder = !fs::exists(resources);
    fs::create_directories(resources);
    fs::path command = resources / "copyresorce.command";
    bool madeFile = !fs::exists(command);
    if (madeFile) std::ofstream(command) << "#!/bin/bash\n";

    MW()->Toolbar11()->Click("ButtonItem4");

    // Cleaning up comes before the assertions because a failed ASSERT returns at once and would
    // leave the files behind. The command only has to exist during the click, since the launch is
    // recorded and not carried out.
    if (madeFile) fs::remove(command);
    if (madeFolder) fs::remove(resources);
    ASSERT_EQ(W().launches.size(), 1u);
    const Launch& l = W().launches[0];
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(l.args.empty());
    EXPECT_EQ(Canonical(l.args.back()), Canonical(command));
    // Without a terminal emulator the file goes to xdg-open.
    if (l.program == "xdg-open") EXPECT_EQ(l.args.size(), 1u);
    else EXPECT_EQ(l.args[l.args.size() - 2], "/bin/bash");
}

// A missing command file launches nothing.
TEST_F(MainWindowTest, ExtractButtonWithoutTheCommandLaunchesNothing) {
    fs::path exe = QCoreApplication::applicationFilePath().toStdString();
    // When a real command file lies next to the binary, the case cannot be shown without deleting
    // it, so the test is skipped.
    if (fs::exists(exe.parent_path().parent_path() / "Resources" / "copyresorce.command")) GTEST_SKIP();
    MW()->Toolbar11()->Click("ButtonItem4");
    EXPECT_TRUE(W().launches.empty());
}

// The folder is asked for as "Desktop Pictures" and found as "Desktop pictures".
TEST_F(MainWindowTest, PictureFolderButtonOpensTheUsersFolder) {
    MW()->Toolbar11()->Click("ButtonItem0");
    ASSERT_EQ(W().launches.size(), 1u);
    EXPECT_EQ(W().launches[0].program, "xdg-open");
    ASSERT_EQ(W().launches[0].args.size(), 1u);
    // Canonical does not fold letter case, so this passes only if the launched path carries the
    // folder's spelling on disk, with the small p.
    EXPECT_EQ(Canonical(W().launches[0].args[0]), Canonical(W().userPictures));
}

// ================================================================ catalogue

TEST_F(MainWindowTest, ListsPicturesByExtension) {
    struct Case {
        const char* what;
        std::vector<Entry> system, user;
        std::vector<std::string> rows;
    };
    const Entry folder{"set.png", Qt::gray, 0, 0, Entry::Folder};
    // Listing goes by extension without opening the file: Dome.heic holds plain text and set.png
    // is a directory, yet both get a row, while .jpeg, .tiff and a name without an extension do
    // not. Names are sorted within each folder and the two lists are joined, so Aardvark.png from
    // the user folder still follows Zulu.png from the system folder.
    const Case cases[] = {
        {"extensions",
         {{"Sunrise.jpg"}, {"Map.png"}, {"Dome.heic", Qt::gray, 0, 0, Entry::Bytes}, {"Photo.jpeg"},
          {"Icon.tiff", Qt::gray, 0, 0, Entry::Bytes}, {"README", Qt::gray, 0, 0, Entry::Bytes}},
         {},
         {"Dome.heic", "Map.png", "Sunrise.jpg"}},
        {"letter case of the extension", {{"Photo.JPG"}, {"Shot.PnG"}}, {}, {"Photo.JPG", "Shot.PnG"}},
        {"a folder with a picture's name", {{"Alpha.png"}, folder}, {}, {"Alpha.png", "set.png"}},
        {"system rows first, each folder by name",
         {{"Zulu.png"}, {"Mango.jpg"}},
         {{"Charlie.png"}, {"Aardvark.png"}},
         {"Mango.jpg", "Zulu.png", "Aardvark.png", "Charlie.png"}},
        {"duplicates kept", {{"Same.png"}}, {{"Other.png"}, {"Same.png"}}, {"Same.png", "Other.png", "Same.png"}},
        {"only the user folder", {}, {{"Mine.png"}}, {"Mine.png"}},
        {"both empty", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Populate(c.system, c.user);
        EXPECT_EQ(Rows(), c.rows);
        // newPictureArray must stay equal to the visible rows, duplicates and order included.
        EXPECT_EQ(MW()->newPictureArray, c.rows);
    }
}

TEST_F(MainWindowTest, FolderWithAPicturesNameShowsNothing) {
    Populate({{"Alpha.png", Qt::red}, {"set.png", Qt::gray, 0, 0, Entry::Folder}}, {});
    auto list = MW()->PictureListBox();
    list->SetSelectedRowIndex(0);
    // Raising the event by hand runs the list's double-click handler at once, without a mouse or
    // the event loop.
    list->DoubleClick.Raise(*list);
    auto before = MW()->selectPicture;
    ASSERT_NE(before, nullptr);
    list->SetSelectedRowIndex(1);
    list->DoubleClick.Raise(*list);
    // A file that yields no picture clears the preview but leaves selectPicture alone, so the last
    // good picture stays the one held. SetPicture behaves the same way when given null.
    EXPECT_EQ(MW()->PictureCanvas()->Backdrop(), nullptr);
    EXPECT_EQ(MW()->selectPicture, before);
}

// A name in both folders: the first row of that name is selected and the
// system folder's picture is the one shown.
TEST_F(MainWindowTest, DuplicateNamePreviewsTheSystemPicture) {
    // Refill is used instead of Populate because the desktop picture must be set after the files
    // exist and before the list is filled, as filling is what selects its row.
    Refill(W().systemPictures, {{"Alpha.png", Qt::green}, {"Same.png", Qt::red}});
    Refill(W().userPictures, {{"Same.png", Qt::blue}});
    MW()->SetDesktopImage((W().systemPictures / "Same.png").string());
    MW()->SetPictureListBox();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Alpha.png", "Same.png", "Same.png"}));
    EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), 1);
    ASSERT_NE(MW()->selectPicture, nullptr);
    EXPECT_TRUE(Near(Centre(*MW()->selectPicture), Qt::red));

    // Moving to the user's row of the same name still shows the system picture.
    auto right = MW()->ChangePicCanvas(1);
    right->MouseDown.Raise(*right, 0, 0);
    EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), 2);
    // The picture is looked up by the row's name and not by its position, and the system folder is
    // tried first. Row 2 stands for the user's blue file, yet red is shown.
    EXPECT_TRUE(Near(Centre(*MW()->selectPicture), Qt::red));
}

TEST_F(MainWindowTest, DesktopPictureRowIsSelectedAndPreviewed) {
    Refill(W().systemPictures, {{"Alpha.png", Qt::red}, {"Beta.png", Qt::green}, {"Gamma.png", Qt::blue}});
    Refill(W().userPictures, {});
    // Must come before the listing, which looks for this picture's name among the rows. Gamma is
    // the last of three, so row 2 cannot be mistaken for the fallback to row 0.
    MW()->SetDesktopImage((W().systemPictures / "Gamma.png").string());
    MW()->SetPictureListBox();
    EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), 2);
    ASSERT_NE(MW()->selectPicture, nullptr);
    EXPECT_TRUE(Near(Centre(*MW()->selectPicture), Qt::blue));
    ASSERT_NE(MW()->PictureCanvas()->Backdrop(), nullptr);
    EXPECT_TRUE(Near(Centre(*MW()->PictureCanvas()->Backdrop()), Qt::blue));
}

TEST_F(MainWindowTest, UnlistedDesktopPictureSelectsTheFirstRow) {
    // Lies outside both listed folders, so the picture is a valid desktop picture without having a
    // row.
    fs::path elsewhere = W().root / "elsewhere";
    fs::create_directories(elsewhere);
    WriteEntry(elsewhere, {"Unlisted.png", Qt::yellow});
    Refill(W().systemPictures, {{"Alpha.png", Qt::red}, {"Beta.png", Qt::green}});
    Refill(W().userPictures, {});
    MW()->SetDesktopImage((elsewhere / "Unlisted.png").string());
    MW()->SetPictureListBox();
    EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), 0);
    ASSERT_NE(MW()->selectPicture, nullptr);
    EXPECT_TRUE(Near(Centre(*MW()->selectPicture), Qt::red));
}

TEST_F(MainWindowTest, EmptyFoldersListNothingAndShowNothing) {
    Populate({{"Alpha.png", Qt::red}}, {});
    // Makes sure that there is a preview to lose; otherwise the final check could pass without
    // anything having been cleared.
    ASSERT_NE(MW()->PictureCanvas()->Backdrop(), nullptr);
    Populate({}, {});
    EXPECT_EQ(MW()->PictureListBox()->RowCount(), 0);
    EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), -1);
    EXPECT_EQ(MW()->PictureCanvas()->Backdrop(), nullptr);
}

// Each arrow hands its own canvas to the shared handler, whose index decides
// the direction; both wrap around.
TEST_F(MainWindowTest, ArrowsMoveTheSelection) {
    struct Case {
        int rows;
        int64_t from;
        int64_t arrow;
        int64_t to;
    };
    // Arrow 0 steps back and arrow 1 steps forward. From row 4 of 5, forward gives 5 and wraps to
    // 0. With nothing selected (-1), forward gives 0 and back must give the last row, 4; plain
    // arithmetic modulo 5 on -2 would give 3. With a single row both arrows stay on 0.
    const Case cases[] = {
        {5, 0, 0, 4}, {5, 4, 1, 0}, {5, 3, 0, 2}, {5, 1, 1, 2}, {5, -1, 0, 4}, {5, -1, 1, 0},
        {1, 0, 0, 0}, {1, 0, 1, 0},
    };
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
    const char* names[] = {"A.png", "B.png", "C.png", "D.png", "E.png"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, from " << c.from << ", arrow " << c.arrow);
        std::vector<Entry> entries;
        for (int i = 0; i < c.rows; ++i) entries.push_back({names[i], colours[i]});
        Populate(entries, {});
        auto list = MW()->PictureListBox();
        list->SetSelectedRowIndex(c.from);
        // Emptied so that the last check of the loop proves the arrow's handler set it, and not an
        // earlier case.
        MW()->selectCanVas = "";
        auto arrow = MW()->ChangePicCanvas(c.arrow);
        EXPECT_TRUE(arrow->MouseDown.Raise(*arrow, 10, 10));
        EXPECT_EQ(list->SelectedRowIndex(), c.to);
        ASSERT_NE(MW()->selectPicture, nullptr);
        EXPECT_TRUE(Near(Centre(*MW()->selectPicture), colours[c.to]));
        EXPECT_EQ(MW()->selectCanVas, "PictureListBox");
    }
}

TEST_F(MainWindowTest, ArrowsOnAnEmptyListSelectNothing) {
    Populate({}, {});
    for (int64_t index : {0, 1}) {
        auto arrow = MW()->ChangePicCanvas(index);
        arrow->MouseDown.Raise(*arrow, 0, 0);
        EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), -1);
    }
}

TEST_F(MainWindowTest, LargePicturePreviewsAtThePreviewsSize) {
    Populate({{"Wide.png", QColor(200, 100, 50), 2000, 1000}}, {});
    auto list = MW()->PictureListBox();
    list->SetSelectedRowIndex(0);
    list->DoubleClick.Raise(*list);
    auto backdrop = MW()->PictureCanvas()->Backdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Width(), 690);
    // The preview is stretched to fill 690 x 400 without keeping proportions: 2000 x 1000 is 2 to
    // 1, the result 1.725 to 1. The original size survives in selectPicture, which is what Copy
    // takes.
    EXPECT_EQ(backdrop->Height(), 400);
    EXPECT_TRUE(Near(Centre(*backdrop), QColor(200, 100, 50)));
    ASSERT_NE(MW()->selectPicture, nullptr);
    EXPECT_EQ(MW()->selectPicture->Width(), 2000);
    EXPECT_EQ(MW()->selectPicture->Height(), 1000);
}

TEST_F(MainWindowTest, SetPictureOfNilKeepsTheSelectedPicture) {
    auto kept = Solid(20, 10, Qt::cyan);
    // Planted directly, so that the pointer comparison shows whether SetPicture touched the field
    // when it was given null.
    MW()->selectPicture = kept;
    EXPECT_EQ(MW()->SetPicture(nullptr), nullptr);
    EXPECT_EQ(MW()->selectPicture, kept);

    auto preview = MW()->SetPicture(Solid(100, 50, Qt::magenta));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Width(), 690);
    EXPECT_EQ(preview->Height(), 400);
    // A picture that is not null replaces the kept one at its own size, 100 x 50, while the
    // returned preview is enlarged to 690 x 400. One call thus changes the field and also returns
    // a value.
    ASSERT_NE(MW()->selectPicture, kept);
    EXPECT_EQ(MW()->selectPicture->Width(), 100);
    EXPECT_TRUE(Near(Centre(*MW()->selectPicture), Qt::magenta));
}

TEST_F(MainWindowTest, ResetButtonListsANewUserPictureAfterTheSystemOnes) {
    Populate({{"Beta.png"}, {"Alpha.png"}}, {});
    WriteEntry(W().userPictures, {"Aaa.png"});
    // The new file is on disk by now but has no row yet: the list is a snapshot that changes only
    // when it is filled again. Aaa.png would sort first in a single merged list, so its last place
    // after the click shows that the folders are kept apart.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha.png", "Beta.png"}));
    MW()->Toolbar11()->Click("ButtonItem1");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha.png", "Beta.png", "Aaa.png"}));
    EXPECT_EQ(MW()->newPictureArray, Rows());
}

namespace {
// Writes a solid-colour HEIC file; false when libheif has no HEVC encoder.
bool WriteHeic(const fs::path& path, int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return fixture::WriteHeicFile(img, path.string());
}
} // namespace

TEST_F(MainWindowTest, HeicPictureIsListedPreviewedAndCopied) {
    Refill(W().systemPictures, {{"Alpha.png", Qt::red}});
    Refill(W().userPictures, {});
    const QColor orange(230, 120, 40);
    if (!WriteHeic(W().systemPictures / "Dome.heic", 640, 480, orange)) GTEST_SKIP() << "libheif has no HEVC encoder";
    MW()->SetPictureListBox();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Alpha.png", "Dome.heic"}));

    auto list = MW()->PictureListBox();
    list->SetSelectedRowIndex(1);
    list->DoubleClick.Raise(*list);
    auto backdrop = MW()->PictureCanvas()->Backdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Width(), 690);
    EXPECT_EQ(backdrop->Height(), 400);
    // HEIC coding is lossy and the picture is scaled as well, so the tolerance is wider than the
    // default.
    EXPECT_TRUE(Near(Centre(*backdrop), orange, 12));

    MW()->selectCanVas = "PictureListBox";
    EXPECT_TRUE(MW()->_EditCopy_Action());
    auto copied = tk::Clipboard::GetPicture();
    ASSERT_NE(copied, nullptr);
    // The copy has the file's own 640 x 480 and not the preview's 690 x 400.
    EXPECT_EQ(copied->Width(), 640);
    EXPECT_EQ(copied->Height(), 480);
    EXPECT_TRUE(Near(Centre(*copied), orange, 12));
}

// ================================================================ desktop picture

// Either way of setting it, the preview's double click or the toolbar button,
// prefers the system folder's file of the selected name.
TEST_F(MainWindowTest, SettingTheDesktopPicturePrefersTheSystemFile) {
    struct Case {
        const char* what;
        std::vector<Entry> system, user;
        int64_t row;
        fs::path expected;
    };
    // Rows are chosen so that position and name disagree where it matters: in the second case row
    // 1 belongs to the user's blue file, yet the system file of that name must be set.
    const Case cases[] = {
        {"in both folders", {{"Same.png", Qt::red}}, {{"Same.png", Qt::blue}}, 0, W().systemPictures / "Same.png"},
        {"the user's row of a name in both", {{"Same.png", Qt::red}}, {{"Same.png", Qt::blue}}, 1,
         W().systemPictures / "Same.png"},
        {"only in the user folder", {{"Alpha.png", Qt::red}}, {{"Mine.png", Qt::blue}}, 1, W().userPictures / "Mine.png"},
        {"only in the system folder", {{"Alpha.png", Qt::red}}, {{"Mine.png", Qt::blue}}, 0,
         W().systemPictures / "Alpha.png"},
    };
    const fs::path store = W().config / "toolkit" / "desktop-pictures.ini";
    for (const char* trigger : {"double click", "toolbar"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << trigger << ", " << c.what);
            Populate(c.system, c.user);
            fs::path elsewhere = W().root / "elsewhere";
            fs::create_directories(elsewhere);
            WriteEntry(elsewhere, {"Start.png", Qt::yellow});
            // Starts every case from a picture that no case expects. The first two cases want the
            // same file, so without this the second could pass on the result of the first.
            MW()->SetDesktopImage((elsewhere / "Start.png").string());
            MW()->PictureListBox()->SetSelectedRowIndex(c.row);
            if (std::string(trigger) == "toolbar") {
                MW()->Toolbar11()->Click("ButtonItem2");
            } else {
                auto canvas = MW()->PictureCanvas();
                canvas->DoubleClick.Raise(*canvas, 100, 100);
            }
            EXPECT_EQ(Canonical(DesktopPath()), Canonical(c.expected));
            // The settings file must hold the path as well, so the choice is recorded and not only
            // reported by the workspace.
            EXPECT_NE(ReadFile(store).find(c.expected.string()), std::string::npos) << ReadFile(store);
        }
    }
}

// A Linux file name is bytes: names that are not UTF-8 are listed with U+FFFD
// where their bytes are not, previewed, and set as the desktop picture by
// their real bytes, which the next filling finds again.
TEST_F(MainWindowTest, NameThatIsNotUtf8IsListedPreviewedAndSet) {
    // The escape \xfe ends before the n because n is not a hexadecimal digit, so the name holds
    // exactly two stray bytes. Each is shown as one U+FFFD, which is why the expected text has two
    // of them.
    const std::string odd = "bad\xff\xfename.png";
    Populate({{"Alpha.png", Qt::red}, {odd, Qt::green}}, {{"mine\xe9.png", Qt::blue}});
    const std::string shown = "bad\uFFFD\uFFFDname.png";
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Alpha.png", shown, "mine\uFFFD.png"}));

    auto list = MW()->PictureListBox();
    for (int64_t row : {1, 2}) {
        list->SetSelectedRowIndex(row);
        list->DoubleClick.Raise(*list);
        ASSERT_NE(MW()->PictureCanvas()->Backdrop(), nullptr);
        EXPECT_TRUE(Near(Centre(*MW()->PictureCanvas()->Backdrop()), row == 1 ? Qt::green : Qt::blue));
    }

    list->SetSelectedRowIndex(1);
    auto canvas = MW()->PictureCanvas();
    canvas->DoubleClick.Raise(*canvas, 100, 100);
    // Compared as raw text, without Canonical, because the point is that the path still holds the
    // original bytes and not the replacement characters of the row.
    EXPECT_EQ(DesktopPath(), (W().systemPictures / odd).string());
    // The name comes back in the same form as the row's text, so the two can be matched when the
    // list is filled again below.
    EXPECT_EQ(MW()->GetDesktopImageName(), shown);

    MW()->SetPictureListBox();
    EXPECT_EQ(list->SelectedRowIndex(), 1);
    ASSERT_NE(MW()->selectPicture, nullptr);
    EXPECT_TRUE(Near(Centre(*MW()->selectPicture), Qt::green));
}

TEST_F(MainWindowTest, MissingFileLeavesTheDesktopPicture) {
    Populate({{"Alpha.png", Qt::red}}, {});
    const fs::path alpha = W().systemPictures / "Alpha.png";
    MW()->SetDesktopImage(alpha.string());
    ASSERT_EQ(Canonical(DesktopPath()), Canonical(alpha));
    // Taken once Alpha is confirmed as the desktop picture, so the missing file has to leave both
    // the workspace's answer and the stored text as they are.
    const std::string store = ReadFile(W().config / "toolkit" / "desktop-pictures.ini");
    MW()->SetDesktopImage((W().systemPictures / "Missing.png").string());
    EXPECT_EQ(Canonical(DesktopPath()), Canonical(alpha));
    EXPECT_EQ(ReadFile(W().config / "toolkit" / "desktop-pictures.ini"), store);
}

TEST_F(MainWindowTest, DesktopPictureNameAndPreview) {
    Populate({{"Alpha.png", Qt::red}, {"Beta.png", Qt::green}}, {{"Mine.png", Qt::blue}});
    struct Case {
        fs::path file;
        const char* name;
        QColor colour;
    };
    const Case cases[] = {
        {W().systemPictures / "Beta.png", "Beta.png", Qt::green},
        {W().userPictures / "Mine.png", "Mine.png", Qt::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MW()->SetDesktopImage(c.file.string());
        EXPECT_EQ(MW()->GetDesktopImageName(), c.name);
        // Both fields are cleared so that the values found after raising Open can only come from
        // the canvas's own opening handler, which previews the current desktop picture.
        MW()->selectCanVas = "";
        MW()->selectPicture = nullptr;
        auto canvas = MW()->PictureCanvas();
        canvas->Open.Raise(*canvas);
        ASSERT_NE(MW()->selectPicture, nullptr);
        EXPECT_TRUE(Near(Centre(*MW()->selectPicture), c.colour));
        ASSERT_NE(canvas->Backdrop(), nullptr);
        EXPECT_EQ(canvas->Backdrop()->Width(), 690);
        EXPECT_EQ(MW()->selectCanVas, "PictureListBox");
    }
}

// ================================================================ random display

TEST_F(MainWindowTest, RandomStepPicksAnotherName) {
    Populate({{"A.png", Qt::red}, {"B.png", Qt::green}, {"C.png", Qt::blue}}, {});
    MW()->PictureListBox()->SetSelectedRowIndex(1);
    // With three names, 0.5 falls on position 1 (1.5 cut down) and 0.9 on position 2 (2.7 cut
    // down). B is already selected, so the step has to draw again and ends on C.
    Script({0.5, 0.9}); // B first, then C
    MessageLog::Start();
    MW()->ScreenTimer_Action(*MW()->ScreenTimer());
    MessageLog::Stop();
    EXPECT_EQ(MW()->PictureListBox()->SelectedRowValue(), "C.png");
    EXPECT_EQ(Canonical(DesktopPath()), Canonical(W().systemPictures / "C.png"));
    // Exactly one message, although two numbers were drawn: a rejected draw must not set the
    // desktop picture on its way.
    EXPECT_EQ(MessageLog::WithSelector("setDesktopImageURL:forScreen:options:error:").size(), 1u);
    ASSERT_NE(MW()->selectPicture, nullptr);
    EXPECT_TRUE(Near(Centre(*MW()->selectPicture), Qt::blue));
    ASSERT_NE(MW()->PictureCanvas()->Backdrop(), nullptr);
    EXPECT_EQ(MW()->PictureCanvas()->Backdrop()->Width(), 690);
}

// The timer's own firing reaches the same step.
TEST_F(MainWindowTest, RandomStepOfTwoNamesChoosesTheOther) {
    Populate({{"A.png", Qt::red}}, {{"Mine.png", Qt::blue}});
    MW()->PictureListBox()->SetSelectedRowIndex(0);
    // Of two names, 0.0 and 0.1 both fall on the first (0.0 and 0.2), which is selected already,
    // and only 0.7 reaches the second (1.4).
    Script({0.0, 0.1, 0.7});
    MW()->ScreenTimer()->Fire();
    EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), 1);
    EXPECT_EQ(Canonical(DesktopPath()), Canonical(W().userPictures / "Mine.png"));
    // Fire runs the handler even though the timer is stopped, and does not switch it on.
    EXPECT_EQ(MW()->ScreenTimer()->RunMode(), 0);
}

// Without another name to draw the step returns and changes nothing.
TEST_F(MainWindowTest, RandomStepWithoutAnotherNameReturns) {
    struct Case {
        const char* what;
        std::vector<Entry> system, user;
    };
    // The last case has two rows but only one distinct name. What counts is another name and not
    // another row, so choosing by row index alone would be wrong here.
    const Case cases[] = {
        {"empty list", {}, {}},
        {"one name", {{"Only.png", Qt::red}}, {}},
        {"the same name in both folders", {{"Same.png", Qt::red}}, {{"Same.png", Qt::blue}}},
    };
    fs::path elsewhere = W().root / "elsewhere";
    fs::create_directories(elsewhere);
    WriteEntry(elsewhere, {"Start.png", Qt::yellow});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Populate(c.system, c.user);
        // An empty list has no row 0 to select and keeps -1, which is then the value compared
        // afterwards.
        if (MW()->PictureListBox()->RowCount() > 0) MW()->PictureListBox()->SetSelectedRowIndex(0);
        const int64_t selected = MW()->PictureListBox()->SelectedRowIndex();
        MW()->SetDesktopImage((elsewhere / "Start.png").string());
        // The script never runs dry, since its last value repeats. A step that kept drawing in
        // search of another name would reach the draw limit and throw, which the next line reports
        // as a failure instead of hanging.
        Script({0.0, 0.5, 0.99});
        EXPECT_NO_THROW(MW()->ScreenTimer_Action(*MW()->ScreenTimer()));
        EXPECT_EQ(MW()->PictureListBox()->SelectedRowIndex(), selected);
        EXPECT_EQ(Canonical(DesktopPath()), Canonical(elsewhere / "Start.png"));
    }
}

// ================================================================ copy

namespace {
QColor Quadrant(int x, int y, int w, int h) {
    const QColor q[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 50, 210), QColor(240, 220, 20)};
    // The right half adds 1 and the lower half adds 2. In 800 x 600, (400, 0) gives index 1, (0,
    // 300) gives 2 and (799, 599) gives 3; the middle column and row belong to the right and lower
    // halves.
    return q[(x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0)];
}
tk::Ref<tk::Picture> Quadrants(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixelColor(x, y, Quadrant(x, y, w, h));
    auto p = std::make_shared<tk::Picture>(w, h);
    p->SetImage(img);
    return p;
}
} // namespace

TEST_F(MainWindowTest, CopyPutsTheFullSizePictureOnTheClipboard) {
    MW()->selectPicture = Quadrants(800, 600);
    MW()->selectCanVas = "PictureListBox";
    EXPECT_TRUE(MW()->_EditCopy_Action());
    auto copied = tk::Clipboard::GetPicture();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->Width(), 800);
    ASSERT_EQ(copied->Height(), 600);
    const QImage img = copied->Image();
    // The points sit on both sides of the inner borders, 399 against 400 and 299 against 300, and
    // at the outer corners. A copy that was scaled or shifted by a single pixel would show another
    // quadrant's colour, so the comparison is exact.
    for (QPoint p : {QPoint(0, 0), QPoint(399, 299), QPoint(400, 0), QPoint(799, 299), QPoint(0, 300),
                     QPoint(399, 599), QPoint(400, 300), QPoint(799, 599)})
        EXPECT_EQ(img.pixelColor(p).rgb(), Quadrant(p.x(), p.y(), 800, 600).rgb()) << p.x() << "," << p.y();
}

// A JPEG whose header claims 8000 x 8000 over 320 x 200 of data is no picture
// once its decode says so: the preview shows nothing and Copy copies nothing.
TEST_F(MainWindowTest, PictureShortOfItsHeadersClaimShowsAndCopiesNothing) {
    Populate({{"Alpha.png", Qt::red}, {"Short.jpg", Qt::green, 320, 200}}, {});
    std::string jpeg = ReadFile(W().systemPictures / "Short.jpg");
    // FF C0 is the marker that opens a baseline JPEG's frame header. After its two bytes come two
    // of length and one of sample precision, so the height starts at offset 5 and the width at
    // offset 7. Both are big-endian: 1F 40 is 8000.
    const size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (size_t at : {sof + 5, sof + 7}) jpeg.replace(at, 2, "\x1F\x40"); // 8000 high, 8000 wide
    std::ofstream(W().systemPictures / "Short.jpg", std::ios::binary) << jpeg;

    auto list = MW()->PictureListBox();
    list->SetSelectedRowIndex(0);
    list->DoubleClick.Raise(*list);
    // Puts the 64 wide Alpha on the clipboard first. If the second Copy took anything from the
    // damaged file, the width checked at the end would no longer be 64.
    ASSERT_TRUE(MW()->_EditCopy_Action());
    list->SetSelectedRowIndex(1);
    list->DoubleClick.Raise(*list);
    auto shown = MW()->PictureCanvas()->Backdrop();
    // Either no backdrop or a transparent one counts as showing nothing. The point (345, 200) is
    // the centre of the 690 x 400 preview.
    if (shown) EXPECT_EQ(shown->Image().pixelColor(345, 200).alpha(), 0);
    ASSERT_TRUE(MW()->_EditCopy_Action());
    auto copied = tk::Clipboard::GetPicture();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Width(), 64) << "the clipboard still holds the picture copied before";
    EXPECT_TRUE(Near(Centre(*copied), Qt::red));
}

// The menu command reaches the same handler; without a source it keeps the clipboard.
TEST_F(MainWindowTest, CopyWithoutASourceKeepsTheClipboard) {
    struct Case {
        const char* what;
        const char* canvas;
        bool picture;
    };
    // Copy needs both the right canvas name and a picture. The first two cases have only the
    // picture and the last only the name, so each condition is shown to matter alone.
    const Case cases[] = {
        {"no canvas chosen", "", true},
        {"another canvas", "SoundListBox", true},
        {"no picture", "PictureListBox", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old content is 10 wide and the candidate 800 wide, so the width alone tells which of
        // them the clipboard holds afterwards.
        tk::Clipboard::SetPicture(Solid(10, 10, Qt::magenta));
        MW()->selectCanVas = c.canvas;
        MW()->selectPicture = c.picture ? Quadrants(800, 600) : nullptr;
        EXPECT_TRUE(MW()->_EditCopy_Action());
        // Both routes run before the clipboard is read, so a single check covers them. Each
        // returns true even though nothing was copied: true means the command was handled.
        EXPECT_TRUE(MW()->HandleMenuCommand("EditCopy"));
        auto held = tk::Clipboard::GetPicture();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->Width(), 10);
        EXPECT_TRUE(Near(Centre(*held), Qt::magenta, 0));
    }
}

// ================================================================ window module and bridge

namespace {
// The text of a native string the program owns, released afterwards.
std::string ExtensionOf(const std::string& name) { return CFStringText(MW()->PathExtension(name)); }
} // namespace

TEST_F(MainWindowTest, PathExtensionKeepsTheNamesOwnCase) {
    // Only the part after the last dot counts, so archive.tar.gz gives gz, and a dot in a folder
    // name does not: folder.d/plain has no extension.
    const std::pair<const char*, const char*> cases[] = {
        {"photo.JPG", "JPG"}, {"Sunrise.jpg", "jpg"}, {"archive.tar.gz", "gz"},
        {"README", ""},       {"Dome.heic", "heic"},  {"folder.d/plain", ""},
    };
    for (auto [name, ext] : cases) EXPECT_EQ(ExtensionOf(name), ext) << name;
}

// Opening gave the native window no background of its own, not opaque, alpha
// 1.0 and movable by its background.
TEST_F(MainWindowTest, OpenedWindowIsTransparentAndMovable) {
    // Handle gives the native window as a plain number, so it has to be cast back before messages
    // can be sent to it. The checks then look at the native side and at the Qt window behind it.
    id w = reinterpret_cast<id>(MW()->Handle());
    EXPECT_EQ(objc_msgSend<BOOL>(w, sel_registerName("isOpaque")), NO);
    EXPECT_EQ(objc_msgSend<BOOL>(w, sel_registerName("isMovableByWindowBackground")), YES);
    EXPECT_TRUE(Frame()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_DOUBLE_EQ(Frame()->windowOpacity(), 1.0);
    EXPECT_TRUE(MW()->Event_MouseDown(3, 3));
}

// Revealing a file moves nothing; opening a missing folder opens nothing.
TEST_F(MainWindowTest, FileManagerRequestsChangeNothing) {
    fs::path sound = W().root / "Sounds" / "Glass.aiff";
    fs::create_directories(sound.parent_path());
    std::ofstream(sound) << "x";
    CFStringRef file = CFStringCreate(sound.string());
    CFStringRef folder = CFStringCreate(W().home.string());
    MW()->MoveFileToFolder(file, folder);
    // Strings from a Create function belong to the caller under the Core Foundation rules, so each
    // is released once the call that borrowed it has returned.
    CFRelease(file);
    CFRelease(folder);
    EXPECT_TRUE(fs::exists(sound));
    // Counting the entries also catches a copy or a renamed file beside the original, which the
    // existence check alone would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(sound.parent_path()), fs::directory_iterator()), 1);

    // The request above may have recorded a launch of its own, so the list is emptied to make the
    // next check speak for OpenFolder alone.
    W().launches.clear();
    CFStringRef missing = CFStringCreate((W().root / "no such folder").string());
    MW()->OpenFolder(missing);
    CFRelease(missing);
    EXPECT_TRUE(W().launches.empty());

    CFStringRef existing = CFStringCreate(W().userPictures.string());
    MW()->OpenFolder(existing);
    CFRelease(existing);
    ASSERT_EQ(W().launches.size(), 1u);
    EXPECT_EQ(W().launches[0].args.back(), W().userPictures.string());
}

// The About panel names the application and its version;
// asking twice keeps one panel.
TEST_F(MainWindowTest, AboutPanelShowsNameAndVersion) {
    EXPECT_TRUE(App()->_About_Action());
    EXPECT_TRUE(App()->_About_Action());
    int panels = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Other message boxes and panels that are already hidden are passed over, so only visible
        // About panels are counted.
        if (!box || box->objectName() != QLatin1String("AboutPanel") || !box->isVisible()) continue;
        ++panels;
        EXPECT_TRUE(box->text().contains(QCoreApplication::applicationName()));
        EXPECT_TRUE(box->informativeText().contains(QStringLiteral("3.0.0")));
        // Closed here so that the panel does not stay open during later tests. topLevelWidgets
        // returned a list of its own, so closing a window does not disturb the loop.
        box->close();
    }
    EXPECT_EQ(panels, 1);
}

// The bridge's own rules: nil receivers give nil, unknown classes are nil, and an
// unknown selector on a real object names class and selector.
TEST_F(MainWindowTest, NativeRuntimeRules) {
    EXPECT_EQ(objc_msgSend(nullptr, sel_registerName("sharedWorkspace")), nullptr);
    EXPECT_EQ(NSClassFromString(CFSTR("NSNoSuchClass")), nullptr);
    // The window's method and the module's function must give the same class object for one name.
    EXPECT_EQ(MW()->NSClassFromString(CFSTR("NSWorkspace")), GrovalModule::NSClassFromString(CFSTR("NSWorkspace")));
    try {
        objc_msgSend(reinterpret_cast<id>(MW()->Handle()), sel_registerName("noSuchMessage:"), 1.0);
        // Reached only if the message was accepted. An exception of another type is not caught
        // below and fails the test as well.
        ADD_FAILURE() << "no error";
    } catch (const tk::UnsupportedOperationException& e) {
        EXPECT_NE(e.Message().find("NSWindow"), std::string::npos);
        EXPECT_NE(e.Message().find("noSuchMessage:"), std::string::npos);
    }
}

// ================================================================ quit and close frames

class FrameTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The frame tests move and resize the shared window, so its place is saved here and put
        // back in TearDown.
        saved_ = Frame()->geometry();
    }
    void TearDown() override {
        MW()->SetResizeable(false); // the frame change lifts the fixed size
        Frame()->setGeometry(saved_);
        MainWindowTest::TearDown();
    }
    // Runs the action with message logging on and returns the receiver followed by the arguments
    // of the one frame message sent, ready to be compared as a list.
    static std::vector<std::string> FrameMessage(const std::function<void()>& f) {
        MessageLog::Start();
        f();
        MessageLog::Stop();
        auto sent = MessageLog::WithSelector("setFrame:display:animate:");
        // Any count other than one gives a single entry such as "sent 0 times", which cannot equal
        // the expected list and explains itself in the failure text.
        if (sent.size() != 1) return {"sent " + std::to_string(sent.size()) + " times"};
        std::vector<std::string> out{sent[0].receiver};
        out.insert(out.end(), sent[0].arguments.begin(), sent[0].arguments.end());
        return out;
    }
    QRect saved_;
};

// Half the size, centred where it was, below the screen's bottom edge.
TEST_F(FrameTest, QuitFrameIsHalfSizeBelowTheScreen) {
    // Fixes the numbers below. Half of 1000 x 500 is 500 x 250, and centring it gives a left edge
    // of 200 + (1000 - 500) / 2 = 450.
    Frame()->move(200, 100);
    ASSERT_EQ(MW()->Left(), 200);
    EXPECT_EQ(FrameMessage([] { GrovalModule::SetFrameDisplayAnimate(); }),
              (std::vector<std::string>{"NSWindow", "{450, -250, 500, 250}", "YES", "YES"}));
    // Native frames count y upwards from the screen's bottom, so a y of -250 with a height of 250
    // puts the top edge exactly at the bottom of the screen. Counted from the top, as Qt does,
    // that edge is the full screen height.
    EXPECT_EQ(Frame()->frameGeometry(), QRect(450, int(tk::Screen::Height(0)), 500, 250));
}

// The close frame slides the window up until its lowest 30 points remain; the
// frame arrives bottom-up and lands converted to the screen's top-down frame.
TEST_F(FrameTest, CloseFrameLeavesThirtyPointsOnTheScreen) {
    const int64_t h = tk::Screen::Height(0);
    std::ostringstream rect;
    rect << "{10, " << (h - 30) << ", 1000, 522}";
    EXPECT_EQ(FrameMessage([] { MW()->SetFrameDisplayAnimate(); }),
              (std::vector<std::string>{"NSWindow", rect.str(), "YES", "YES"}));
    // With h cancelled out this is 30 - 522 = -492 on a screen of any height. The window then ends
    // at -492 + 522 = 30, which leaves the 30 visible points.
    const int top = int(h - (h - 30 + 522));
    // The whole window, decorations included, takes the frame asked for.
    EXPECT_EQ(Frame()->frameGeometry(), QRect(10, top, 1000, 522));
    EXPECT_NE(Frame()->geometry(), saved_);
    // Sending the close frame also asks the program to quit, so the call does more than move the
    // window.
    EXPECT_TRUE(tk::Runtime::QuitRequested());
}
