// The named-image gallery and the two cursor galleries of Lumichord's main
// window, built through the real start-up steps over a temporary home, with
// the bundle's pictures (the application icon replaced by a fixture, one
// cursor picture left out) and the installed icon theme.
#include "BundlePictures.h"
#include "MW.h"
#include "Startup.h"
#include "native/ObjC.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Picture.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace native;

namespace {

struct World {
    fs::path root;
    std::vector<std::string> messages, errors;
};
World& W() {
    static World w;
    return w;
}

// The application icon of the fixture bundle: twice as wide as high, red above
// and blue below, so that scaling and orientation show.
void WriteAppIcon(const fs::path& path) {
    QImage icon(60, 30, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 60; ++x) icon.setPixelColor(x, y, Qt::red);
    icon.save(QString::fromStdString(path.string()), "PNG");
}

class GalleryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        World& w = W();
        std::string tmpl = (fs::temp_directory_path() / "galleries_test.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        w.root = tmpl;
        fs::path resources = w.root / "Resources";
        fs::create_directories(resources);
        for (auto& f : fs::directory_iterator(LUMICHORD_RESOURCES_DIR))
            if (f.path().extension() == ".png" && f.path().stem().string().rfind("contextualMenu", 0) != 0)
                fs::copy_file(f.path(), resources / f.path().filename());
        WriteAppIcon(resources / "AppIcon.png");
        for (const char* d : {"home/Pictures", "config", "data", "cache", "System/Library/Desktop Pictures"})
            fs::create_directories(w.root / d);
        fs::create_directories(w.root / "runtime");
        fs::permissions(w.root / "runtime", fs::perms::owner_all, fs::perm_options::replace);

        setenv("HOME", (w.root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (w.root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (w.root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (w.root / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (w.root / "runtime").c_str(), 1);
        setenv("XDG_PICTURES_DIR", (w.root / "home/Pictures").c_str(), 1);
        setenv("TOOLKIT_SYSTEM_FOLDER", (w.root / "System").c_str(), 1);
        setenv("TOOLKIT_RESOURCES_DIR", resources.c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (w.root / "no-bus").string()).c_str(), 1);

        tk::SetLaunchFunction([](const std::string&, const std::vector<std::string>&) { return true; });
        tk::SetMessageBoxSink([](const std::string& text) { W().messages.push_back(text); });
        tk::Runtime::SetUnhandledExceptionObserver(
            [](const tk::RuntimeException& e) { W().errors.push_back(std::string(e.TypeName()) + ": " + e.Message()); });

        _EarlyStartup();
        tk::Runtime::InitToolkit(&_LateStartup);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(W().root, ec);
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GalleryEnvironment);

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        W().messages.clear();
        W().errors.clear();
    }
    void TearDown() override { EXPECT_TRUE(W().errors.empty()) << "unhandled error: " << W().errors.front(); }
};

std::vector<std::string> RowsOf(tk::PopupMenu& menu) {
    std::vector<std::string> rows;
    for (int64_t r = 0; r < menu.RowCount(); ++r) rows.push_back(menu.RowTextAt(r));
    return rows;
}

// How many pixels of a picture are not fully transparent.
int OpaquePixels(const tk::Picture& p) {
    const QImage& img = p.Image();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y).alpha() > 0;
    return n;
}

tk::Ref<tk::Picture> DrawnFor(int64_t row) {
    MW()->IcomnPopupMenu()->SetSelectedRowIndex(row);
    return MW()->IconCanvas()->Backdrop();
}

const std::vector<std::string> kCursorRows = {
    "arrow",      "iBeam",      "crosshair",     "closedHand",       "openHand",
    "pointingHand", "resizeLeft", "resizeRight", "resizeLeftRight",  "resizeUp",
    "resizeDown", "resizeUpDown", "disappearingItem", "iBeamCursorVertical", "operationNotAllowed",
    "dragLink",   "dragCopy",   "contextualMenu",
};
const std::vector<std::string> kBuiltInRows = {
    "ArrowAllDirections", "ArrowEastWest",   "ArrowNortheastSouthwest", "ArrowNorthSouth",
    "ArrowNorthwestSoutheast", "Copy",        "FingerPointer",           "HandClosed",
    "HandOpen",           "IBeam",           "InvisibleCursor",         "MagnifyLarger",
    "MagnifySmaller",     "SplitterEastWest", "SplitterNorthSouth",     "StandardPointer",
    "Wait",
};

} // namespace

// ================================================================ start-up

