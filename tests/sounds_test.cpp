// Lumichord's sound list, built through the real start-up steps: the catalogue
// over the nine folders, playing with the speaker animation driven tick by
// tick, rows dragged out, and drops whose request reaches a file manager
// service of the test's own on a private session bus.
#include "BundlePictures.h"
#include "MW.h"
#include "Startup.h"
#include "toolkit/Application.h"
#include "toolkit/FolderItem.h"
#include "toolkit/Sound.h"
#include "support/SoundFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include <sndfile.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// Passed on by Spawn, so a child sees the variables set with setenv before it was started, the bus
// address among them.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the world

struct Frame {
    // One snapshot of the speaker, taken by Now() and compared as a whole, so a step that changes
    // the wrong part shows up as well.
    bool visible;
    int picture; // 0..3: Speaker0..Speaker3; -1 another
    // Goes up by 25 with each tick and is back at 0 once the run has ended.
    int64_t counter;
    bool running;
};


// State shared by the environment, the toolkit hooks and the tests, kept for the whole process.
// Tests clear played before they look at it. errors and launches are not cleared between tests, so
// an entry left by one test also fails later ones that expect them empty.
struct World {
    fs::path root, home, desktop, bus;
    fs::path serviceLog;
    // 0 means not started. TearDown signals only positive ids, because kill with 0 would reach the
    // test's own process group.
    pid_t busPid = 0, servicePid = 0;
    std::vector<std::string> launches; // programs the toolkit would have started
    std::vector<std::string> errors;   // what reached the unhandled-exception handler
    std::vector<std::string> played;   // every Sound::Play, by path
    // Numbers the folders System1, System2 and so on, so no fixture sees files of an earlier one.
    int systems = 0;                   // system folders made so far
    Frame start{};                     // the speaker as the window opened
};
// Built on first use, so it does not depend on the order in which globals are initialised.
World& W() {
    static World w;
    return w;
}

// Returns the child's id, or 0 on failure. The program is not looked up in PATH, so argv[0] must
// be a full path. An id says only that a process was made; whether the service really came up is
// found out by ServiceReady.
pid_t Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end in a null pointer. The others point into the strings of argv,
    // which outlive the call.
    args.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : 0;
}

// A session bus of the test's own, with the stand-in file manager on it.
bool StartPrivateBus() {
    World& w = W();
    // With --fork the daemon goes into the background once it is ready, so the command ends and
    // pclose returns. It prints two lines on standard output, the address and then the process id,
    // and they are read in that order.
    std::string command = "dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 --address=unix:path=" +
                          (w.root / "bus").string();
    FILE* out = popen(command.c_str(), "r");
    if (!out) return false;
    char address[512] = {}, pid[64] = {};
    bool read = fgets(address, sizeof address, out) && fgets(pid, sizeof pid, out);
    pclose(out);
    if (!read) return false;
    std::string a(address);
    // fgets keeps the line end, which must not become part of the address.
    a.erase(a.find_last_not_of("\r\n") + 1);
    w.busPid = pid_t(std::atol(pid));
    // Has to come before Spawn and before the first use of the session bus in this process: the
    // child inherits the address, and Qt connects to whatever is set at that moment.
    setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);

    w.serviceLog = w.root / "file-manager.log";
    // Returns at once, while the script may still be starting; SetUp waits for it at its end.
    w.servicePid = Spawn({"/usr/bin/python3", SERVICE_SCRIPT, w.serviceLog.string()});
    return w.servicePid != 0;
}

