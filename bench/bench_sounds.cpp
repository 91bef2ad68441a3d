// What filling the sound list costs: the window's SetSoundListBox over 1,000
// AIFF and CAF files spread over the nine folders, beside the floor of opening
// and closing the same files with libsndfile alone; and the memory the filled
// list holds (no samples until a sound plays). Prints figures and targets;
// always exits 0.
//
//   bench_sounds [rounds]
#include "MW.h"
#include "Startup.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "support/SoundFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident memory now, in KiB.
long ResidentKiB() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

using testsupport::kSoundFolders;

// Half a second of a tone, the size of a typical alert sound.
bool WriteSound(const std::string& path, bool caf, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = (caf ? SF_FORMAT_CAF : SF_FORMAT_AIFF) | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    sf_writef_float(f, samples.data(), sf_count_t(samples.size() / 2));
    sf_close(f);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    constexpr int kSounds = 1000;

    QTemporaryDir root;
    const std::string r = root.path().toStdString();
    for (const char* d : {"/home/Pictures", "/config", "/runtime", "/Empty"}) QDir().mkpath(QString::fromStdString(r + d));
    QFile::setPermissions(QString::fromStdString(r + "/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // 1,000 sounds: half of them AIFF in the system sounds folder, the other
    // half CAF over the eight SystemSounds folders.
    std::vector<float> tone(size_t(44100) * 2 / 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.4f * float(std::sin(2 * M_PI * 440 * double(i / 2) / 44100));
    std::vector<std::string> files;
    for (const char* f : kSoundFolders) QDir().mkpath(QString::fromStdString(r + "/System/" + f));
    for (int i = 0; i < kSounds; ++i) {
        const bool caf = i >= kSounds / 2;
        const char* folder = caf ? kSoundFolders[1 + i % 8] : kSoundFolders[0];
        char name[64];
        std::snprintf(name, sizeof name, "/Sound %04d.%s", i, caf ? "caf" : "aiff");
        files.push_back(r + "/System/" + folder + name);
        if (!WriteSound(files.back(), caf, tone)) {
            std::printf("could not write %s\n", files.back().c_str());
            return 0;
        }
    }

    setenv("HOME", (r + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (r + "/runtime").c_str(), 1);
    setenv("TOOLKIT_SYSTEM_FOLDER", (r + "/Empty").c_str(), 1); // the window opens with an empty list
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + r + "/no-bus").c_str(), 1);
    tk::SetLaunchFunction([](const std::string&, const std::vector<std::string>&) { return true; });
    _EarlyStartup();
    tk::Runtime::InitToolkit(&_LateStartup);
    auto w = MW();

    auto fill = [&](const std::string& system) {
        setenv("TOOLKIT_SYSTEM_FOLDER", system.c_str(), 1);
        const auto start = Clock::now();
        w->SetSoundListBox();
        return Ms(Clock::now() - start);
    };

    // Warm both paths (page cache, first use of the list), then alternate them.
    fill(r + "/System");
    std::vector<double> ours, floor;
    for (int round = 0; round < rounds; ++round) {
        fill(r + "/Empty"); // the window fills its list once, into an empty one
        ours.push_back(fill(r + "/System"));
        const auto start = Clock::now();
        for (const std::string& path : files) {
            SF_INFO info{};
            if (SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info)) sf_close(f);
        }
        floor.push_back(Ms(Clock::now() - start));
    }
    const size_t rows = size_t(w->SoundListBox()->RowCount());
    size_t opened = 0;
    for (const auto& s : w->systemSoundArray) opened += s != nullptr;

    // The filled list's memory: resident size with the list empty, then full.
    fill(r + "/Empty");
    malloc_trim(0);
    const long empty = ResidentKiB();
    fill(r + "/System");
    malloc_trim(0);
    const long full = ResidentKiB();

    const double o = Median(ours), f = Median(floor);
    std::printf("Filling the sound list from %d AIFF and CAF files (%d rounds, medians):\n", kSounds, rounds);
    std::printf("  SetSoundListBox                              %8.2f ms   (%zu rows, %zu sounds opened)\n", o, rows, opened);
    std::printf("  floor: sf_open and sf_close of each file     %8.2f ms\n", f);
    std::printf("  fill / floor: %.2f   target <= 1.30: %s\n", f > 0 ? o / f : 0.0, f > 0 && o / f <= 1.3 ? "met" : "NOT met");
    std::printf("  the filled list holds %.2f MB more than the empty one (%.0f bytes a sound)   target < 4 MB: %s\n",
                double(full - empty) / 1024.0, double(full - empty) * 1024.0 / kSounds,
                (full - empty) < 4 * 1024 ? "met" : "NOT met");
    return 0;
}
