// The desktop picture of the main screen through the runtime, as Lumichord sets
// and reads it: the workspace's store, GNOME's settings (in GSettings' memory
// backend), XFCE's tool (a stand-in on PATH) and the Plasma script.
#include <gio/gio.h>

#include "native/Bridge.h"
#include "native/DesktopPicture.h"
#include "native/ObjC.h"

#include <gtest/gtest.h>

#include "support/PngBytes.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace native;

namespace {

// GLib aborts the process when g_settings_new is given a schema that is not installed, so GNOME
// access in these tests is guarded by SchemaInstalled().
constexpr const char* kSchema = "org.gnome.desktop.background";

// The lookup hands back a reference or null, and the reference must be dropped here. TRUE extends
// the search to the parent schema sources.
bool SchemaInstalled() {
    GSettingsSchema* s = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), kSchema, TRUE);
    if (s) g_settings_schema_unref(s);
    return s != nullptr;
}
// Reading or writing a key the schema lacks is fatal in GSettings, so picture-uri-dark is touched
// only after this check. A missing schema gives false.
bool HasDarkKey() {
    GSettingsSchema* s = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), kSchema, TRUE);
    bool has = s && g_settings_schema_has_key(s, "picture-uri-dark");
    if (s) g_settings_schema_unref(s);
    return has;
}
// Call only with the schema installed. The gchar string belongs to the caller, so it is copied
// before it is freed.
std::string GnomeGet(const char* key) {
    GSettings* g = g_settings_new(kSchema);
    gchar* v = g_settings_get_string(g, key);
    std::string out = v;
    g_free(v);
    g_object_unref(g);
    return out;
}
// The write goes to the in-memory backend that main() selects, which GSettings objects of this
// process share, so a new object in GnomeGet sees the value.
void GnomeSet(const char* key, const std::string& value) {
    GSettings* g = g_settings_new(kSchema);
    g_settings_set_string(g, key, value.c_str());
    g_object_unref(g);
}

id Workspace() { return objc_msgSend(NSClassFromString(CFSTR("NSWorkspace")), sel_registerName("sharedWorkspace")); }
id MainScreen() { return objc_msgSend(NSClassFromString(CFSTR("NSScreen")), sel_registerName("mainScreen")); }

// What one set call gave back: the BOOL, and the error, which stays null unless the call wrote
// one.
struct SetOutcome {
    BOOL done;
    id error;
};

// The program's SetDesktopImage, with its result and error kept.
SetOutcome SetDesktopImage(const std::string& path) {
    // The string comes from a Create function, so it is released here once the URL has been made.
    // The other objects are not released by hand.
    CFStringRef p = CFStringCreate(path);
    id url = objc_msgSend(NSClassFromString(CFSTR("NSURL")), sel_registerName("fileURLWithPath:"), p);
    CFRelease(p);
    id screen = MainScreen();
    id workspace = Workspace();
    id options = objc_msgSend(workspace, sel_registerName("desktopImageOptionsForScreen:"), screen);
    // Must start as null: the tests read null after a successful set as "no error was reported".
    id error = nullptr;
    BOOL done = objc_msgSend<BOOL>(workspace, sel_registerName("setDesktopImageURL:forScreen:options:error:"), url,
                                   screen, options, &error);
    return {done, error};
}

// The program's GetDesktopImageName.
std::string GetDesktopImageName() {
    // With no picture the url is nil, and the nil passes down the remaining calls to end as an
    // empty string, which NothingSetGivesNil checks.
    id url = objc_msgSend(Workspace(), sel_registerName("desktopImageURLForScreen:"), MainScreen());
    id last = objc_msgSend(url, sel_registerName("lastPathComponent"));
    id name = objc_msgSend(NSClassFromString(CFSTR("NSString")), sel_registerName("stringWithString:"), last);
    return CFStringText(name);
}

