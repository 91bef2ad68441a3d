#include "HTTPSocket.h"

#include "Application.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <cstdlib>
#include <set>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcHttp, "toolkit.http")

namespace tk {

namespace {
// What a reply may hold before the socket is read further: the body goes to
// the file in pieces of at most this size and is never held whole.
constexpr qint64 kReadBuffer = 1 << 20;
// Written data is handed to the disk every this many bytes, so that the commit
// (which waits until the file is on disk) does not wait for the whole body.
constexpr qint64 kWriteBack = 8 << 20;
int64_t gInactivityTimeout = 60000;

// The transfers running now. Never freed: transfers may outlive static storage.
std::set<HTTPSocket::Transfer*>& Running();

QNetworkAccessManager& Manager() {
    EnsureApplicationObject();
    static QNetworkAccessManager* m = [] {
        auto* m = new QNetworkAccessManager(QCoreApplication::instance());
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *m;
}

// An address without its user name, password, query and fragment: what the log may show.
QString Shown(const QUrl& u) {
    return u.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}
} // namespace

struct HTTPSocket::Transfer {
    QUrl url;
    QString target;
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QSaveFile> file; // its destructor removes the temporary file unless committed
    QTimer idle;
    Ref<HTTPSocket> self; // keeps the client alive while the transfer runs
    qint64 written = 0, handedToDisk = 0;
    QString failure;      // why the transfer was given up, before the reply learnt of it

    void GiveUp(const QString& why) {
        if (failure.isEmpty()) failure = why;
        if (reply && reply->isRunning()) reply->abort(); // finishes the reply, which calls Finished
        else Finished();
    }

    // Writes what has arrived. The body of a redirect being followed, of an
    // error status and of a transfer given up is read and dropped (an error
    // status finishes the reply by itself: aborting it too would be reported twice).
    void Drain() {
        if (!reply || !file) return;
        int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!failure.isEmpty() || (status >= 300 && status < 400)) {
            reply->readAll();
            return;
        }
        if (status != 0 && (status < 200 || status >= 300)) {
            failure = QStringLiteral("HTTP status %1").arg(status);
            reply->readAll();
            return;
        }
        static std::vector<char> piece(kReadBuffer);
        qint64 n;
        while ((n = reply->read(piece.data(), qint64(piece.size()))) > 0) {
            if (file->write(piece.data(), n) != n) {
                GiveUp(QStringLiteral("cannot write %1: %2").arg(target, file->errorString()));
                return;
            }
            written += n;
            if (written - handedToDisk >= kWriteBack) {
                // Only a hint: a file system without it syncs everything at the commit.
                (void)sync_file_range(file->handle(), handedToDisk, written - handedToDisk, SYNC_FILE_RANGE_WRITE);
                handedToDisk = written;
            }
        }
    }

    void Finished() {
        if (!Running().count(this)) return;
        idle.stop();
        QString why = failure;
        int status = 0;
        if (reply) {
            if (why.isEmpty()) Drain();
            why = failure;
            status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (why.isEmpty() && reply->error() != QNetworkReply::NoError) why = reply->errorString();
            if (why.isEmpty() && (status < 200 || status >= 300)) why = QStringLiteral("HTTP status %1").arg(status);
            // A connection closed early is not always reported as an error: the
            // body must be as long as the server said.
            bool ok = false;
            qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (why.isEmpty() && ok && written != length)
                why = QStringLiteral("cut short after %1 of %2 bytes").arg(written).arg(length);
        }
        if (why.isEmpty() && !file->commit()) why = QStringLiteral("cannot save %1: %2").arg(target, file->errorString());
        if (!why.isEmpty()) qCWarning(lcHttp).noquote() << "download of" << Shown(url) << "failed:" << why;
        file.reset();
        Running().erase(this);
        if (reply) {
            QObject::disconnect(reply, nullptr, reply, nullptr); // this transfer's handlers only
            reply->deleteLater();
            reply = nullptr;
        }
        // The last reference may go now; let it go once the reply's signal has returned.
        if (self) {
            QTimer::singleShot(0, QCoreApplication::instance(), [last = std::move(self)] {});
        }
    }
};

namespace {
std::set<HTTPSocket::Transfer*>& Running() {
    static auto* running = [] {
        auto* s = new std::set<HTTPSocket::Transfer*>;
        // A program that ends without quitting its event loop still leaves no partial file.
        std::atexit([] {
            for (auto* t : Running()) t->file.reset();
        });
        return s;
    }();
    return *running;
}

void WatchQuit() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        std::set<HTTPSocket::Transfer*> all = Running();
        for (auto* t : all) t->GiveUp(QStringLiteral("the program quit"));
    });
}
} // namespace

