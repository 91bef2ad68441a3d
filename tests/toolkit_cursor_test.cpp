// The built-in magnifier cursors come from the desktop's X cursor theme, and
// are drawn when the theme has none. The theme here is a fixture written in
// the X cursor file format into its own XCURSOR_PATH.
#include "toolkit/Canvas.h"
#include "toolkit/MouseCursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace tk;

namespace {

// One image of nominal size 24 in the X cursor file format: file header, one
// table-of-contents entry, one image chunk of premultiplied ARGB words.
void WriteXcursor(const fs::path& path, int width, int height, int xhot, int yhot, uint32_t argb) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    auto word = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const uint32_t imageType = 0xfffd0002, nominal = 24;
    word(0x72756358); // "Xcur"
    word(16);         // header size
    word(0x10000);    // version
    word(1);          // entries
    word(imageType);
    word(nominal);
    word(16 + 12); // where the image chunk starts
    word(36);      // chunk header size
    word(imageType);
    word(nominal);
    word(1); // image version
    for (int v : {width, height, xhot, yhot, 0}) word(uint32_t(v));
    for (int i = 0; i < width * height; ++i) word(argb);
}

struct CursorEnvironment : ::testing::Environment {
    fs::path root;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "toolkit_cursor_test.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        // The theme "fixture" has zoom-in only; there is no "default" theme.
        WriteXcursor(root / "fixture" / "cursors" / "zoom-in", 20, 22, 7, 3, 0xff00ff00);
        setenv("XCURSOR_PATH", root.c_str(), 1); // read once by the cursor library
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CursorEnvironment);

QCursor Shown(const char* builtIn) {
    Canvas canvas;
    canvas.SetMouseCursor(MouseCursor::BuiltIn(builtIn));
    return canvas.Widget()->cursor();
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "toolkit_cursor_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace

TEST(MagnifierCursors, ComeFromTheCursorTheme) {
    App();
    setenv("XCURSOR_THEME", "fixture", 1);
    QCursor larger = Shown("MagnifyLarger");
    EXPECT_EQ(larger.shape(), Qt::BitmapCursor);
    EXPECT_EQ(larger.hotSpot(), QPoint(7, 3));
    QImage image = larger.pixmap().toImage();
    ASSERT_EQ(image.size(), QSize(20, 22));
    EXPECT_EQ(image.pixelColor(10, 11), QColor(Qt::green));

    // The theme has no zoom-out: that one is drawn.
    QCursor smaller = Shown("MagnifySmaller");
    EXPECT_EQ(smaller.shape(), Qt::BitmapCursor);
    EXPECT_EQ(smaller.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(smaller.hotSpot(), QPoint(12, 12));
}

TEST(MagnifierCursors, AreDrawnWithoutATheme) {
    App();
    setenv("XCURSOR_THEME", "no-such-theme", 1);
    QCursor larger = Shown("MagnifyLarger"), smaller = Shown("MagnifySmaller");
    for (const QCursor& c : {larger, smaller}) {
        EXPECT_EQ(c.shape(), Qt::BitmapCursor);
        EXPECT_EQ(c.pixmap().size(), QSize(32, 32));
        EXPECT_EQ(c.hotSpot(), QPoint(12, 12));
    }
    EXPECT_NE(larger.pixmap().toImage(), smaller.pixmap().toImage()) << "a plus and a minus";
}
