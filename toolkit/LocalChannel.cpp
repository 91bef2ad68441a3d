/*
 * Carries newline-terminated messages between programs of one user over a Unix stream socket named
 * by a file path. Listen binds the path and leaves accepting to the Qt event loop; each Peer
 * gathers bytes, hands complete lines to onLine and deletes itself when its sender ends or exceeds
 * kMaxLine. Send is the blocking counterpart: it connects, writes its lines and closes, reading
 * nothing back.
 */
#include "LocalChannel.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tk::channel {

namespace {

constexpr qsizetype kMaxLine = 64 << 10;

bool Address(const std::string& path, sockaddr_un& a) {
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    // The path must leave room for a closing zero byte, which the memset has already put there.
    if (path.empty() || path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.data(), path.size());
    return true;
}

int NewSocket(bool nonBlocking) {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
}

// Whether a program answers at the address now.
bool Answers(const sockaddr_un& a) {
    const int fd = NewSocket(false);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// One accepted peer: its bytes until a line end, then the line.
class Peer : public QObject {
public:
    Peer(int fd, std::function<void(const QByteArray&)> onLine, QObject* parent)
        : QObject(parent), fd_(fd), onLine_(std::move(onLine)), notifier_(fd, QSocketNotifier::Read, this) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    }
    ~Peer() override { ::close(fd_); }

private:
    void Read() {
        char buf[4096];
        bool ended = false;
        // Stops once more than kMaxLine is pending, so a fast sender cannot hold the loop; bytes
        // left in the socket make the notifier fire again.
        while (!ended && pending_.size() <= kMaxLine) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) ended = true; // the peer is done (or gone): what came before still counts
            else pending_.append(buf, qsizetype(n));
        }
        // A line may be exactly kMaxLine, 65536 bytes; a longer one stays in pending_ and makes
        // the size check below end the peer. Bytes after the last line end are dropped when the
        // peer closes.
        for (qsizetype at; (at = pending_.indexOf('\n')) >= 0 && at <= kMaxLine;) {
            const QByteArray line = pending_.left(at);
            pending_.remove(0, at + 1);
            onLine_(line);
        }
        if (ended || pending_.size() > kMaxLine) End();
    }
    void End() {
        // A closed socket stays readable, so the notifier would keep firing until the deferred
        // deletion; deleting at once would destroy it inside its own signal.
        notifier_.setEnabled(false);
        deleteLater();
    }

    int fd_;
    std::function<void(const QByteArray&)> onLine_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};

} // namespace

bool Listen(const std::string& path, QObject* parent, std::function<void(const QByteArray&)> onLine) {
    sockaddr_un a;
    if (!Address(path, a)) return false;
    const int fd = NewSocket(true);
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        // Left over by a program that is gone, or in use by one that runs: only
        // the first is ours to replace.
        if (errno != EADDRINUSE || Answers(a) || ::unlink(path.c_str()) != 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return false;
        }
    }
    ::chmod(path.c_str(), 0600);
    // Nobody can connect before this call, so the mode set above is in force for the first peer.
    if (::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, notifier, onLine] {
        // Takes all waiting peers in one activation; the non-blocking socket makes accept4 fail
        // when none is left.
        for (;;) {
            const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0) break;
            // Only the user's own programs may ask.
            ucred cred{};
            socklen_t len = sizeof cred;
            if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
                ::close(peer);
                continue;
            }
            new Peer(peer, onLine, notifier);
        }
    });
    return true;
}

bool Send(const std::string& path, const std::vector<QByteArray>& lines, int timeoutMs) {
    sockaddr_un a;
    if (!Address(path, a)) return false;
    const int fd = NewSocket(false);
    if (fd < 0) return false;
    // 1500 ms becomes 1 s and 500000 microseconds. The limit applies to connect and to each send
    // separately, not to the whole exchange.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    QByteArray all;
    for (const QByteArray& l : lines) all += l + '\n';
    for (qsizetype done = 0; ok && done < all.size();) {
        // MSG_NOSIGNAL: a listener that went away is an answer, not a signal that ends us.
        const ssize_t n = ::send(fd, all.constData() + done, size_t(all.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += n;
    }
    ::close(fd);
    // True means the kernel took all the bytes, not that the listener has handled them.
    return ok;
}

} // namespace tk::channel