HTTPSocket::HTTPSocket() = default;

HTTPSocket::~HTTPSocket() {
    if (!t_) return;
    Running().erase(t_.get());
    if (t_->reply) {
        QObject::disconnect(t_->reply, nullptr, t_->reply, nullptr);
        t_->reply->abort();
        t_->reply->deleteLater();
    }
}

const PropertyTable& HTTPSocket::Properties() const {
    // Nothing to set: a client is made in code and given its work by Get.
    static const PropertyTable t(&Object::Properties(), {});
    return t;
}

void HTTPSocket::Get(const std::string& url, Ref<FolderItem> file) {
    NotNil(file, "file");
    if (t_ && Running().count(t_.get()))
        throw UnsupportedOperationException("this HTTPSocket is still fetching " + t_->url.toString().toStdString());

    QUrl u(QString::fromStdString(url));
    QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || u.host().isEmpty()) {
        qCWarning(lcHttp).noquote() << "not fetched: only http and https addresses are fetched:" << Shown(u);
        return;
    }
    QString target = QString::fromStdString(file->NativePath());
    if (QFileInfo(target).isDir()) {
        qCWarning(lcHttp).noquote() << "not fetched:" << target << "is a folder";
        return;
    }
    QByteArray name = QFile::encodeName(QFileInfo(target).fileName());
    long nameMax = pathconf(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), _PC_NAME_MAX);
    if (name.size() > (nameMax > 0 ? nameMax : NAME_MAX)) {
        qCWarning(lcHttp).noquote() << "not fetched: the name is longer than the file system allows:" << target;
        return;
    }
    auto out = std::make_unique<QSaveFile>(target);
    if (!out->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) { // written in whole pieces
        qCWarning(lcHttp).noquote() << "not fetched: cannot write" << target << ":" << out->errorString();
        return;
    }

    t_ = std::make_unique<Transfer>();
    Transfer* t = t_.get();
    t->url = u;
    t->target = target;
    t->file = std::move(out);
    t->self = std::static_pointer_cast<HTTPSocket>(weak_from_this().lock());

    QNetworkRequest request(u);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The file gets the body as served, and its length can be checked against Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = Manager().get(request);
    reply->setReadBufferSize(kReadBuffer);
    t->reply = reply;
    Running().insert(t);
    WatchQuit();

    t->idle.setSingleShot(true);
    t->idle.setInterval(int(std::min<int64_t>(gInactivityTimeout, INT32_MAX)));
    QObject::connect(&t->idle, &QTimer::timeout, reply, [t] {
        t->GiveUp(QStringLiteral("nothing received for %1 ms").arg(t->idle.interval()));
    });
    auto alive = [t] { t->idle.start(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, alive);
    QObject::connect(reply, &QNetworkReply::redirected, reply, alive);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [t] {
        t->idle.start();
        t->Drain();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [t] { t->Finished(); });
    t->idle.start();
}

int64_t HTTPSocket::InactivityTimeout() { return gInactivityTimeout; }
void HTTPSocket::SetInactivityTimeout(int64_t ms) { gInactivityTimeout = std::max<int64_t>(1, ms); }
int64_t HTTPSocket::RunningCount() { return int64_t(Running().size()); }

bool HTTPSocket::WaitForAll(int64_t ms) {
    QDeadlineTimer deadline(ms);
    while (!Running().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::sendPostedEvents(); // lets the clients that finished go
    QCoreApplication::processEvents();
    return Running().empty();
}

} // namespace tk
