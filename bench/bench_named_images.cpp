// What one choice in the named-image pop-up costs: the window's GetNSImage at
// the canvas's 36 x 36, for every row, the first choice of a name (its icon
// looked up in the theme) and later ones, beside the floor of rendering the
// same theme icon with Qt alone. Prints figures and the target; always exits 0.
//
//   bench_named_images [rounds]
#include "MW.h"
#include "Startup.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double median = 0, p95 = 0, max = 0;
};
Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return {};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

void Print(const char* what, const Figures& f) {
    std::printf("  %-44s median %7.3f ms   p95 %7.3f ms   max %7.3f ms\n", what, f.median, f.p95, f.max);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    // A home and system folder of its own; the window is built by the program's start-up.
    QTemporaryDir root;
    const std::string r = root.path().toStdString();
    for (const char* d : {"/home/Pictures", "/config", "/runtime", "/System"}) QDir().mkpath(QString::fromStdString(r + d));
    QFile::setPermissions(QString::fromStdString(r + "/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", (r + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (r + "/runtime").c_str(), 1);
    setenv("TOOLKIT_SYSTEM_FOLDER", (r + "/System").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + r + "/no-bus").c_str(), 1);
    tk::SetLaunchFunction([](const std::string&, const std::vector<std::string>&) { return true; });
    int messages = 0;
    tk::SetMessageBoxSink([&messages](const std::string&) { ++messages; });
    _EarlyStartup();
    tk::Runtime::InitToolkit(&_LateStartup);

    auto w = MW();
    auto menu = w->IcomnPopupMenu();
    std::vector<std::string> names;
    for (int64_t row = 0; row < menu->RowCount(); ++row) names.push_back(menu->RowTextAt(row));

    // The window has drawn NSComputer at start-up; every other name is met here first.
    std::vector<double> first, later;
    std::vector<bool> seen(names.size(), false);
    double slowest = 0;
    std::string slowestName;
    for (int round = 0; round <= rounds; ++round) {
        for (size_t i = 0; i < names.size(); ++i) {
            const auto start = Clock::now();
            auto picture = w->GetNSImage(names[i], 36, 36);
            const double ms = Ms(Clock::now() - start);
            if (!picture || picture->Width() != 36 || picture->Height() != 36) {
                std::printf("%s drew no 36 x 36 picture\n", names[i].c_str());
                return 0;
            }
            (round == 0 && !seen[i] && i != 0 ? first : later).push_back(ms);
            if (ms > slowest) {
                slowest = ms;
                slowestName = names[i] + (round == 0 && !seen[i] ? " (its first choice)" : "");
            }
            seen[i] = true;
        }
    }

    // The floor: the same kind of work with Qt alone, a theme icon rendered at
    // 36 x 36 and drawn into a new transparent picture.
    std::vector<double> floor;
    QIcon computer = QIcon::fromTheme(QStringLiteral("computer"));
    for (int i = 0; i < rounds * int(names.size()); ++i) {
        const auto start = Clock::now();
        QImage target(36, 36, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.drawImage(QRectF(0, 0, 36, 36), computer.pixmap(QSize(36, 36), 1.0).toImage());
        p.end();
        floor.push_back(Ms(Clock::now() - start));
    }

    std::printf("Drawing a named image at 36 x 36 (%zu rows, %d rounds):\n", names.size(), rounds);
    Print("GetNSImage, a name's first choice", Summarise(first));
    Print("GetNSImage, later choices", Summarise(later));
    Print("floor: Qt renders and draws a theme icon", Summarise(floor));
    const Figures worst = Summarise(first), usual = Summarise(later), base = Summarise(floor);
    std::printf("  later choices / floor (medians): %.2f\n", base.median > 0 ? usual.median / base.median : 0.0);
    std::printf("  target: well under one frame (16 ms) per choice: %s (worst %.3f ms)\n",
                std::max(worst.max, usual.max) < 16.0 ? "met" : "NOT met", std::max(worst.max, usual.max));
    std::printf("  slowest choice: %s, %.3f ms\n", slowestName.c_str(), slowest);
    if (messages) std::printf("  %d message boxes were shown\n", messages);
    return 0;
}
