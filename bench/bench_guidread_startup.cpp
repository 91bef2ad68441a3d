// Guidread's start-up: the time from starting it to its start page's
// document-complete event, and the memory of its whole process tree (the web
// engine's helper processes included) at that moment, side by side with the
// floor: a minimal QtWebEngine program of this benchmark's own (this same
// executable with --floor) that shows the same page in a window of the same
// size. Run under a display, e.g.:
//   xvfb-run -a build/bench/bench_guidread_startup [runs]
// Targets: time and memory each at most 1.2 x the floor.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// The floor: load the page, say so on stderr when it has completed, then wait.
int Floor(int argc, char** argv, const QString& page) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-sandbox");
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(600, 700);
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool) {
        std::fprintf(stderr, "document complete\n");
        std::fflush(stderr);
    });
    view.load(QUrl::fromLocalFile(page));
    view.show();
    return app.exec();
}

// The processes below pid, itself included.
std::vector<int> Tree(int root) {
    std::vector<int> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            int pid = entry.toInt(&number);
            if (!number) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            QByteArray text = stat.readAll();
            QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == tree[i]) tree.push_back(pid);
        }
    return tree;
}

// Proportional set size of the whole tree, in MiB: shared pages counted once.
double TreePssMiB(int root) {
    double kib = 0;
    for (int pid : Tree(root)) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("Pss:")) kib += line.mid(4).trimmed().split(' ').first().toDouble();
    }
    return kib / 1024;
}

struct Sample {
    double ms = -1, mib = 0;
};

// Starts the program, waits for the document-complete line on its stderr,
// measures, and ends it.
Sample Run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setReadChannel(QProcess::StandardError); // wake as soon as the line arrives
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    Sample s;
    QByteArray seen;
    while (clock.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        seen += p.readAllStandardError();
        if (seen.contains("document complete")) {
            s.ms = double(clock.nsecsElapsed()) / 1e6;
            s.mib = TreePssMiB(int(p.processId()));
            break;
        }
    }
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (s.ms < 0) std::fprintf(stderr, "%s never completed its page:\n%s\n", qPrintable(program), seen.constData());
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && QByteArray(argv[1]) == "--floor") return Floor(argc, argv, QString::fromLocal8Bit(argv[2]));
    int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 5;
    const QString guidread = QStringLiteral(GUIDREAD_EXECUTABLE);
    const QString page = QStringLiteral(LUMICHORD_RESOURCES "/Index.html");

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("toolkit.webview.debug=true"));

    std::vector<double> ours, floor, oursMem, floorMem;
    for (int i = 0; i < runs; ++i) {
        Sample g = Run(guidread, {}, env);
        Sample f = Run(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--floor"), page}, env);
        if (g.ms < 0 || f.ms < 0) return 1;
        ours.push_back(g.ms);
        oursMem.push_back(g.mib);
        floor.push_back(f.ms);
        floorMem.push_back(f.mib);
        std::printf("run %d: Guidread %.0f ms %.1f MiB, floor %.0f ms %.1f MiB\n", i + 1, g.ms, g.mib, f.ms, f.mib);
    }
    double t = Median(ours), tf = Median(floor), m = Median(oursMem), mf = Median(floorMem);
    std::printf("start to start page complete (median of %d): Guidread %.0f ms, floor %.0f ms, ratio %.2f (target <= 1.2)\n",
                runs, t, tf, t / tf);
    std::printf("memory of the process tree then (PSS): Guidread %.1f MiB, floor %.1f MiB, ratio %.2f (target <= 1.2)\n", m,
                mf, m / mf);
    return 0;
}