// A file that cannot be opened and an empty one both give an empty array, so a test that compares
// contents should first make sure there are some.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. The default bytes are used whatever the extension. A failed ASSERT
// leaves only this helper; the calling test runs on.
void WriteFile(const QString& path, const QByteArray& bytes = PngBytes()) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class DesktopPictureTest : public ::testing::Test {
protected:
    // Store and settings outlive a single test, since main() makes one home for the whole run, so
    // both are reset before each test.
    void SetUp() override {
        ASSERT_TRUE(pictures.isValid());
        QFile::remove(desktop_picture::StorePath());
        // An empty value is GNOME reporting no picture.
        if (SchemaInstalled()) {
            // Written explicitly because a reset key would fall back to the schema's default,
            // which need not be empty.
            GnomeSet("picture-uri", "");
            if (HasDarkKey()) GnomeSet("picture-uri-dark", "");
        }
        sunrise = pictures.filePath("Sunrise.png");
        WriteFile(sunrise);
    }
    // Runs after the test body, when no id obtained there is in use any more.
    void TearDown() override { DrainAutoreleasePool(); }

    // Opens the store anew and reads the entry as text, giving an empty string when there is none.
    // A path that is not UTF-8 has to be read as bytes instead.
    QString StoredPath() {
        QSettings store(desktop_picture::StorePath(), QSettings::IniFormat);
        return store.value("Screens/0").toString();
    }

    // Each test gets its own folder, deleted with its contents when the fixture goes.
    QTemporaryDir pictures;
    QString sunrise;
};

// Covers the whole round trip: options are fetched, the picture is set, and the result is read
// through the runtime, from the raw file and through QSettings.
TEST_F(DesktopPictureTest, SetThroughRuntimeReadsBackAndIsStored) {
    id options = objc_msgSend(Workspace(), sel_registerName("desktopImageOptionsForScreen:"), MainScreen());
    EXPECT_EQ(ClassNameOf(options), "NSDictionary");

    SetOutcome r = SetDesktopImage(sunrise.toStdString());
    EXPECT_EQ(r.done, YES);
    EXPECT_EQ(r.error, nullptr);
    EXPECT_EQ(GetDesktopImageName(), "Sunrise.png");

    // The store is where it is documented, and holds the absolute path.
    const QString expectedStore = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("toolkit/desktop-pictures.ini");
    EXPECT_EQ(desktop_picture::StorePath(), expectedStore);
    // Looks at the raw file as well, so the path must stand there in plain UTF-8 and not merely
    // survive QSettings' own decoding.
    EXPECT_TRUE(ReadAll(expectedStore).contains(sunrise.toUtf8()));
    EXPECT_EQ(StoredPath(), sunrise);

    // A second picture replaces the first.
    const QString dusk = pictures.filePath("Dusk.jpg");
    // The file is named .jpg but holds the default bytes, the same as Sunrise.png, and is still
    // expected to be accepted.
    WriteFile(dusk);
    EXPECT_EQ(SetDesktopImage(dusk.toStdString()).done, YES);
    EXPECT_EQ(GetDesktopImageName(), "Dusk.jpg");
    EXPECT_EQ(StoredPath(), dusk);
}

TEST_F(DesktopPictureTest, NothingSetGivesNil) {
    EXPECT_EQ(objc_msgSend(Workspace(), sel_registerName("desktopImageURLForScreen:"), MainScreen()), nullptr);
    EXPECT_EQ(GetDesktopImageName(), "");
}