TEST_F(GalleryTest, PopupsAreFilledAndTheirFirstRowsChosen) {
    auto w = MW();
    EXPECT_EQ(w->IcomnPopupMenu()->RowCount(), 61);
    EXPECT_EQ(w->IcomnPopupMenu()->SelectedRowValue(), "NSComputer");
    EXPECT_EQ(RowsOf(*w->IcomnPopupMenu1()), kCursorRows);
    EXPECT_EQ(w->IcomnPopupMenu1()->SelectedRowIndex(), 0);
    EXPECT_EQ(RowsOf(*w->IcomnPopupMenu2()), kBuiltInRows);
    EXPECT_EQ(w->IcomnPopupMenu2()->SelectedRowIndex(), 0);
    // The second pop-up opens last, so its first cursor is the one the preview starts with.
    EXPECT_EQ(w->PictureCanvas()->GetMouseCursor(), tk::MouseCursor::BuiltIn("ArrowAllDirections"));
}

// NSComputer is drawn into the canvas while it is hidden; the delay timer shows
// it, and its later actions change nothing.
TEST_F(GalleryTest, DelayTimerShowsTheDrawnCanvasOnceAndKeepsFiring) {
    auto w = MW();
    auto canvas = w->IconCanvas();
    ASSERT_FALSE(canvas->Visible()) << "the canvas shows only after the delay";
    auto computer = canvas->Backdrop();
    ASSERT_NE(computer, nullptr);
    EXPECT_GT(OpaquePixels(*computer), 36 * 36 / 4);

    w->DelayTimer()->Fire();
    EXPECT_TRUE(canvas->Visible());
    EXPECT_FALSE(canvas->Widget()->isHidden());
    for (int i = 0; i < 3; ++i) w->DelayTimer()->Fire();
    EXPECT_TRUE(canvas->Visible());
    EXPECT_EQ(canvas->Backdrop(), computer);
    EXPECT_TRUE(w->DelayTimer()->IsRunning());
    EXPECT_EQ(w->DelayTimer()->RunMode(), 2);
    EXPECT_EQ(w->DelayTimer()->Period(), 500);
    EXPECT_TRUE(W().messages.empty());
}

// ================================================================ named images

// Every row draws a picture of exactly the canvas's size, from the installed
// icon theme, with no message; the repeated names draw the same picture.
TEST_F(GalleryTest, EveryRowDrawsACanvasSizedPicture) {
    auto menu = MW()->IcomnPopupMenu();
    ASSERT_EQ(menu->RowCount(), 61);
    std::vector<QImage> drawn;
    for (int64_t row = 0; row < 61; ++row) {
        auto p = DrawnFor(row);
        ASSERT_NE(p, nullptr) << menu->RowTextAt(row);
        EXPECT_EQ(p->Width(), 36) << menu->RowTextAt(row);
        EXPECT_EQ(p->Height(), 36) << menu->RowTextAt(row);
        EXPECT_GT(OpaquePixels(*p), 20) << menu->RowTextAt(row) << " drew nothing";
        drawn.push_back(p->Image());
    }
    EXPECT_TRUE(W().messages.empty()) << W().messages.front();
    for (auto [a, b] : {std::pair{36, 16}, {39, 17}}) {
        EXPECT_EQ(menu->RowTextAt(a), menu->RowTextAt(b));
        EXPECT_EQ(drawn[size_t(a)], drawn[size_t(b)]) << "rows " << a << " and " << b;
    }
    EXPECT_NE(drawn[0], drawn[7]) << "NSComputer and NSFolder drew the same picture";
    EXPECT_NE(drawn[22], drawn[23]) << "an empty and a full trash drew the same picture";
}

// The application icon (60 x 30, red above blue) fills the whole picture,
// stretched to its size and upright.
TEST_F(GalleryTest, ImageIsScaledIntoThePictureUpright) {
    auto p = DrawnFor(1);
    ASSERT_EQ(MW()->IcomnPopupMenu()->SelectedRowValue(), "NSApplicationIcon");
    ASSERT_NE(p, nullptr);
    const QImage& img = p->Image();
    ASSERT_EQ(img.size(), QSize(36, 36));
    for (auto [x, y, colour] : {std::tuple{1, 1, QColor(Qt::red)}, {34, 16, QColor(Qt::red)},
                                {1, 20, QColor(Qt::blue)}, {34, 34, QColor(Qt::blue)}}) {
        QColor c = img.pixelColor(x, y);
        EXPECT_EQ(c.alpha(), 255) << x << "," << y;
        EXPECT_NEAR(c.red(), colour.red(), 8) << x << "," << y;
        EXPECT_NEAR(c.blue(), colour.blue(), 8) << x << "," << y;
    }
    auto wide = MW()->GetNSImage("NSApplicationIcon", 50, 12);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Width(), 50);
    EXPECT_EQ(wide->Height(), 12);
}