// Polls for up to ten seconds until the service has its name on the bus, handling Qt events in
// between. interface() is null without a connection, which here counts as not ready yet.
bool ServiceReady() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        auto* bus = QDBusConnection::sessionBus().interface();
        if (bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1"))) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

// Every call the file manager received so far, one line each.
std::vector<std::string> FileManagerCalls() {
    // Reads the whole log anew each time and gives an empty list if there is none yet. The log is
    // not emptied between tests, so they compare the count before and after an action.
    std::vector<std::string> calls;
    std::ifstream in(W().serviceLog);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

// Declared early because SetUp takes the first snapshot.
Frame Now();

class SoundsEnvironment : public ::testing::Environment {
public:
    // The order matters: folders and environment variables first, then the bus, then the hooks,
    // and only then the program's start-up, which has to find them all in place.
    void SetUp() override {
        World& w = W();
        std::string tmpl = (fs::temp_directory_path() / "sounds_test.XXXXXX").string();
        // mkdtemp writes the final name over the XXXXXX, so it needs the string's own writable
        // buffer.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        w.root = tmpl;
        w.home = w.root / "home";
        w.desktop = w.home / "Desktop";
        fs::create_directories(w.desktop);
        fs::create_directories(w.home / "Pictures");
        fs::create_directories(w.root / "runtime");
        // The runtime directory is meant to be open to its owner alone, whatever the umask gave
        // it.
        fs::permissions(w.root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        // From here on home, settings, data, cache and desktop all lie under the temporary root,
        // so a run neither depends on the user's files nor leaves any behind there.
        setenv("HOME", w.home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (w.root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (w.root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (w.root / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (w.root / "runtime").c_str(), 1);
        setenv("XDG_DESKTOP_DIR", w.desktop.c_str(), 1);
        setenv("XDG_PICTURES_DIR", (w.home / "Pictures").c_str(), 1);
        // This folder is not made here; each test puts its own in its place through
        // MakeSystemFolder.
        setenv("TOOLKIT_SYSTEM_FOLDER", (w.root / "System").c_str(), 1);
        // Settings stay in memory, and the offscreen platform lets the windows open without a
        // display.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // No audio server, and none started: what is played is seen through the
        // toolkit's observer (the sound tests play through a real server).
        std::ofstream(w.root / "client.conf") << "autospawn = no\n";
        setenv("PULSE_CLIENTCONFIG", (w.root / "client.conf").c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + (w.root / "no-audio").string()).c_str(), 1);
        ASSERT_TRUE(StartPrivateBus());

        // Records the program and reports success without starting anything.
        tk::SetLaunchFunction([](const std::string& program, const std::vector<std::string>&) {
            W().launches.push_back(program);
            return true;
        });
        // Both observers are set before start-up, so errors raised while the window is being built
        // are recorded too.
        tk::Runtime::SetUnhandledExceptionObserver(
            [](const tk::RuntimeException& e) { W().errors.push_back(std::string(e.TypeName()) + ": " + e.Message()); });
        tk::Sound::SetPlayObserver([](const tk::Sound& s) { W().played.push_back(s.Path()); });

        _EarlyStartup();
        tk::Runtime::InitToolkit(&_LateStartup);
        // Taken before any test can move the speaker. StartsIdleWithTheFirstFrameShowing compares
        // this snapshot, so it does not depend on the order of the tests.
        w.start = Now();
        ASSERT_TRUE(ServiceReady());
    }
    void TearDown() override {
        World& w = W();
        for (pid_t pid : {w.servicePid, w.busPid})
            if (pid > 0) kill(pid, SIGTERM);
        // The service is a direct child and has to be reaped. The bus daemon detached itself
        // through --fork, so it is only signalled.
        if (w.servicePid > 0) waitpid(w.servicePid, nullptr, 0);
        // With an error code remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(w.root, ec);
    }
};
// The initialiser registers the environment before main runs. GoogleTest takes ownership, so the
// pointer is not deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SoundsEnvironment);

// ---------------------------------------------------------------- folders

using testsupport::kSoundFolders;

// Writes a mono 440 Hz tone at half amplitude. At 8000 samples a second, the 0.05 seconds used by
// the fixtures give 400 frames. The function returns void because ASSERT_NE needs that.
void WriteTone(const fs::path& path, int format, double seconds) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path;
    std::vector<float> data(size_t(seconds * 8000));
    for (size_t i = 0; i < data.size(); ++i) data[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / 8000));
    sf_writef_float(f, data.data(), sf_count_t(data.size()));
    sf_close(f);
}

// What an entry of a fixture folder is.
enum class Kind { Sound, Folder, Empty, Random, Fifo };

struct Entry {
    // Counted from 1, so the index into kSoundFolders is folder - 1; values outside the range are
    // not caught.
    int folder; // 1 to 9, as in kSoundFolders
    std::string name;
    Kind kind = Kind::Sound;
};

// A fresh system folder holding just these entries; it becomes the program's.
fs::path MakeSystemFolder(const std::vector<Entry>& entries) {
    // Counting up first means that each call starts from an empty folder.
    fs::path system = W().root / ("System" + std::to_string(++W().systems));
    fs::create_directories(system);
    for (const Entry& e : entries) {
        fs::path dir = system / kSoundFolders[e.folder - 1];
        // Only folders named by an entry are made. The others stay missing, which is a case the
        // catalogue has to cope with.
        fs::create_directories(dir);
        fs::path p = dir / e.name;
        std::string lower = e.name;
        for (char& c : lower) c = char(std::tolower(c));
        switch (e.kind) {
        case Kind::Sound:
            // Every name without ".caf" gets AIFF data, "d.mp3" and "noext" included. Those files
            // hold a real sound, so when they are left out it is because of their names.
            WriteTone(p, lower.find(".caf") != std::string::npos ? SF_FORMAT_CAF | SF_FORMAT_PCM_16
                                                                  : SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
                      0.05);
            break;
        case Kind::Folder: fs::create_directories(p); break;
        case Kind::Empty: std::ofstream(p).flush(); break;
        case Kind::Random: {
            std::ofstream out(p, std::ios::binary);
            // A xorshift generator with a fixed start: 1024 words make 4096 bytes of noise, the
            // same on every run.
            uint32_t x = 88172645u;
            for (int i = 0; i < 1024; ++i) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                out.write(reinterpret_cast<const char*>(&x), 4);
            }
            break;
        }
        // Opening a pipe for reading blocks until someone writes, and nobody does. A catalogue
        // that opened it like an ordinary file would hang here.
        case Kind::Fifo: EXPECT_EQ(mkfifo(p.c_str(), 0600), 0); break;
        }
    }
    // Only redirects the toolkit; the list shows the new folder once SetSoundListBox has run.
    setenv("TOOLKIT_SYSTEM_FOLDER", system.c_str(), 1);
    return system;
}

// The texts as the list shows them, which for a name that is not UTF-8 differ from the bytes on
// disk.
std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    auto list = MW()->SoundListBox();
    for (int64_t i = 0; i < list->RowCount(); ++i) rows.push_back(list->CellTextAt(i));
    return rows;
}

// Fills the list again from these entries.
fs::path Refill(const std::vector<Entry>& entries) {
    // The folder must be in place before the list is filled. Its path is returned so that tests
    // can build the file paths they expect.
    fs::path system = MakeSystemFolder(entries);
    MW()->SetSoundListBox();
    return system;
}

// ---------------------------------------------------------------- catalogue

TEST(SoundCatalogue, ListsTheSoundsOfTheNineFoldersInTableOrder) {
    // Entries are given out of order where order matters, so the rows cannot come out right by
    // order of creation. Within a folder they go by name, between folders by position in the
    // table. "c.aiff." has nothing after its last dot and ".aiff" nothing before it; neither is
    // listed.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::vector<std::string> rows;
    } cases[] = {
        {"only aif, aiff and caf, by their full names",
         {{1, "a.aif"}, {1, "b.aiff"}, {1, "c.caf"}, {1, "d.mp3"}, {1, "e.wav"}, {1, "noext"}, {1, "sub", Kind::Folder}},
         {"a.aif", "b.aiff", "c.caf"}},
        {"the extension is what follows the last dot",
         {{1, "a.aiff.bak"}, {1, "b.tar.caf"}, {1, "c.aiff."}, {1, ".aiff"}},
         {"b.tar.caf"}},
        {"letter case of the extension ignored", {{1, "Loud.AIFF"}, {1, "soft.Caf"}}, {"Loud.AIFF", "soft.Caf"}},
        {"one name in two folders gives two rows, folder 1's first",
         {{3, "Frog.aiff"}, {1, "Frog.aiff"}, {1, "Basso.aiff"}},
         {"Basso.aiff", "Frog.aiff", "Frog.aiff"}},
        {"folders in table order, each by name",
         {{9, "t.caf"}, {2, "b.aif"}, {2, "a.aif"}, {8, "s.aiff"}, {5, "f.caf"}, {4, "ft.caf"}, {6, "i.caf"}, {7, "si.caf"}},
         {"a.aif", "b.aif", "ft.caf", "f.caf", "i.caf", "si.caf", "s.aiff", "t.caf"}},
        {"missing folders do not keep the others from being read", {{5, "finder.aiff"}, {9, "ring.caf"}},
         {"finder.aiff", "ring.caf"}},
        {"all nine missing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Refill(c.entries);
        EXPECT_EQ(Rows(), c.rows);
        // The sound array runs parallel to the rows, so their sizes must agree after every refill.
        EXPECT_EQ(MW()->systemSoundArray.size(), c.rows.size());
        // Refilling leaves no row selected.
        EXPECT_EQ(MW()->SoundListBox()->SelectedRowIndex(), -1);
    }
    EXPECT_TRUE(W().errors.empty());
}

// Row i and element i come from one file, also where the file holds no sound;
// a file that is not a regular one is never waited on.
TEST(SoundCatalogue, KeepsRowsAndSoundsPairedWhenAFileHoldsNoSound) {
    // Four of the five entries in folder 1 hold no playable sound, and each fails in another way.
    // Good files in folders 2 and 4 follow them, so a sound that was skipped instead of stored as
    // null would shift their pairing.
    fs::path system = Refill({{1, "good.aiff"},
                              {1, "x.aif", Kind::Fifo},
                              {1, "y.caf", Kind::Folder},
                              {1, "zero.aiff", Kind::Empty},
                              {1, "noise.aif", Kind::Random},
                              {2, "good.aiff"},
                              {4, "late.caf"}});
    fs::path sounds = system / kSoundFolders[0];
    const std::vector<std::string> rows = {"good.aiff", "noise.aif", "x.aif", "y.caf", "zero.aiff", "good.aiff", "late.caf"};
    // Indexed like rows; nullopt marks a row that is listed but has a null sound. Folder 2 is
    // kSoundFolders[1] and folder 4 is kSoundFolders[3].
    const std::vector<std::optional<fs::path>> files = {
        sounds / "good.aiff", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        system / kSoundFolders[1] / "good.aiff", system / kSoundFolders[3] / "late.caf"};
    ASSERT_EQ(Rows(), rows);
    // Asserted, not only expected, because the loop below indexes both arrays by the same i.
    ASSERT_EQ(MW()->systemSoundArray.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i] + " at row " + std::to_string(i));
        const auto& sound = MW()->systemSoundArray[i];
        ASSERT_EQ(sound != nullptr, files[i].has_value());
        if (sound) EXPECT_EQ(sound->Path(), files[i]->string());
    }
}

