// Lumichord's start-up measured from outside, beside its floor (startup_floor:
// a bare Qt 6 window of the same layout and texts that lists the same folders,
// reads the same sounds' headers and shows the same first picture), in pairs
// within one run: from exec to the end of the first paint (the X Damage
// extension on the program's window; the end is the last damage before the
// window has been quiet for 150 ms), resident memory 2 s after exec, and the
// shared objects mapped then. Once on a system folder as make_system_folder
// lays it out, once with 10,000 more pictures in the user's folder, for the
// catalogue's cost per picture. Prints figures, ratios and targets; exits 0.
//
//   bench_startup [pairs]        (starts its own Xvfb when DISPLAY is unset)
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kExtraPictures = 10000;
// Also the delay before a run can move on: with damage at 100, 180 and 260 ms, the paint loop in
// Measure ends at about 410 ms and the figure is 260.
constexpr auto kQuiet = std::chrono::milliseconds(150);
constexpr auto kMemoryAfter = std::chrono::seconds(2);

struct Run {
    double firstPaintMs = -1; // exec to the end of the first paint
    double rssMb = -1;        // 2 s after exec
    int sharedObjects = -1;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy because it drops the -1 marks (not measured) and sorts. {30, -1, 10, 20}
// becomes {10, 20, 30} and gives 20; {10, 20} gives the mean, 15. With nothing left the result is
// -1 again, so the mark carries through to the caller.
double Median(std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Reads the kernel's VmRSS line, which counts in kB: 204800 kB gives 200. A process that has
// already ended has no such line, and the result is -1.
double RssMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// A library is mapped in several pieces, one line each, so the set of full paths counts it once.
// Looking for .so anywhere in the file name also takes versioned names such as libz.so.1.
int SharedObjects(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> objects;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const std::string name = fs::path(path).filename();
        if (name.find(".so") != std::string::npos) objects.insert(path);
    }
    return int(objects.size());
}

// The extension's first event number, which the server assigns. main fills it before the first
// Measure; a damage event arrives as this number plus XDamageNotify.
int damageEvent = 0;

// Starts `exe`, watches for its top-level window and its damage.
Run Measure(Display* dpy, const std::string& exe, const std::vector<std::string>& env) {
    Run run;
    const Window root = DefaultRootWindow(dpy);
    // Map events of top-level windows go to whoever selects them on the root. This has to be in
    // force before the fork, or a fast program could map its window unseen; the sync then throws
    // away events left over from the run before.
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True);

    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        execve(exe.c_str(), argv, envp.data());
        // Reached only when execve fails. _exit leaves without flushing the stdio buffers copied
        // from the parent, which could print their text twice.
        _exit(127);
    }

    std::vector<Damage> damages;
    Clock::time_point lastDamage{};
    bool painted = false;
    const int fd = ConnectionNumber(dpy);
    while (Clock::now() - start < std::chrono::seconds(20)) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            // Override-redirect windows, such as menus and tooltips, are passed over, so their
            // damage does not count as the first paint.
            if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect) {
                damages.push_back(XDamageCreate(dpy, e.xmap.window, XDamageReportNonEmpty));
            } else if (e.type == damageEvent + XDamageNotify) {
                auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
                // With XDamageReportNonEmpty the server reports once and then stays silent until
                // the damage is emptied. Subtracting it lets the next drawing send a new event;
                // without this `lastDamage` would stop at the first one.
                XDamageSubtract(dpy, d->damage, None, None);
                lastDamage = Clock::now();
                painted = true;
            }
        }
        if (painted && Clock::now() - lastDamage >= kQuiet) break;
        // Wakes at once for X traffic and after 10 ms without any, so the quiet and time-limit
        // tests still run when no events come.
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 10);
    }
    if (painted) run.firstPaintMs = Ms(lastDamage - start);

    // Counted from `start`, not from the paint, so that both programs are read at the same age; if
    // the paint phase took longer, the reading follows at once.
    const Clock::time_point memoryAt = start + kMemoryAfter;
    while (Clock::now() < memoryAt) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
        usleep(5000);
    }
    run.rssMb = RssMb(pid);
    run.sharedObjects = SharedObjects(pid);

    kill(pid, SIGTERM);
    // Up to 100 waits of 10 ms give the program a second to leave. If it does, it is reaped here
    // and the next waitpid returns -1, not 0, so SIGKILL is skipped.
    for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (Damage d : damages) XDamageDestroy(dpy, d);
    XSync(dpy, True);
    return run;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Wraps a text for the shell. A quote inside closes the string, adds an escaped quote and opens it
// again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Figures {
    double ms, mb, objects;
};

Figures Medians(const std::vector<Run>& runs) {
    std::vector<double> ms, mb, so;
    for (const Run& r : runs) {
        ms.push_back(r.firstPaintMs);
        mb.push_back(r.rssMb);
        so.push_back(r.sharedObjects);
    }
    return {Median(ms), Median(mb), Median(so)};
}