// A screen nobody set shows the first picture by name of the system's desktop
// pictures, found again whenever that folder changes.
TEST_F(DesktopPictureTest, NothingSetGivesTheSystemsFirstPictureWhileTheFolderLasts) {
    QTemporaryDir system;
    ASSERT_TRUE(QDir().mkpath(system.filePath("Library/Desktop Pictures")));
    const QString folder = system.filePath("Library/Desktop Pictures");
    // Only EXPECT checks follow in this body, so a failure cannot skip the qunsetenv at the end
    // and leak the folder into later tests.
    qputenv("TOOLKIT_SYSTEM_FOLDER", QFile::encodeName(system.path()));
    WriteFile(folder + "/Meadow.jpg");
    // Sorts after Meadow.jpg, so it matters at the end: once both pictures are gone it is still
    // there, and the name must be empty.
    WriteFile(folder + "/notes.txt");
    // Album.png sorts before both Beach.png and Meadow.jpg, so it would win at once if folders
    // were counted.
    QDir().mkpath(folder + "/Album.png"); // a folder, not a picture
    EXPECT_EQ(GetDesktopImageName(), "Meadow.jpg");
    // Asks again with the folder unchanged; the answer must be the same before the changes below
    // begin.
    EXPECT_EQ(GetDesktopImageName(), "Meadow.jpg");
    // Beach sorts before Meadow, so the new file must take over at the next read, and Meadow must
    // return once it is removed.
    WriteFile(folder + "/Beach.png");
    EXPECT_EQ(GetDesktopImageName(), "Beach.png");
    QFile::remove(folder + "/Beach.png");
    EXPECT_EQ(GetDesktopImageName(), "Meadow.jpg");
    QFile::remove(folder + "/Meadow.jpg");
    EXPECT_EQ(GetDesktopImageName(), "");
    qunsetenv("TOOLKIT_SYSTEM_FOLDER");
}

TEST_F(DesktopPictureTest, WhatIsNoPictureFileIsRefusedAndChangesNothing) {
    // A good picture is set first, so that every refusal below has a store, a GNOME value and a
    // name to leave alone.
    ASSERT_EQ(SetDesktopImage(sunrise.toStdString()).done, YES);
    const QByteArray storeBefore = ReadAll(desktop_picture::StorePath());
    const std::string uriBefore = SchemaInstalled() ? GnomeGet("picture-uri") : "";
    ASSERT_FALSE(storeBefore.isEmpty());

    QDir(pictures.path()).mkdir("Folder.png");
    const QByteArray png = PngBytes();
    QByteArray noise(4096, '\0');
    // Gives the same bytes on every run. The product wraps as unsigned 32-bit and the cast keeps
    // the low 8 bits after the shift: i = 0 gives 0x00, i = 1 gives 324027, so 0xBB. A leading
    // 0x00 matches neither the PNG nor the JPEG signature.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    QByteArray jpegClaiming;
    {
        QImage content(64, 48, QImage::Format_RGB32);
        content.fill(Qt::darkCyan);
        QBuffer buffer(&jpegClaiming);
        buffer.open(QIODevice::WriteOnly);
        content.save(&buffer, "JPEG");
        // FF C0 starts the baseline frame header. A JPEG opens with FF D8, so a valid position is
        // above 0, and -1 means the marker was not found.
        const qsizetype sof = jpegClaiming.indexOf("\xFF\xC0");
        ASSERT_GT(sof, 0);
        // After the 2-byte marker come a 2-byte length and a 1-byte precision, so the height sits
        // at +5 and the width at +7, high byte first: 0x0600 is 1536 and 0x0800 is 2048. The data
        // still covers 64 x 48, about a thousandth of the claimed pixels.
        jpegClaiming[sof + 5] = char(0x06), jpegClaiming[sof + 6] = char(0x00); // 1536 high
        jpegClaiming[sof + 7] = char(0x08), jpegClaiming[sof + 8] = char(0x00); // 2048 wide
    }
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: leave the file missing (or the folder)
    };
    // The Empty files differ from Missing: an empty QByteArray is still a value, so a file of zero
    // length is written, while nullopt writes nothing.
    const Case cases[] = {
        {"Missing.png", std::nullopt},
        {"Folder.png", std::nullopt},
        {"Empty.png", QByteArray()},
        {"Empty.jpg", QByteArray()},
        {"Noise.png", noise},
        {"Noise.jpg", noise},
        {"Noise.heic", noise},
        {"Cut.png", png.left(png.size() / 2)},
        {"Text.jpg", QByteArray("not a picture\n")},
        {"Claims.jpg", jpegClaiming}, // sound header and markers, data for a fraction of it
    };
    for (const Case& c : cases) {
        const QString path = pictures.filePath(c.name);
        SCOPED_TRACE(path.toStdString());
        if (c.bytes) WriteFile(path, *c.bytes);
        SetOutcome r = SetDesktopImage(path.toStdString());
        EXPECT_EQ(r.done, NO);
        // ASSERT, because the lines below send messages to the error and read its text.
        ASSERT_NE(r.error, nullptr);
        EXPECT_EQ(ClassNameOf(r.error), "NSError");
        id message = objc_msgSend(r.error, sel_registerName("localizedDescription"));
        EXPECT_NE(CFStringText(message).find(path.toStdString()), std::string::npos);

        // Compared byte for byte, so even a rewrite that kept the same path but changed the layout
        // would fail.
        EXPECT_EQ(ReadAll(desktop_picture::StorePath()), storeBefore);
        if (SchemaInstalled()) EXPECT_EQ(GnomeGet("picture-uri"), uriBefore);
        EXPECT_EQ(GetDesktopImageName(), "Sunrise.png");

        // A caller that does not ask for the error is refused the same way.
        CFStringRef text = CFStringCreate(path.toStdString());
        id url = objc_msgSend(NSClassFromString(CFSTR("NSURL")), sel_registerName("fileURLWithPath:"), text);
        CFRelease(text);
        // The cast keeps the null typed as an error pointer. This is also the one set call here
        // that passes nil for the options.
        EXPECT_EQ(objc_msgSend<BOOL>(Workspace(), sel_registerName("setDesktopImageURL:forScreen:options:error:"), url,
                                     MainScreen(), nullptr, static_cast<id*>(nullptr)),
                  NO);
        EXPECT_EQ(ReadAll(desktop_picture::StorePath()), storeBefore);
    }
}

