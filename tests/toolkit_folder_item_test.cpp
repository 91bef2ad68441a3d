// File references over names that are not UTF-8, and the user's folders when
// HOME is missing: those run in a child process whose password database is
// nss_wrapper's, so that no test reaches the real home folder.
#include "native/DesktopPicture.h"
#include "toolkit/FolderItem.h"
#include "toolkit/Picture.h"
#include "toolkit/Sound.h"

#include <gtest/gtest.h>

#include "support/PngBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void WriteBytes(const std::string& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}


void WriteSound(const std::string& path) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(800, 1000);
    sf_write_short(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { fs::remove_all(root); } // QTemporaryDir cannot name what is not UTF-8
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
};

// A Linux name is bytes: each entry is listed, shown with U+FFFD where its bytes
// are not UTF-8, found again by that shown name and opened by its own bytes.
TEST_F(Folder, NamesThatAreNotUtf8AreListedShownAndOpened) {
    const std::string odd = "bad\xff\xfename.png", latin1 = "caf\xe9.aiff";
    WriteBytes(root + "/plain.png", PngBytes(8, 6, Qt::darkGreen));
    WriteBytes(root + "/" + odd, PngBytes(8, 6, Qt::darkGreen));
    WriteSound(root + "/" + latin1);
    tk::FolderItem folder(root);

    struct Case {
        std::string shown, bytes;
    };
    const Case entries[] = {{"bad\uFFFD\uFFFDname.png", odd}, {"caf\uFFFD.aiff", latin1}, {"plain.png", "plain.png"}};
    ASSERT_EQ(folder.Count(), 3);
    for (int64_t i = 1; i <= 3; ++i) {
        const Case& c = entries[i - 1];
        SCOPED_TRACE(c.shown);
        auto entry = folder.ChildAt(i);
        EXPECT_EQ(entry->Name(), c.shown);
        EXPECT_EQ(entry->NativePath(), root + "/" + c.bytes);
        EXPECT_TRUE(entry->Exists());
        EXPECT_EQ(entry->Parent()->NativePath(), root);
        for (const std::string& name : {c.shown, c.bytes}) {
            auto child = folder.Child(name);
            EXPECT_EQ(child->NativePath(), root + "/" + c.bytes) << name;
        }
        if (c.bytes.size() > 4 && c.bytes.compare(c.bytes.size() - 4, 4, ".png") == 0) {
            auto picture = tk::Picture::Open(*entry);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->Width(), 8);
            EXPECT_EQ(picture->Image().pixelColor(4, 3), QColor(Qt::darkGreen));
        } else {
            auto sound = tk::Sound::Open(*entry);
            ASSERT_NE(sound, nullptr);
            EXPECT_NEAR(sound->Length(), 0.1, 0.001);
        }
    }
    // Letter case is ignored for shown names as for any other.
    EXPECT_EQ(folder.Child("BAD\uFFFD\uFFFDNAME.PNG")->NativePath(), root + "/" + odd);
    EXPECT_EQ(tk::FileUrl(root + "/" + odd), "file://" + root + "/bad%FF%FEname.png");
}

// ---------------------------------------------------------------- without HOME

// Child side: prints where the user's folders are, making them as the program does.
int ReportFolders() {
    auto show = [](const char* what, const tk::Ref<tk::FolderItem>& f) {
        std::printf("%s=%s\n", what, f ? f->NativePath().c_str() : "(nil)");
    };
    show("Pictures", tk::SpecialFolder::Pictures());
    show("Desktop", tk::SpecialFolder::Desktop());
    show("Home", tk::SpecialFolder::UserHome());
    std::printf("Store=%s\n", native::desktop_picture::StorePath().toStdString().c_str());
    return 0;
}

std::map<std::string, std::string> RunChild(const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    EXPECT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    std::map<std::string, std::string> out;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) out[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
    }
    return out;
}

// A folder is listed once while it stays unchanged, and a change is seen at the
// next count even when it comes within the file system clock's granularity of
// the listing before it (the stamps of the two changes may be equal). Each index
// names an entry of the listing the count was read from.
TEST_F(Folder, ChangesRightAfterAListingAreSeenAtTheNextCount) {
    const tk::FolderItem folder(root);
    for (int i = 0; i < 40; ++i) {
        std::ofstream(root + "/" + std::to_string(1000 + i) + ".jpg") << "x";
        ASSERT_EQ(folder.Count(), i + 1);
        EXPECT_EQ(folder.ChildAt(i + 1)->Name(), std::to_string(1000 + i) + ".jpg");
    }
    fs::remove(root + "/1000.jpg");
    EXPECT_EQ(folder.Count(), 39);
    EXPECT_EQ(folder.ChildAt(1)->Name(), "1001.jpg");
    EXPECT_THROW(folder.ChildAt(40), tk::OutOfBoundsException);
}