const char* Verdict(double ratio, double target) { return ratio >= 0 && ratio <= target ? "ok" : "OVER"; }

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (!getenv("DISPLAY")) {
        // A display of our own, as the tests have.
        std::string self = fs::canonical("/proc/self/exe");
        // Replaces this process with xvfb-run, which starts the program again with DISPLAY set, so
        // the second pass skips this branch. The pair count is handed on; the lines below run only
        // if xvfb-run cannot be started.
        execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x900x24", self.c_str(),
               std::to_string(pairs).c_str(), nullptr);
        std::perror("xvfb-run");
        return 0;
    }
    Display* dpy = XOpenDisplay(nullptr);
    // A window that went away takes its damage object with it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int damageError = 0;
    if (!dpy || !XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::printf("no X display with the Damage extension\n");
        return 0;
    }

    const std::string lumichord = LUMICHORD_EXECUTABLE, floor = FLOOR_EXECUTABLE;
    char pattern[] = "/tmp/bench_startup.XXXXXX";
    const std::string tmp = mkdtemp(pattern);
    const std::string system = tmp + "/System", home = tmp + "/home", config = home + "/.config";
    std::printf("Laying out a system folder in %s ...\n", system.c_str());
    if (Shell(Quoted(MAKE_SYSTEM_FOLDER) + " " + Quoted(system) + " >/dev/null") != 0) {
        std::printf("make_system_folder failed\n");
        return 0;
    }
    fs::create_directories(home + "/Pictures");
    fs::create_directories(config + "/toolkit");
    fs::create_directories(tmp + "/runtime");
    fs::permissions(tmp + "/runtime", fs::perms::owner_all);

    // The desktop picture: the first JPEG of the system's pictures.
    std::string shown;
    const fs::path systemPictures = fs::path(system) / "Library/Desktop Pictures";
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(systemPictures)) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    for (const fs::path& p : names)
        if (p.extension() == ".jpg") {
            shown = p;
            break;
        }
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // program reads it.
    std::ofstream(config + "/toolkit/desktop-pictures.ini") << "[Screens]\n0=" << shown << "\n";

    // The complete environment of both programs: nothing else is inherited, so the user's own
    // settings stay out. FLOOR_RESOURCES goes two levels up from the executable, from a/b/c to
    // a/Resources/.
    const std::vector<std::string> env = {
        "DISPLAY=" + std::string(getenv("DISPLAY")),
        "XAUTHORITY=" + std::string(getenv("XAUTHORITY") ? getenv("XAUTHORITY") : ""),
        "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + config,
        "XDG_RUNTIME_DIR=" + tmp + "/runtime",
        "TOOLKIT_SYSTEM_FOLDER=" + system,
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + tmp + "/no-bus",
        "FLOOR_RESOURCES=" + fs::path(lumichord).parent_path().parent_path().string() + "/Resources/",
        "LANG=C.UTF-8",
        "QT_QPA_PLATFORM=xcb",
    };

    std::printf("%d pairs, alternating which starts first; medians\n\n", pairs);
    std::printf("%-28s %12s %12s %8s %10s %10s %8s %9s\n", "", "paint ms", "floor ms", "ratio", "RSS MB",
                "floor MB", "ratio", "objects");
    Figures lumi[2], flo[2];
    // The order matters: the extra pictures stay once made, so the plain system folder has to be
    // measured first.
    for (int set = 0; set < 2; ++set) {
        if (set == 1) {
            // 10,000 more pictures in the user's folder: names are what the catalogue lists.
            const fs::path user = fs::path(home) / "Pictures/Desktop pictures";
            fs::create_directories(user);
            for (int i = 0; i < kExtraPictures; ++i) {
                char name[64];
                std::snprintf(name, sizeof name, "Picture %05d.jpg", i);
                fs::create_hard_link(shown, user / name);
            }
        }
        std::vector<Run> l, f;
        Measure(dpy, lumichord, env); // warm the caches for both
        Measure(dpy, floor, env);
        for (int i = 0; i < pairs; ++i) {
            // Even pairs start Lumichord first, odd ones the floor, so drift or warmth from the
            // run before does not favour one side.
            if (i % 2) {
                f.push_back(Measure(dpy, floor, env));
                l.push_back(Measure(dpy, lumichord, env));
            } else {
                l.push_back(Measure(dpy, lumichord, env));
                f.push_back(Measure(dpy, floor, env));
            }
        }
        lumi[set] = Medians(l);
        flo[set] = Medians(f);
        const double timeRatio = lumi[set].ms / flo[set].ms, memRatio = lumi[set].mb / flo[set].mb;
        std::printf("%-28s %12.1f %12.1f %7.2fx %10.1f %10.1f %7.2fx %4.0f/%-4.0f\n",
                    set == 0 ? "system folder" : "+10,000 pictures", lumi[set].ms, flo[set].ms, timeRatio,
                    lumi[set].mb, flo[set].mb, memRatio, lumi[set].objects, flo[set].objects);
    }

    const double timeRatio = lumi[0].ms / flo[0].ms, memRatio = lumi[0].mb / flo[0].mb;
    // The growth in ms becomes microseconds per picture: 500 ms rising to 700 gives 200 * 1000 /
    // 10000 = 20.
    const double perLumi = (lumi[1].ms - lumi[0].ms) * 1000.0 / kExtraPictures;
    const double perFloor = (flo[1].ms - flo[0].ms) * 1000.0 / kExtraPictures;
    // Timing noise can leave the floor's growth at zero or below, where a ratio would mean
    // nothing; Verdict reports the -1 as OVER.
    const double perRatio = perFloor > 0 ? perLumi / perFloor : -1;
    std::printf("\nStart-up time:   %.2fx the floor's (target <= 1.2x) %s\n", timeRatio, Verdict(timeRatio, 1.2));
    std::printf("Memory after 2s: %.2fx the floor's (target <= 1.2x) %s\n", memRatio, Verdict(memRatio, 1.2));
    std::printf("Per picture at 10,000: %.1f us against the floor's %.1f us, %.2fx (target <= 1.5x) %s\n", perLumi,
                perFloor, perRatio, Verdict(perRatio, 1.5));
    std::printf("Shared objects mapped: %.0f against the floor's %.0f\n", lumi[0].objects, flo[0].objects);

    XCloseDisplay(dpy);
    fs::remove_all(tmp);
    return 0;
}