// ---------------------------------------------------------------- playback and animation

Frame Now() {
    auto canvas = MW()->SpeakerCanvas();
    // Stays -1 if the canvas shows none of the four speaker pictures.
    int picture = -1;
    const tk::Ref<tk::Picture> frames[] = {Speaker0(), Speaker1(), Speaker2(), Speaker3()};
    for (int k = 0; k < 4; ++k)
        if (canvas->Backdrop() == frames[k]) picture = k;
    return {canvas->Visible(), picture, MW()->timerCounter, MW()->SpeakerTimer()->RunMode() == tk::Timer::Multiple};
}

// EXPECT_EQ on frames needs this comparison, and the output operator below makes a mismatch
// readable.
bool operator==(const Frame& a, const Frame& b) {
    return a.visible == b.visible && a.picture == b.picture && a.counter == b.counter && a.running == b.running;
}
std::ostream& operator<<(std::ostream& o, const Frame& f) {
    return o << (f.visible ? "visible" : "hidden") << " Speaker" << f.picture << " counter " << f.counter
             << (f.running ? " running" : " off");
}

// Runs the timer's action directly, so a test counts ticks instead of waiting for real time.
void Tick() { MW()->SpeakerTimer()->Fire(); }

// The row is selected before the event is raised, the order a real double-click has. A row of -1
// stands for a double-click with nothing selected.
void DoubleClickRow(int64_t row) {
    MW()->SoundListBox()->SetSelectedRowIndex(row);
    MW()->SoundListBox()->DoubleClick.Raise(*MW()->SoundListBox());
}