// A FIFO in place of user-dirs.dirs is not waited on: the folders are the home's.
TEST_F(Folder, FifoInPlaceOfTheUserFoldersFileIsNotWaitedOn) {
    const std::string home = root + "/home", config = root + "/config", fifo = config + "/user-dirs.dirs";
    fs::create_directories(home);
    fs::create_directories(config);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    const char* oldConfig = getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    auto finding = std::async(std::launch::async, [] {
        auto pictures = tk::SpecialFolder::Pictures();
        return pictures ? pictures->NativePath() : std::string("(nil)");
    });
    if (finding.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked open go, so the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        ADD_FAILURE() << "finding the Pictures folder waited on the FIFO";
    }
    EXPECT_EQ(finding.get(), home + "/Pictures");
    setenv("HOME", oldHome.c_str(), 1);
    if (oldConfig) setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST(WithoutHome, TheUsersFoldersComeFromXdgThenThePasswordDatabase) {
#ifndef NSS_WRAPPER_LIBRARY
    GTEST_SKIP() << "libnss-wrapper is not installed";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    const std::string home = root + "/home", config = root + "/config";
    fs::create_directories(home);
    fs::create_directories(config);
    std::ofstream(root + "/group") << "root:x:0:\n";
    auto passwd = [&](const std::string& dirField) {
        std::ofstream(root + "/passwd") << "user:x:" << ::getuid() << ":" << ::getgid() << ":user:" << dirField
                                        << ":/bin/sh\n";
    };
    const bool rootHadPictures = fs::exists("/Pictures"), rootHadDesktop = fs::exists("/Desktop");

    struct Case {
        const char* what;
        std::optional<std::string> homeVariable; // none: unset
        std::string passwdHome;
        std::string userDirs; // user-dirs.dirs in XDG_CONFIG_HOME; empty: no XDG_CONFIG_HOME
        std::map<std::string, std::string> expected;
    };
    const std::string fallbackStore = home + "/.config/toolkit/desktop-pictures.ini";
    const Case cases[] = {
        {"HOME unset", std::nullopt, home, "",
         {{"Pictures", home + "/Pictures"}, {"Desktop", home + "/Desktop"}, {"Home", home}, {"Store", fallbackStore}}},
        {"HOME empty", "", home, "",
         {{"Pictures", home + "/Pictures"}, {"Desktop", home + "/Desktop"}, {"Home", home}, {"Store", fallbackStore}}},
        {"HOME relative", "relative", home, "",
         {{"Pictures", home + "/Pictures"}, {"Desktop", home + "/Desktop"}, {"Home", home}, {"Store", fallbackStore}}},
        {"XDG user folders", std::nullopt, home,
         "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DESKTOP_DIR=\"" + root +
             "/Schreibtisch\"\n",
         {{"Pictures", home + "/Bilder"},
          {"Desktop", root + "/Schreibtisch"},
          {"Home", home},
          {"Store", config + "/toolkit/desktop-pictures.ini"}}},
        {"no home anywhere", std::nullopt, "", "",
         {{"Pictures", "(nil)"}, {"Desktop", "(nil)"}, {"Home", "(nil)"}, {"Store", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passwd(c.passwdHome);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("HOME");
        env.remove("XDG_CONFIG_HOME");
        if (c.homeVariable) env.insert("HOME", QString::fromStdString(*c.homeVariable));
        if (!c.userDirs.empty()) {
            std::ofstream(config + "/user-dirs.dirs") << c.userDirs;
            env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
        }
        env.insert("FOLDER_ITEM_TEST_REPORT", "1");
        env.insert("LD_PRELOAD", NSS_WRAPPER_LIBRARY);
        // Under the address sanitiser the preloaded library comes before its runtime.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        env.insert("NSS_WRAPPER_PASSWD", QString::fromStdString(root + "/passwd"));
        env.insert("NSS_WRAPPER_GROUP", QString::fromStdString(root + "/group"));
        EXPECT_EQ(RunChild(env), c.expected);
        for (const auto& [what, path] : c.expected)
            if (what == "Pictures" || what == "Desktop") EXPECT_EQ(fs::is_directory(path), path != "(nil)") << path;
        fs::remove_all(home);
        fs::create_directories(home);
    }
    // Nothing was made at the file system's root.
    if (!rootHadPictures) EXPECT_FALSE(fs::exists("/Pictures"));
    if (!rootHadDesktop) EXPECT_FALSE(fs::exists("/Desktop"));
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("FOLDER_ITEM_TEST_REPORT")) return ReportFolders();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