// A name the system does not know: one "Error" per choice and an empty canvas;
// a known name draws again.
TEST_F(GalleryTest, UnknownNameShowsErrorAndEmptiesTheCanvas) {
    auto w = MW();
    auto menu = w->IcomnPopupMenu();
    menu->AddRow("NSNoSuchImage");
    menu->SetSelectedRowIndex(61);
    EXPECT_EQ(W().messages, std::vector<std::string>{"Error"});
    EXPECT_EQ(w->IconCanvas()->Backdrop(), nullptr);
    EXPECT_EQ(menu->SelectedRowValue(), "NSNoSuchImage") << "the pop-up keeps the chosen row";

    menu->SetSelectedRowIndex(3);
    ASSERT_NE(w->IconCanvas()->Backdrop(), nullptr);
    EXPECT_GT(OpaquePixels(*w->IconCanvas()->Backdrop()), 20);
    EXPECT_EQ(W().messages.size(), 1u);

    for (const char* name : {"", "nscomputer", "computer"}) {
        W().messages.clear();
        EXPECT_EQ(w->GetNSImage(name, 36, 36), nullptr) << name;
        EXPECT_EQ(W().messages, std::vector<std::string>{"Error"}) << name;
    }

    menu->RemoveAllRows();
    w->IcomnPopupMenu_Open(*menu);
    EXPECT_EQ(menu->RowCount(), 61);
}

// The drawing goes through the named messages and the function looked up by name.
TEST_F(GalleryTest, DrawingGoesThroughTheRuntime) {
    MessageLog::Start();
    auto p = MW()->GetNSImage("NSFolder", 36, 36);
    MessageLog::Stop();
    ASSERT_NE(p, nullptr);
    auto named = MessageLog::WithSelector("imageNamed:");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].receiver, "NSImage");
    EXPECT_EQ(named[0].arguments, std::vector<std::string>{"\"NSFolder\""});
    auto cg = MessageLog::WithSelector("CGImageForProposedRect:context:hints:");
    ASSERT_EQ(cg.size(), 1u);
    EXPECT_EQ(cg[0].arguments, (std::vector<std::string>{"&rect", "nil", "nil"}));

    EXPECT_NE(LookupFunction("Cocoa", "CGContextDrawImage"), nullptr);
    for (auto [library, name] : {std::pair{"Cocoa", "CGContextFillRect"}, {"CoreGraphics", "CGContextDrawImage"}}) {
        try {
            LookupFunction(library, name);
            ADD_FAILURE() << name << " in " << library << " was found";
        } catch (const tk::FunctionNotFoundException& e) {
            EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(library), std::string::npos) << e.Message();
        }
    }
}

// The picture's drawing context works in Core Graphics' space: y grows upwards
// from the bottom edge.
TEST_F(GalleryTest, DrawingContextCountsFromTheBottom) {
    id image = objc_msgSend(NSClassFromString(CFSTR("NSImage")), sel_registerName("imageNamed:"),
                            CFSTR("NSApplicationIcon"));
    ASSERT_NE(image, nullptr);
    tk::Picture p(40, 40);
    auto context = reinterpret_cast<CGContextRef>(p.GetGraphics().Handle(5));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(reinterpret_cast<CGContextRef>(p.GetGraphics().Handle(5)), context) << "one context per picture";
    EXPECT_EQ(p.GetGraphics().Handle(1), 0);
    CGRect lower = NSMakeRect(0, 0, 40, 20);
    id cg = objc_msgSend(image, sel_registerName("CGImageForProposedRect:context:hints:"), &lower, nullptr, nullptr);
    auto draw = reinterpret_cast<void (*)(CGContextRef, CGRect, CGImageRef)>(LookupFunction("Cocoa", "CGContextDrawImage"));
    draw(context, lower, cg);
    EXPECT_EQ(p.Image().pixelColor(20, 10).alpha(), 0) << "the upper half stays empty";
    EXPECT_EQ(p.Image().pixelColor(20, 22), QColor(Qt::red)) << "the image's top lies at the rectangle's top";
    EXPECT_EQ(p.Image().pixelColor(20, 38), QColor(Qt::blue));
    draw(nullptr, lower, cg); // nothing to draw into: nothing happens
    draw(context, lower, nullptr);
    EXPECT_THROW(objc_msgSend(cg, sel_registerName("size")), tk::UnsupportedOperationException);
}

// ================================================================ cursors

