// Download benchmark, run by hand: a 512 MiB body from a loopback server
// (tests/support/http_server.py) through the toolkit's HTTP client into a
// Desktop file, against the same transfer by curl; with the client's memory
// growth during it. Targets: throughput at least 0.8 x curl's, growth under 16 MB.
//
// The client's file is on disk when its download ends (QSaveFile syncs it before
// renaming it into place); curl's is only in the page cache. So the figures also
// show curl followed by a sync of its file, the same transfer made as durable.
//
//   build/bench/bench_download [MiB] [rounds]
#include "support/HttpServer.h"
#include "toolkit/Application.h"
#include "toolkit/HTTPSocket.h"

#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0 && line[std::strlen(field)] == ':') return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
}

// Lets VmHWM count from now.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return bool(out.flush());
}

double MiBps(uint64_t bytes, double seconds) { return bytes / 1048576.0 / seconds; }

} // namespace

int main(int argc, char** argv) {
    const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const uint64_t bytes = mib << 20;

    char pattern[] = "/var/tmp/bench-download.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(root / "home");
    tk::EnsureApplicationObject();
    const fs::path desktop = tk::SpecialFolder::Desktop()->NativePath();

    testsupport::HttpServer server;
    if (!server.Port()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const std::string url = server.Url("/bytes/" + std::to_string(bytes) + "/big.zip");
    std::printf("download of %llu MiB from %s into %s, best of %d rounds\n", (unsigned long long)mib, url.c_str(),
                desktop.c_str(), rounds);

    double curlBest = 0, curlSyncBest = 0, clientBest = 0;
    long growthWorst = 0;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        // The floor: curl into the same folder.
        fs::path curlOut = desktop / "curl.zip";
        QElapsedTimer t;
        t.start();
        int rc = QProcess::execute(QStringLiteral("curl"),
                                   {QStringLiteral("-sS"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                                    QStringLiteral("-o"), QString::fromStdString(curlOut.string()),
                                    QString::fromStdString(url)});
        double curlSeconds = t.nsecsElapsed() / 1e9;
        if (rc != 0 || fs::file_size(curlOut) != bytes) {
            std::fprintf(stderr, "curl failed (status %d)\n", rc);
            return 1;
        }
        QProcess::execute(QStringLiteral("sync"), {QString::fromStdString(curlOut.string())});
        double curlSyncSeconds = t.nsecsElapsed() / 1e9;
        fs::remove(curlOut);

        // The client, in this process.
        fs::path clientOut = desktop / "big.zip";
        long before = StatusKb("VmRSS");
        bool peakReset = ResetPeak();
        t.restart();
        std::make_shared<tk::HTTPSocket>()->Get(url, tk::SpecialFolder::Desktop()->Child("big.zip"));
        bool done = tk::HTTPSocket::WaitForAll(600000);
        double clientSeconds = t.nsecsElapsed() / 1e9;
        long peak = peakReset ? StatusKb("VmHWM") : StatusKb("VmRSS");
        std::error_code ec;
        if (!done || fs::file_size(clientOut, ec) != bytes) {
            std::fprintf(stderr, "the client's download failed\n");
            ok = false;
            break;
        }
        fs::remove(clientOut);
        long growth = peak - before;
        std::printf("round %d: curl %.0f MiB/s (%.2f s), curl+sync %.0f MiB/s (%.2f s), client %.0f MiB/s (%.2f s), "
                    "client memory %ld kB -> peak %ld kB (+%.1f MB)\n",
                    r + 1, MiBps(bytes, curlSeconds), curlSeconds, MiBps(bytes, curlSyncSeconds), curlSyncSeconds,
                    MiBps(bytes, clientSeconds), clientSeconds, before, peak, growth * 1024 / 1e6);
        curlBest = std::max(curlBest, MiBps(bytes, curlSeconds));
        curlSyncBest = std::max(curlSyncBest, MiBps(bytes, curlSyncSeconds));
        clientBest = std::max(clientBest, MiBps(bytes, clientSeconds));
        growthWorst = std::max(growthWorst, growth);
    }
    fs::remove_all(root);
    if (!ok) return 1;

    double ratio = clientBest / curlBest;
    double growthMB = growthWorst * 1024 / 1e6;
    double ratioSync = clientBest / curlSyncBest;
    std::printf("throughput: client %.0f MiB/s, curl %.0f MiB/s, ratio %.2f (target >= 0.80): %s\n", clientBest, curlBest,
                ratio, ratio >= 0.8 ? "met" : "MISSED");
    std::printf("            against curl with its file synced, %.0f MiB/s: ratio %.2f (target >= 0.80): %s\n",
                curlSyncBest, ratioSync, ratioSync >= 0.8 ? "met" : "MISSED");
    std::printf("memory growth during the download: %.1f MB (target < 16 MB): %s\n", growthMB,
                growthMB < 16 ? "met" : "MISSED");
    return 0;
}