// A Linux file name is bytes: one that is not UTF-8 is set, stored and handed
// to the desktop as those bytes, and its name reads with U+FFFD where they are.
TEST_F(DesktopPictureTest, NameThatIsNotUtf8IsSetAsItsOwnBytes) {
    // The path is kept in a std::string throughout, because a QString cannot carry the two invalid
    // bytes.
    const std::string folder = QFile::encodeName(pictures.path()).toStdString();
    // The escape \xfe ends at the n, which is not a hex digit. A name going on with a letter from
    // a to f would be swallowed into the escape.
    const std::string path = folder + "/bad\xff\xfename.png";
    {
        // Written with C stdio since WriteFile takes a QString and could not name this file.
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const QByteArray png = PngBytes();
        std::fwrite(png.constData(), 1, size_t(png.size()), out);
        std::fclose(out);
    }
    SetOutcome r = SetDesktopImage(path);
    ASSERT_EQ(r.done, YES);
    // One U+FFFD stands for each invalid byte, so two are expected. The url's path, checked next,
    // must still give the original bytes.
    EXPECT_EQ(GetDesktopImageName(), "bad\uFFFD\uFFFDname.png");
    id url = objc_msgSend(Workspace(), sel_registerName("desktopImageURLForScreen:"), MainScreen());
    EXPECT_EQ(CFStringText(objc_msgSend(url, sel_registerName("path"))), path);

    QSettings store(desktop_picture::StorePath(), QSettings::IniFormat);
    // Read with toByteArray, not through StoredPath(), whose conversion to text would lose the
    // bytes.
    EXPECT_EQ(store.value("Screens/0").toByteArray().toStdString(), path);
    if (SchemaInstalled()) EXPECT_EQ(GnomeGet("picture-uri"), "file://" + folder + "/bad%FF%FEname.png");
    EXPECT_NE(desktop_picture::PlasmaScript(path).indexOf("/bad%FF%FEname.png"), -1);

    // A second, ordinary picture is stored as text again.
    ASSERT_EQ(SetDesktopImage(sunrise.toStdString()).done, YES);
    EXPECT_EQ(StoredPath(), sunrise);
    ::unlink(path.c_str()); // QTemporaryDir cannot name it
}

// Messages of the "native" category, kept while a test runs.
struct NativeLog {
    // The message handler is a plain function pointer without an object to write to, so the lines
    // live in a static shared by successive NativeLog instances.
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }
    // Installs the handler and drops lines left by an earlier instance, so a count covers only
    // this one's lifetime. The destructor puts the former handler back.
    NativeLog() : previous(qInstallMessageHandler(&Handler)) { Lines().clear(); }
    ~NativeLog() { qInstallMessageHandler(previous); }
    // Keeps only warnings of the category; other messages are swallowed while the handler is
    // installed. The category can be null, hence the first test.
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArrayView(context.category) == "native" && type == QtWarningMsg)
            Lines() << message;
    }
    QtMessageHandler previous;
};