// What tick n of a run from counter 0 shows, as the frame table has it.
Frame Expected(int tick) {
    // Holds for ticks 1 to 17. Each picture stays for four ticks: ticks 1 to 4 show Speaker0 with
    // counters 25 to 100, tick 5 shows Speaker1 at 125, and tick 16 shows Speaker3 at 400. Tick 17
    // hides the speaker, puts back the first picture and the counter, and stops the timer.
    if (tick == 17) return {false, 0, 0, false};
    return {true, (tick - 1) / 4, int64_t(tick) * 25, true};
}

// Runs the animation to its end (bounded), so that each test starts idle.
void Settle() {
    // A full run takes 17 ticks, so 40 is ample, and a timer that never stops fails the check
    // below instead of looping for ever. With the timer already off nothing is fired.
    for (int i = 0; i < 40 && MW()->SpeakerTimer()->RunMode() != tk::Timer::Off; ++i) Tick();
    ASSERT_EQ(MW()->timerCounter, 0);
}

TEST(SpeakerAnimation, StartsIdleWithTheFirstFrameShowing) {
    // The four pictures must exist and differ, otherwise Now() could not tell which one is
    // showing.
    const tk::Ref<tk::Picture> frames[] = {Speaker0(), Speaker1(), Speaker2(), Speaker3()};
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(frames[k], nullptr) << "Speaker" << k << " is in the bundle";
        for (int j = 0; j < k; ++j) ASSERT_NE(frames[j], frames[k]);
    }
    EXPECT_EQ(W().start, (Frame{true, 0, 0, false}));
    EXPECT_EQ(MW()->SpeakerTimer()->Period(), 10);
}

