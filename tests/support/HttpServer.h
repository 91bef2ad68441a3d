// The loopback HTTP server of tests/support/http_server.py, run by a test as a
// child process for as long as the object lives. Its paths are listed there.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

#ifndef TK_HTTP_SERVER_SCRIPT
#error "define TK_HTTP_SERVER_SCRIPT as the path of tests/support/http_server.py"
#endif

namespace testsupport {

class HttpServer {
public:
    // root: the folder whose files the server's plain paths serve (may be empty);
    // with a certificate and its key, the server speaks https.
    explicit HttpServer(const std::string& root = {}, const std::string& certificate = {}, const std::string& key = {})
        : scheme_(certificate.empty() ? "http" : "https") {
        QStringList args{QStringLiteral(TK_HTTP_SERVER_SCRIPT), QStringLiteral("--exit-with-stdin")};
        if (!root.empty()) args << QStringLiteral("--root") << QString::fromStdString(root);
        if (!certificate.empty())
            args << QStringLiteral("--tls") << QString::fromStdString(certificate) << QString::fromStdString(key);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("python3"), args);
        if (!process_.waitForStarted(10000)) return;
        while (port_ == 0 && process_.state() == QProcess::Running) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(10000)) break;
            QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
        }
    }
    ~HttpServer() {
        process_.closeWriteChannel(); // the server ends when its standard input closes
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // 0 when the server did not start.
    int Port() const { return port_; }
    // http://127.0.0.1:<port><path> (https for a server with a certificate); path starts with "/".
    std::string Url(const std::string& path) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::string scheme_;
    QProcess process_;
    int port_ = 0;
};

} // namespace testsupport