// The store cannot be written: the choice is refused and logged, and what is in
// its place stays exactly as it was.
TEST_F(DesktopPictureTest, StoreThatCannotBeWrittenIsLeftIntactAndTheFailureLogged) {
    const QString store = desktop_picture::StorePath();
    const QString folder = QFileInfo(store).path();
    // Has entries for two screens, so losing the second one would show as well as a change to the
    // first.
    const QByteArray other = "[Screens]\n0=/kept/picture.png\n1=/another/screen.png\n";
    // make puts the obstacle in place; check confirms it is untouched afterwards and undoes what
    // would hinder that reading.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a folder in the store's place",
         [&] {
             QDir().mkpath(store);
             WriteFile(store + "/inside", "kept");
         },
         [&] { EXPECT_EQ(ReadAll(store + "/inside"), "kept"); }},
        {"the store's folder is a regular file",
         [&] { WriteFile(folder, "kept"); },
         [&] { EXPECT_EQ(ReadAll(folder), "kept"); }},
        {"an unreadable store",
         [&] {
             QDir().mkpath(folder);
             WriteFile(store, other);
             // Writable but not readable: a store whose present entries cannot be read must not be
             // overwritten, as the other screen's entry would be lost.
             QFile::setPermissions(store, QFile::WriteOwner);
         },
         [&] {
             // Reading has to be allowed again first, or ReadAll would return an empty array and
             // the comparison would fail.
             QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
             EXPECT_EQ(ReadAll(store), other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder may be a directory or a regular file, depending on the previous case. Each of
        // these two calls clears one kind and does nothing to the other.
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        c.make();
        if (std::string(c.what) == "an unreadable store" && ::geteuid() == 0) {
            // Permissions do not keep root from reading.
            c.check();
            continue;
        }
        // Created after make() and anew for each case, so the single expected warning comes from
        // the set call below.
        NativeLog log;
        SetOutcome r = SetDesktopImage(sunrise.toStdString());
        EXPECT_EQ(r.done, NO);
        ASSERT_EQ(NativeLog::Lines().size(), 1);
        EXPECT_TRUE(NativeLog::Lines()[0].contains(store)) << NativeLog::Lines()[0].toStdString();
        c.check();
    }
    // SetUp removes only a plain store file, so a directory in its place or a file in its folder's
    // place would otherwise spoil later tests.
    QDir(folder).removeRecursively();
    QFile::remove(folder);
}

// A FIFO in the store's place: reading the desktop picture does not wait for a
// writer that never comes, and setting one is refused and logged.
TEST_F(DesktopPictureTest, FifoInTheStoresPlaceIsNeitherWaitedOnNorReplaced) {
    const QString store = desktop_picture::StorePath();
    QDir().mkpath(QFileInfo(store).path());
    const QByteArray fifo = QFile::encodeName(store);
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, so the read runs on its own thread
    // and a limited wait turns a hang into a failure.
    auto reading = std::async(std::launch::async, [] { return GetDesktopImageName(); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked open go, so the test ends.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        // With a reader blocked in open, the non-blocking write open succeeds and frees it, and
        // closing gives it end of file. With no reader, open fails at once instead of hanging the
        // test too. Without this, reading.get() would never return.
        if (writer >= 0) ::close(writer);
        ADD_FAILURE() << "reading the desktop picture waited on the FIFO";
    }
    EXPECT_EQ(reading.get(), "");

    NativeLog log;
    EXPECT_EQ(SetDesktopImage(sunrise.toStdString()).done, NO);
    ASSERT_EQ(NativeLog::Lines().size(), 1);
    EXPECT_TRUE(NativeLog::Lines()[0].contains(store)) << NativeLog::Lines()[0].toStdString();
    // lstat looks at the entry itself, so a link put in the FIFO's place would not pass for it.
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::unlink(fifo.constData());
}

TEST_F(DesktopPictureTest, GnomeKeysGetTheEscapedFileUri) {
    if (!SchemaInstalled()) GTEST_SKIP() << kSchema << " is not installed";
    const QString name = "My Picture #2.png";
    const QString path = pictures.filePath(name);
    WriteFile(path);
    ASSERT_EQ(SetDesktopImage(path.toStdString()).done, YES);

    // The temporary folder's name needs no escaping; the file name's space and '#' do.
    const std::string expected = "file://" + pictures.path().toStdString() + "/My%20Picture%20%232.png";
    // The space becomes %20 and '#' becomes %23; a bare '#' would start a URI fragment and cut the
    // file name short.
    EXPECT_EQ(GnomeGet("picture-uri"), expected);
    if (HasDarkKey()) EXPECT_EQ(GnomeGet("picture-uri-dark"), expected);
    EXPECT_EQ(GetDesktopImageName(), name.toStdString());
}

TEST_F(DesktopPictureTest, ReadingPrefersGnomeOverStore) {
    if (!SchemaInstalled()) GTEST_SKIP() << kSchema << " is not installed";
    // This fills both the store and GNOME's key. The loop then changes only the key, as another
    // program would, so the two sources disagree.
    ASSERT_EQ(SetDesktopImage(sunrise.toStdString()).done, YES);
    const QString other = pictures.filePath("Set Elsewhere.png");
    WriteFile(other);

    struct Case {
        std::string gnomeValue;
        std::string expectedName;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile(other).toString(QUrl::FullyEncoded).toStdString(), "Set Elsewhere.png"},
        {"", "Sunrise.png"},                                   // GNOME reports none: the store's
        {"https://example.org/picture.png", "Sunrise.png"},    // not a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gnomeValue);
        GnomeSet("picture-uri", c.gnomeValue);
        EXPECT_EQ(GetDesktopImageName(), c.expectedName);
    }
    // Reading a different picture from GNOME must not write it back to the store.
    EXPECT_EQ(StoredPath(), sunrise);
}

// A stand-in xfconf-query that lists properties and records every call.
TEST_F(DesktopPictureTest, XfceSetsEveryLastImagePropertyWithoutAShell) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString log = bin.filePath("calls.log");
    const QString tool = bin.filePath("xfconf-query");
    // printf repeats its format for each argument, so a call is logged as one line of bracketed
    // arguments, which shows where each begins and ends. The listing is printed only when the
    // third argument is -l, as in "-c xfce4-desktop -l".
    WriteFile(tool, QByteArray("#!/bin/sh\n"
                               "printf '[%s]' \"$@\" >> '") + log.toUtf8() + "'\n"
                               "echo >> '" + log.toUtf8() + "'\n"
                               "if [ \"$3\" = -l ]; then\n"
                               "  echo /backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                               "  echo /backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                               "  echo /backdrop/screen0/monitoreDP-1/workspace1/last-image\n"
                               "  echo /backdrop/screen1/monitorVGA/workspace0/last-image\n"
                               "fi\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + oldPath);
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");

    // Quotes and $(...) reach the tool as one argument, unchanged.
    const QString path = pictures.filePath("it's \"$(touch pwned)\".png");
    WriteFile(path);
    EXPECT_EQ(SetDesktopImage(path.toStdString()).done, YES);
    const QByteArray afterSet = ReadAll(log);
    // A refused picture must not reach the tool at all, not even for a listing, so the log is
    // compared before and after.
    EXPECT_EQ(SetDesktopImage(pictures.filePath("Missing.png").toStdString()).done, NO);
    const QByteArray afterRefusal = ReadAll(log);

    qputenv("PATH", oldPath);
    qunsetenv("XDG_CURRENT_DESKTOP");

    const QByteArray p = path.toUtf8();
    // One listing, then one set for each last-image property of screen0. The image-style property
    // and the last-image of screen1 are listed too, but must not be set.
    EXPECT_EQ(afterSet, "[-c][xfce4-desktop][-l]\n"
                        "[-c][xfce4-desktop][-p][/backdrop/screen0/monitorHDMI-1/workspace0/last-image][-s][" + p + "]\n"
                        "[-c][xfce4-desktop][-p][/backdrop/screen0/monitoreDP-1/workspace1/last-image][-s][" + p + "]\n");
    EXPECT_EQ(afterRefusal, afterSet);
    // Had a shell expanded the path, its $(touch pwned) would have created this file in the
    // working directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("pwned")));
}

// The Plasma script, run against stand-in desktops in a JavaScript engine.
TEST(PlasmaScript, SetsEveryDesktopToThePathWhateverItHolds) {
    // Covers characters that could end or alter a script string, and a literal "%20" that must
    // come back as those three characters, not as a space.
    const QString paths[] = {
        "/home/u/Pictures/plain.png",
        "/tmp/say \"hi\" it's\\a\\b\nnext line.png",
        QString("/tmp/sep") + QChar(0x2028) + "line" + QChar(0x2029) + "para é #1 %20.jpg",
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // A new engine for each path, so "made" starts empty.
        QJSEngine js;
        // writeConfig files the value under the group joined with slashes plus the key, which
        // gives "Wallpaper/org.kde.image/General/Image". A second call of desktops() would push
        // two more entries, so the length of 2 also shows it was called once.
        js.evaluate("var made = [];"
                    "function desktops() {"
                    "  for (var i = 0; i < 2; i++) made.push({config: {}, writeConfig: function(k, v) {"
                    "    this.config[this.currentConfigGroup.join('/') + '/' + k] = v; }});"
                    "  return made; }");
        QJSValue result = js.evaluate(desktop_picture::PlasmaScript(path.toStdString()));
        ASSERT_FALSE(result.isError()) << result.toString().toStdString();
        QJSValue made = js.globalObject().property("made");
        ASSERT_EQ(made.property("length").toInt(), 2);
        for (int i = 0; i < 2; ++i) {
            QJSValue d = made.property(i);
            EXPECT_EQ(d.property("wallpaperPlugin").toString(), "org.kde.image");
            QString image = d.property("config").property("Wallpaper/org.kde.image/General/Image").toString();
            // The script stores a URL, so it is decoded before it is compared with the path.
            EXPECT_EQ(QUrl(image).toLocalFile(), path) << image.toStdString();
        }
    }
}

TEST(PlasmaScript, StringLiteralEscapesWhatEndsOrBreaksIt) {
    const QString texts[] = {
        "plain",
        "quote \" apostrophe ' backslash \\ end\\",
        "new\nline\rreturn\ttab",
        QString("u2028") + QChar(0x2028) + "u2029" + QChar(0x2029) + "é",
        "</script>",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString literal = desktop_picture::JsStringLiteral(text);
        EXPECT_TRUE(literal.startsWith('"') && literal.endsWith('"')) << literal.toStdString();
        // Line breaks may not stand raw in a quoted string, and before ECMAScript 2019 that held
        // for U+2028 and U+2029 too, so they must appear only as escapes.
        for (QChar c : {QChar('\n'), QChar('\r'), QChar(0x2028), QChar(0x2029)}) EXPECT_FALSE(literal.contains(c));
        QJSEngine js;
        // Evaluating the literal must give back exactly the starting text, which also catches
        // escaping too much.
        QJSValue v = js.evaluate("(" + literal + ")");
        ASSERT_FALSE(v.isError()) << v.toString().toStdString();
        EXPECT_EQ(v.toString(), text);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Before Qt, GIO or the service read any of them: a private home, settings
    // only in memory, no session bus and no particular desktop.
    QTemporaryDir home;
    // Declared first in main, the folder is destroyed last, after the application object.
    if (!home.isValid()) return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("GSETTINGS_BACKEND", "memory");
    // No socket exists at this path, so a connection to the session bus fails instead of reaching
    // the user's desktop.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(home.filePath("no-bus")));
    qunsetenv("XDG_CURRENT_DESKTOP");
    // Applied only when the variable is empty, so a platform chosen from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Created before the tests run, since Qt's screens exist only once there is a QGuiApplication.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