TEST(SpeakerAnimation, OneDoubleClickPlaysTheRowAndRunsSeventeenTicks) {
    Settle();
    fs::path system = Refill({{1, "Glass.aiff"}, {1, "Pop.caf"}});
    W().played.clear();
    DoubleClickRow(1);
    EXPECT_EQ(W().played, std::vector<std::string>{(system / kSoundFolders[0] / "Pop.caf").string()});
    // The double-click itself shows the first frame and starts the timer; the counter moves only
    // with the first tick.
    EXPECT_EQ(Now(), (Frame{true, 0, 0, true}));
    for (int tick = 1; tick <= 17; ++tick) {
        Tick();
        EXPECT_EQ(Now(), Expected(tick)) << "after tick " << tick;
    }
    // A double-click after the run starts again from the first frame.
    DoubleClickRow(0);
    Tick();
    EXPECT_EQ(Now(), Expected(1));
    Settle();
    // One play for each double-click: neither the ticks nor the end of the run plays anything.
    EXPECT_EQ(W().played.size(), 2u);
}

TEST(SpeakerAnimation, ASecondDoubleClickAtCounter250DoesNotLengthenTheRun) {
    Settle();
    fs::path system = Refill({{1, "Glass.aiff"}, {1, "Pop.caf"}});
    W().played.clear();
    DoubleClickRow(0);
    for (int tick = 1; tick <= 10; ++tick) Tick();
    // Ten ticks of 25 each.
    ASSERT_EQ(MW()->timerCounter, 250);
    DoubleClickRow(1);
    EXPECT_EQ(W().played, (std::vector<std::string>{(system / kSoundFolders[0] / "Glass.aiff").string(),
                                                     (system / kSoundFolders[0] / "Pop.caf").string()}));
    // The second double-click plays its sound but leaves the counter alone, so the run still ends
    // at tick 17, seven ticks from here.
    EXPECT_EQ(MW()->timerCounter, 250);
    for (int tick = 11; tick <= 17; ++tick) {
        Tick();
        EXPECT_EQ(Now(), Expected(tick)) << "after tick " << tick;
    }
}

TEST(SpeakerAnimation, NothingPlaysAndNothingMovesWithoutASound) {
    Settle();
    Refill({{1, "Glass.aiff"}, {1, "Broken.aiff", Kind::Empty}});
    // Taken here and not written out, because a finished run leaves the speaker hidden while a
    // fresh window shows it.
    const Frame idle = Now();
    struct Case {
        const char* what;
        int64_t row;
    } cases[] = {{"no row selected", -1}, {"a row whose file holds no sound", 0}};
    // "Broken.aiff" sorts before "Glass.aiff", so the row without a sound is row 0.
    ASSERT_EQ(Rows()[0], "Broken.aiff");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        W().played.clear();
        DoubleClickRow(c.row);
        EXPECT_TRUE(W().played.empty());
        EXPECT_EQ(Now(), idle);
    }
    Refill({});
    DoubleClickRow(0); // an empty list has no row to select
    EXPECT_TRUE(W().played.empty());
    EXPECT_EQ(Now(), idle);
    EXPECT_TRUE(W().errors.empty());
}

// ---------------------------------------------------------------- drag and drop