// Each row's cursor is made from its bundle picture with hot spot 5,5;
// resizeRight, an unknown text and no selection take arrow's; a missing
// picture gives the standard pointer.
TEST_F(GalleryTest, PictureCursorsByRow) {
    auto w = MW();
    auto menu = w->IcomnPopupMenu1();
    auto canvas = w->PictureCanvas();
    for (int64_t row = 0; row < 18; ++row) {
        // A built-in cursor first, so that this choice visibly replaces it.
        menu->SetSelectedRowIndex(-1);
        auto other = w->IcomnPopupMenu2();
        other->SetSelectedRowIndex(other->SelectedRowIndex() == 16 ? 15 : 16);
        ASSERT_FALSE(canvas->GetMouseCursor()->BuiltInName().empty());
        menu->SetSelectedRowIndex(row);
        const std::string text = kCursorRows[size_t(row)];
        auto cursor = canvas->GetMouseCursor();
        ASSERT_NE(cursor, nullptr) << text;
        EXPECT_EQ(cursor->HotX(), 5) << text;
        EXPECT_EQ(cursor->HotY(), 5) << text;
        QCursor shown = canvas->Widget()->cursor();
        if (text == "contextualMenu") { // left out of the fixture bundle
            EXPECT_EQ(cursor->Picture(), nullptr);
            EXPECT_EQ(shown.shape(), Qt::ArrowCursor);
            continue;
        }
        ASSERT_NE(cursor->Picture(), nullptr) << text;
        auto fromFile = tk::Picture::OpenBundle(text == "resizeRight" ? "arrow" : text);
        ASSERT_NE(fromFile, nullptr) << text;
        EXPECT_EQ(cursor->Picture()->Image(), fromFile->Image()) << text;
        EXPECT_EQ(shown.shape(), Qt::BitmapCursor) << text;
        EXPECT_EQ(shown.hotSpot(), QPoint(5, 5)) << text;
    }
    menu->SetSelectedRowIndex(7);
    EXPECT_EQ(canvas->GetMouseCursor()->Picture(), arrow()) << "resizeRight";
    menu->SetSelectedRowIndex(16);
    EXPECT_EQ(canvas->GetMouseCursor()->Picture(), dragCopy());
    menu->SetSelectedRowIndex(14);
    EXPECT_EQ(canvas->GetMouseCursor()->Picture(), operationNotAllowed());
    menu->SetSelectedRowIndex(-1);
    EXPECT_EQ(canvas->GetMouseCursor()->Picture(), arrow()) << "no row selected";
    EXPECT_TRUE(W().messages.empty());
}

TEST_F(GalleryTest, BuiltInCursorsByRow) {
    auto w = MW();
    auto menu = w->IcomnPopupMenu2();
    auto canvas = w->PictureCanvas();
    for (int64_t row = 0; row < 17; ++row) {
        menu->SetSelectedRowIndex(-1);
        menu->SetSelectedRowIndex(row);
        const std::string& text = kBuiltInRows[size_t(row)];
        auto cursor = canvas->GetMouseCursor();
        ASSERT_NE(cursor, nullptr) << text;
        EXPECT_EQ(cursor->BuiltInName(), text);
        EXPECT_EQ(cursor, tk::MouseCursor::BuiltIn(text));
    }
    menu->SetSelectedRowIndex(-1);
    EXPECT_EQ(canvas->GetMouseCursor(), tk::MouseCursor::BuiltIn("StandardPointer")) << "no row selected";
    EXPECT_EQ(canvas->Widget()->cursor().shape(), Qt::ArrowCursor);
}

// Both pop-ups set the same cursor: the last choice decides, and each pop-up
// keeps showing its own row.
TEST_F(GalleryTest, LastChoiceOfEitherPopupDecides) {
    auto w = MW();
    auto canvas = w->PictureCanvas();
    w->IcomnPopupMenu1()->SetSelectedRowIndex(16); // dragCopy
    EXPECT_EQ(canvas->GetMouseCursor()->Picture(), dragCopy());
    w->IcomnPopupMenu2()->SetSelectedRowIndex(16); // Wait
    EXPECT_EQ(canvas->GetMouseCursor(), tk::MouseCursor::BuiltIn("Wait"));
    EXPECT_EQ(canvas->Widget()->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(w->IcomnPopupMenu1()->SelectedRowValue(), "dragCopy");
    w->IcomnPopupMenu1()->SetSelectedRowIndex(1); // iBeam
    EXPECT_EQ(canvas->GetMouseCursor()->Picture(), iBeam());
    EXPECT_EQ(w->IcomnPopupMenu2()->SelectedRowValue(), "Wait");
    // Only the preview has the cursor: the window and the other controls keep their own.
    EXPECT_EQ(w->IconCanvas()->GetMouseCursor(), nullptr);
    EXPECT_FALSE(w->IconCanvas()->Widget()->testAttribute(Qt::WA_SetCursor));
}
