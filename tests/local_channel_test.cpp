// The local channel a running bundle listens on: lines arrive in order, a
// running listener keeps its socket, a socket left by a program that is gone is
// taken over, and nothing but whole lines within the limit is delivered.
#include "toolkit/LocalChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

using tk::channel::Listen;
using tk::channel::Send;

class LocalChannelTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
    // Runs the event loop until `done` holds, for at most two seconds.
    template <class F>
    static bool Until(F done) {
        QDeadlineTimer deadline(2000);
        while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    QTemporaryDir dir_;
    QObject owner_;
};

TEST_F(LocalChannelTest, LinesArriveInOrder) {
    std::vector<QByteArray> got;
    ASSERT_TRUE(Listen(Path("a"), &owner_, [&](const QByteArray& l) { got.push_back(l); }));
    EXPECT_TRUE(Send(Path("a"), {"open %2Ftmp%2Fx.html", "activate"}, 1000));
    EXPECT_TRUE(Send(Path("a"), {"activate"}, 1000));
    ASSERT_TRUE(Until([&] { return got.size() == 3; }));
    EXPECT_EQ(got[0], "open %2Ftmp%2Fx.html");
    EXPECT_EQ(got[1], "activate");
    EXPECT_EQ(got[2], "activate");
}

TEST_F(LocalChannelTest, ARunningListenerKeepsItsSocket) {
    int first = 0, second = 0;
    ASSERT_TRUE(Listen(Path("b"), &owner_, [&](const QByteArray&) { ++first; }));
    EXPECT_FALSE(Listen(Path("b"), &owner_, [&](const QByteArray&) { ++second; }));
    EXPECT_TRUE(Send(Path("b"), {"activate"}, 1000));
    EXPECT_TRUE(Until([&] { return first == 1; }));
    EXPECT_EQ(second, 0);
}

TEST_F(LocalChannelTest, ASocketLeftByAProgramThatIsGoneIsTakenOver) {
    // Bound and closed without unlinking, as a killed program leaves it.
    const std::string path = Path("c");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
    EXPECT_FALSE(Send(path, {"activate"}, 300));

    int got = 0;
    ASSERT_TRUE(Listen(path, &owner_, [&](const QByteArray&) { ++got; }));
    EXPECT_TRUE(Send(path, {"activate"}, 1000));
    EXPECT_TRUE(Until([&] { return got == 1; }));
}

TEST_F(LocalChannelTest, NothingButWholeLinesWithinTheLimit) {
    std::vector<QByteArray> got;
    ASSERT_TRUE(Listen(Path("d"), &owner_, [&](const QByteArray& l) { got.push_back(l); }));
    EXPECT_FALSE(Send(Path("nobody"), {"activate"}, 300));
    Send(Path("d"), {QByteArray(100 << 10, 'x') + "activate"}, 1000); // one line over the limit
    EXPECT_TRUE(Send(Path("d"), {"activate"}, 1000));
    ASSERT_TRUE(Until([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<QByteArray>{"activate"});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