TEST(SoundDrag, CarriesTheSystemSoundsFolderFileOfTheRowsName) {
    fs::path system = Refill({{1, "Frog.aiff"}, {3, "Dock.caf"}, {3, "Frog.aiff"}});
    std::vector<std::map<std::string, std::string>> drags;
    // Takes the place of the real drag and keeps what it would have carried, by MIME type.
    tk::ListBox::SetDragPerformer([&](const std::map<std::string, std::string>& d) { drags.push_back(d); });
    // The file is looked up by the row's name in folder 1, not in the folder the row came from.
    // Row 2 is folder 3's "Frog.aiff" but carries folder 1's; "Dock.caf" is not in folder 1, so
    // its drag goes ahead with no data.
    struct Case {
        const char* what;
        int64_t row;
        std::optional<fs::path> file;
    } cases[] = {
        {"a file of the system sounds folder", 0, system / kSoundFolders[0] / "Frog.aiff"},
        {"a row from a SystemSounds folder alone: no file", 1, std::nullopt},
        {"the same name from a SystemSounds folder: the system sounds folder's", 2, system / kSoundFolders[0] / "Frog.aiff"},
    };
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Frog.aiff", "Dock.caf", "Frog.aiff"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drags.clear();
        auto list = MW()->SoundListBox();
        list->SetSelectedRowIndex(c.row);
        list->DragRowOut(c.row);
        ASSERT_EQ(drags.size(), 1u) << "the drag goes ahead";
        if (c.file) {
            // Counted first, because operator[] would add a missing key with an empty value.
            ASSERT_EQ(drags[0].count("text/uri-list"), 1u);
            // Each line of a text/uri-list ends in a carriage return and a line feed.
            EXPECT_EQ(drags[0]["text/uri-list"], QUrl::fromLocalFile(QString::fromStdString(c.file->string())).toString().toStdString() + "\r\n");
        } else {
            EXPECT_TRUE(drags[0].empty());
        }
    }
    // The performer refers to the local vector, so it is taken out before that goes away.
    tk::ListBox::SetDragPerformer(nullptr);
}

// A drop as the desktop delivers it: enter, move, drop, on the list's viewport.
bool Drop(const QMimeData& data) {
    // The cast is unchecked and relies on the list box being built on a QListWidget. Drag events
    // go to its viewport, the widget that lies under the pointer.
    QListWidget* list = static_cast<QListWidget*>(MW()->SoundListBox()->Widget());
    QWidget* target = list->viewport();
    QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A refused enter ends the drag, as it does in Qt, where a target that did not accept it gets
    // neither move nor drop.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // sendEvent returns after the handlers have run, so the answer is already in the event.
    return drop.isAccepted();
}

bool DropFile(const fs::path& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    return Drop(data);
}

TEST(SoundDrop, ANameEndingInAiffOrMp3AsksTheFileManagerToShowTheSelectedRowsFile) {
    fs::path system = Refill({{1, "Frog.aiff"}, {1, "Glass.aiff"}});
    const fs::path elsewhere = W().root / "dropped";
    fs::create_directories(elsewhere);
    // The line expected in the service's log names the selected row's file, not the file that was
    // dropped.
    const std::string shown =
        "ShowItems " + QUrl::fromLocalFile(QString::fromStdString((system / kSoundFolders[0] / "Glass.aiff").string())).toString().toStdString();
    // The dot before "aiff" is not required, so "xaiff" counts, and letter case is ignored. A bare
    // "mp3" does not count, and neither does "x.aif", although the catalogue lists .aif files.
    struct Case {
        const char* name;
        bool request;
    } cases[] = {
        {"x.aiff", true}, {"xaiff", true}, {"x.mp3", true}, {"LOUD.AIFF", true},
        {"x.aif", false}, {"x.caf", false}, {"x.wav", false}, {"mp3", false},
    };
    // Selected once for all cases, so a drop must not change the selection.
    MW()->SoundListBox()->SetSelectedRowIndex(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(elsewhere / c.name) << "dropped";
        const size_t before = FileManagerCalls().size();
        EXPECT_TRUE(DropFile(elsewhere / c.name)) << "a drop of a file is taken";
        // Read straight after the drop, without waiting, so the request must have been logged by
        // the time DropFile returns.
        std::vector<std::string> calls = FileManagerCalls();
        // Asserted, so that back() below is not called on an empty list.
        ASSERT_EQ(calls.size(), before + (c.request ? 1 : 0));
        if (c.request) EXPECT_EQ(calls.back(), shown);
        EXPECT_TRUE(fs::exists(elsewhere / c.name)) << "nothing is moved";
    }
    EXPECT_TRUE(fs::exists(system / kSoundFolders[0] / "Glass.aiff"));
    EXPECT_TRUE(W().launches.empty()) << "the file manager answered; nothing else was started";
}

