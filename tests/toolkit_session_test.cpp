// Where no session bus runs: the toolkit says so, leaves D-Bus no way to
// autolaunch a daemon, opens folders through xdg-open, and hands the programs
// it starts the user's own environment. The answer is decided once per
// process, so this binary covers only the case without a bus.
#include "toolkit/FolderItem.h"
#include "toolkit/Session.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>

namespace {

class NoSessionBus : public ::testing::Test {
protected:
    static QTemporaryDir* root;
    static QString runtime, bin, record;

    static void SetUpTestSuite() {
        root = new QTemporaryDir();
        // A space and a comma, which a D-Bus address must escape.
        runtime = root->filePath(QStringLiteral("run time,1"));
        bin = root->filePath(QStringLiteral("bin"));
        record = root->filePath(QStringLiteral("xdg-open.txt"));
        QDir().mkpath(runtime);
        QDir().mkpath(bin);
        // A stand-in for xdg-open that writes down its arguments and environment.
        QFile tool(bin + QStringLiteral("/xdg-open"));
        tool.open(QIODevice::WriteOnly);
        tool.write(QStringLiteral("#!/bin/sh\n{ echo \"args: $*\"; env; } >\"%1.part\" && mv \"%1.part\" \"%1\"\n")
                       .arg(record)
                       .toUtf8());
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData(), 1);
        setenv("HOME", QFile::encodeName(root->path()).constData(), 1);
        setenv("PATH", QFile::encodeName(bin + QStringLiteral(":") + qEnvironmentVariable("PATH")).constData(), 1);
    }
    static void TearDownTestSuite() { delete root; }
};
QTemporaryDir* NoSessionBus::root = nullptr;
QString NoSessionBus::runtime, NoSessionBus::bin, NoSessionBus::record;

TEST_F(NoSessionBus, IsReportedAndDBusIsPointedWhereNoneListens) {
    EXPECT_FALSE(tk::SessionBusRunning());
    // The per-user bus's own place: a bus started there later is found, and
    // libdbus and GIO, finding an address, autolaunch nothing.
    EXPECT_EQ(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
              QStringLiteral("unix:path=") + QString(runtime).replace(QStringLiteral(" "), QStringLiteral("%20"))
                                                  .replace(QStringLiteral(","), QStringLiteral("%2C")) +
                  QStringLiteral("/bus"));
    EXPECT_FALSE(tk::ChildProcessEnvironment().contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    EXPECT_FALSE(tk::SessionBusRunning()) << "the answer does not change with the address the toolkit set";
}

TEST_F(NoSessionBus, FoldersOpenThroughXdgOpenInTheUsersEnvironment) {
    QString folder = root->filePath(QStringLiteral("Pictures"));
    QDir().mkpath(folder);
    tk::FolderItem(folder.toStdString()).Open(true);

    QDeadlineTimer deadline(10000);
    while (!QFile::exists(record) && !deadline.hasExpired()) QThread::msleep(20);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "xdg-open was not started";
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("args: ") + folder));
    EXPECT_TRUE(lines.contains(QStringLiteral("HOME=") + root->path()));
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QLatin1String("DBUS_SESSION_BUS_ADDRESS="))) << line.toStdString();
}

} // namespace