// A file name is bytes: one that is not UTF-8 is listed by its shown name,
// plays, drags out and is shown by the file manager as the file it is.
TEST(SoundFileNames, ANameThatIsNotUtf8IsListedDraggedAndShown) {
    // The lone byte e9 is not valid UTF-8. The row shows the replacement character, bytes ef bf
    // bd, in its place, while the sound's path keeps the byte itself.
    fs::path system = Refill({{1, "caf\xe9.aiff"}});
    const fs::path file = system / kSoundFolders[0] / "caf\xe9.aiff";
    ASSERT_EQ(Rows(), std::vector<std::string>{"caf\xef\xbf\xbd.aiff"});
    ASSERT_NE(MW()->systemSoundArray[0], nullptr);
    EXPECT_EQ(MW()->systemSoundArray[0]->Path(), file.string());

    auto list = MW()->SoundListBox();
    list->SetSelectedRowIndex(0);
    std::vector<std::map<std::string, std::string>> drags;
    tk::ListBox::SetDragPerformer([&](const std::map<std::string, std::string>& d) { drags.push_back(d); });
    list->DragRowOut(0);
    tk::ListBox::SetDragPerformer(nullptr);
    ASSERT_EQ(drags.size(), 1u);
    // The expected URL comes from tk::FileUrl, which works from the path's bytes. Going through
    // QString, as the other drag test does, would replace the e9 byte and name another file.
    EXPECT_EQ(drags[0]["text/uri-list"], tk::FileUrl(file.string()) + "\r\n");

    const size_t before = FileManagerCalls().size();
    // The literal is split because a hex escape takes in every hex digit that follows, so "\xe4d"
    // would read the d as part of the number.
    const fs::path dropped = W().root / "dropped" / "b\xe4" "d.aiff";
    fs::create_directories(dropped.parent_path());
    std::ofstream(dropped) << "dropped";
    QMimeData data;
    // Handed over in encoded form, so the odd byte reaches the drop handler without passing
    // through a decoded path.
    data.setUrls({QUrl::fromEncoded(QByteArray::fromStdString(tk::FileUrl(dropped.string())))});
    EXPECT_TRUE(Drop(data));
    std::vector<std::string> calls = FileManagerCalls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back(), "ShowItems " + tk::FileUrl(file.string()));
}

TEST(SoundDrop, NothingIsAskedWithoutTheFolderARowOrAFile) {
    // The name ends in aiff, so each request below is held back by the missing folder, row or file
    // and not by the name.
    const fs::path dropped = W().root / "dropped" / "late.aiff";
    fs::create_directories(dropped.parent_path());
    std::ofstream(dropped) << "dropped";
    const size_t before = FileManagerCalls().size();

    // The system sounds folder is missing: the rows come from another folder.
    Refill({{2, "Frog.aiff"}});
    MW()->SoundListBox()->SetSelectedRowIndex(0);
    // The drop is still accepted; only the request to the file manager is left out.
    EXPECT_TRUE(DropFile(dropped));

    // No row selected.
    Refill({{1, "Frog.aiff"}});
    MW()->SoundListBox()->SetSelectedRowIndex(-1);
    EXPECT_TRUE(DropFile(dropped));

    // What carries no local file is not taken at all.
    MW()->SoundListBox()->SetSelectedRowIndex(0);
    QMimeData text;
    // The text equals the row's name, yet without a file URL the drop is refused.
    text.setText("Frog.aiff");
    EXPECT_FALSE(Drop(text));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/x.aiff")});
    EXPECT_FALSE(Drop(remote));

    // One check covers all four drops, since any request would have added a line to the log.
    EXPECT_EQ(FileManagerCalls().size(), before);
    EXPECT_TRUE(W().launches.empty());
    EXPECT_TRUE(W().errors.empty());
}

} // namespace
