// The toolkit's HTTP client against a real HTTP server on the loopback address
// (tests/support/http_server.py), downloading into a private Desktop folder.
#include "support/HttpServer.h"
#include "toolkit/Application.h"
#include "toolkit/HTTPSocket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using tk::HTTPSocket;

namespace {

constexpr int64_t kWait = 60000; // an upper bound on a transfer, not a period waited for

// A missing file reads as an empty string. Run therefore also lists the folder, which tells the
// empty file of the empty-body case from no file at all.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// n bytes of what the server's /bytes, /slow, /cut and /stall paths send.
std::string Pattern(size_t n) {
    // Byte i has the value i modulo 256, so byte 255 is 255 and byte 256 is 0 again. All byte
    // values occur in a long body, and the right content for any length can be computed without
    // storing it.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(i % 256);
    return s;
}

// Compares without printing megabytes of bytes when they differ.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    // The range is limited to the shorter string so that mismatch does not read past its end. If
    // one string is the beginning of the other, the position is the shorter length: 3 matching
    // bytes out of 5 are reported as a difference at byte 3.
    size_t at = std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()), want.begin()).first - got.begin();
    return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                         << "; first difference at byte " << at;
}

// Bytes in the files this process holds open below dir, the unnamed temporary
// file of a download included.
uintmax_t OpenBytesBelow(const fs::path& dir) {
    uintmax_t total = 0;
    std::error_code ec;
    // Each entry here is a link to something the process holds open. For a file without a name
    // Linux still gives a target inside its folder, so it is found even though a listing of that
    // folder would not show it.
    for (auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        fs::path target = fs::read_symlink(e.path(), ec);
        // The added slash keeps a sibling out: with "/x/Desktop" as the folder, "/x/Desktop2/a"
        // does not match. Descriptors whose link cannot be read are skipped.
        if (ec || target.string().rfind(dir.string() + "/", 0) != 0) continue;
        // The size is asked through the /proc entry and not through its target, since an unnamed
        // file cannot be reached by a path.
        uintmax_t size = fs::file_size(e.path(), ec);
        if (!ec) total += size;
    }
    return total;
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to make comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

// One HOME (and with it one Desktop) for the program, a folder the server
// serves, and the server.
struct World {
    // The servers read from www, and home holds the Desktop. The two https servers stay null when
    // the certificates could not be made, and the https test checks for that before it uses them.
    fs::path root, home, www;
    std::unique_ptr<testsupport::HttpServer> server;
    // https with a certificate this process trusts, and with one it does not.
    std::unique_ptr<testsupport::HttpServer> trusted, untrusted;
};

// A self-signed certificate for 127.0.0.1 and its key, made by openssl.
bool MakeCertificate(const fs::path& dir, const std::string& name) {
    // The key is left without a passphrase and the subject is given, so openssl asks no questions.
    // The address is also entered as an alternative name, because the client connects to an IP
    // address and the certificate has to match it.
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                      " -addext subjectAltName=IP:127.0.0.1 -keyout '" + (dir / (name + ".key")).string() +
                      "' -out '" + (dir / (name + ".pem")).string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Built on first use and kept until the process ends; it is deliberately held by a plain pointer,
// so no static destructor takes the servers away from code that still runs at exit.
World& W() {
    static World* w = [] {
        auto* w = new World;
        char pattern[] = "/tmp/tk-http-test.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        w->root = pattern;
        w->home = w->root / "home";
        w->www = w->root / "www";
        fs::create_directories(w->home);
        fs::create_directories(w->www);
        setenv("HOME", w->home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (w->root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (w->root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (w->root / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (w->root / "runtime").c_str(), 1);
        // A proxy from the caller's environment could stand between the client and the loopback
        // servers, so these are removed before the application object exists.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        fs::create_directories(w->root / "tls");
        bool certificates = MakeCertificate(w->root / "tls", "trusted") && MakeCertificate(w->root / "tls", "untrusted");
        tk::EnsureApplicationObject();
        if (certificates) { // one more authority for this process, as a system's own would be
            // The default is copied, extended and set again, and it applies to connections made
            // afterwards, so this must happen before the first transfer. The second certificate is
            // left out of it, which is what makes its server an untrusted one.
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(QString::fromStdString((w->root / "tls" / "trusted.pem").string()));
            QSslConfiguration::setDefaultConfiguration(tls);
        }
        // The space after \x04 ends the escape; a letter from a to f there would be read as
        // another hexadecimal digit.
        WriteFile(w->www / "guide.zip", "PK\x03\x04 a help archive\n");
        WriteFile(w->www / "docs" / "notes.xml", "<notes>moved here</notes>\n");
        w->server = std::make_unique<testsupport::HttpServer>(w->www.string());
        if (certificates) {
            auto tls = [&](const char* name) {
                return std::make_unique<testsupport::HttpServer>(w->www.string(), (w->root / "tls" / (std::string(name) + ".pem")).string(),
                                                                 (w->root / "tls" / (std::string(name) + ".key")).string());
            };
            w->trusted = tls("trusted");
            w->untrusted = tls("untrusted");
        }
        return w;
    }();
    return *w;
}

// One download and its expected outcome. before and want together state the rule under test: both
// set to the same text means that the old file survives, and both empty means that nothing may
// appear.
struct Case {
    const char* what;
    std::string path;             // on the server, or a whole address when it holds "://" or ":"
    std::string name;             // the Desktop file
    std::optional<std::string> before; // a file of that name already there
    std::optional<std::string> want;   // the file's content afterwards; none: no file
    int64_t timeoutMs = 60000;
};

class HttpClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(W().server->Port(), 0) << "the test's HTTP server did not start";
        desktop = tk::SpecialFolder::Desktop();
        ASSERT_TRUE(desktop);
        // This must hold before the next step, which deletes everything in the folder: it proves
        // that the Desktop is the one in the temporary HOME and not the user's own.
        ASSERT_EQ(fs::path(desktop->NativePath()), W().home / "Desktop");
        for (auto& e : fs::directory_iterator(desktop->NativePath())) fs::remove_all(e.path());
    }
    // The timeout belongs to the class, not to one client, so a short value set by a case would
    // otherwise carry over into the next test.
    void TearDown() override { HTTPSocket::SetInactivityTimeout(60000); }

    // Each case from an empty Desktop, one after another.
    void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            for (auto& e : fs::directory_iterator(desktop->NativePath())) fs::remove_all(e.path());
            if (c.before) WriteFile(OnDesktop(c.name), *c.before);
            HTTPSocket::SetInactivityTimeout(c.timeoutMs);
            // A colon marks a whole address: "/guide.zip" is sent to the test server, while
            // "data:..." is used as it stands. In "/redirect-to/file%3A..." the colon is escaped,
            // so it still counts as a path.
            Fetch(c.path.find(':') != std::string::npos ? c.path : Url(c.path), c.name);
            ASSERT_TRUE(HTTPSocket::WaitForAll(kWait));
            if (c.want) {
                EXPECT_TRUE(SameBytes(ReadFile(OnDesktop(c.name)), *c.want));
                // The target must be the sole entry, which also rules out a leftover under another
                // name.
                EXPECT_EQ(Entries(desktop->NativePath()), std::vector<std::string>{c.name}) << "no temporary file left";
            } else {
                EXPECT_TRUE(Entries(desktop->NativePath()).empty()) << "neither the file nor a temporary one";
            }
        }
    }

    fs::path OnDesktop(const std::string& name) const { return fs::path(desktop->NativePath()) / name; }
    std::string Url(const std::string& path) const { return W().server->Url(path); }

    // Starts a download into the Desktop file `name` with a client nobody keeps.
    void Fetch(const std::string& url, const std::string& name) {
        // The local pointer is gone when this returns, before any event has been handled, so each
        // download made this way depends on the running transfer to keep its client alive.
        auto client = std::make_shared<HTTPSocket>();
        client->Get(url, desktop->Child(name));
    }

    tk::Ref<tk::FolderItem> desktop;
};

// ---------------------------------------------------------------- outcomes

TEST_F(HttpClient, OutcomesLeaveTheCommittedFileOrNothing) {
    const std::string guide = ReadFile(W().www / "guide.zip");
    const std::string old = "an older file, kept\n";
    // The last number of a row is the timeout in milliseconds. It counts silence and not total
    // time: 300 is enough to give up a stalled server, while the slow body of 4194304 bytes has to
    // arrive whole with 2000. Each failure that can leave something behind is tried with an older
    // file in place or with an empty Desktop.
    const std::vector<Case> cases = {
        {"a file is fetched", "/guide.zip", "guide.zip", {}, guide},
        {"an existing file is replaced by a complete download", "/guide.zip", "guide.zip", old, guide},
        {"a body of several pieces arrives whole", "/bytes/5000000/big.zip", "big.zip", {}, Pattern(5000000)},
        {"an empty body makes an empty file", "/bytes/0/empty.zip", "empty.zip", {}, std::string()},
        {"a redirect is followed to its file", "/redirect/docs/notes.xml", "notes.xml", {}, ReadFile(W().www / "docs" / "notes.xml")},
        {"404 writes nothing", "/status/404/missing.zip", "missing.zip", {}, {}},
        {"404 leaves an existing file", "/status/404/missing.zip", "missing.zip", old, old},
        {"500 leaves an existing file", "/status/500/broken.zip", "broken.zip", old, old},
        {"a connection cut half-way writes nothing", "/cut/400000/cut.zip", "cut.zip", {}, {}},
        {"a connection cut half-way leaves an existing file", "/cut/400000/cut.zip", "cut.zip", old, old},
        {"a server that stops sending is given up", "/stall/400000/stall.zip", "stall.zip", {}, {}, 300},
        {"a server that stops sending leaves an existing file", "/stall/400000/stall.zip", "stall.zip", old, old, 300},
        {"a server that never answers is given up", "/silent/silent.zip", "silent.zip", old, old, 300},
        {"a body that keeps coming outlasts the timeout", "/slow/4194304/slow.zip", "slow.zip", {}, Pattern(4194304), 2000},
        {"a redirect to a local file is not followed", "/redirect-to/file%3A%2F%2F%2Fetc%2Fpasswd/x.zip", "x.zip", {}, {}},
        {"a refused connection leaves an existing file", "http://127.0.0.1:1/refused.zip", "refused.zip", old, old},
        {"data: is not fetched", "data:application/zip;base64,UEsDBA==#a.zip", "a.zip", {}, {}},
        {"file: is not fetched", "file:///etc/hostname?.zip", "hostname.zip", old, old},
        {"ftp: is not fetched", "ftp://127.0.0.1/a.zip", "a.zip", {}, {}},
        {"javascript: is not fetched", "javascript:alert(1)//a.zip", "a.zip", {}, {}},
    };
    Run(cases);
}

TEST_F(HttpClient, HttpsIsFetchedOnlyFromATrustedServerAndNeverRedirectedToHttp) {
    // The pointers are tested before their ports, so missing certificates fail the test with this
    // message and not by a null access.
    ASSERT_TRUE(W().trusted && W().trusted->Port() && W().untrusted && W().untrusted->Port())
        << "the https servers did not start (openssl makes their certificates)";
    // Encoding the target turns its colon and slashes into escapes, so that it stays one segment
    // of the path. The address ends in /r.zip, and it is used whole by Run because it begins with
    // the server's own scheme.
    auto via = [](const testsupport::HttpServer& from, const std::string& to) {
        return from.Url("/redirect-to/" + QUrl::toPercentEncoding(QString::fromStdString(to)).toStdString() + "/r.zip");
    };
    const std::string guide = ReadFile(W().www / "guide.zip");
    const std::string old = "an older file, kept\n";
    const std::vector<Case> cases = {
        {"https is fetched", W().trusted->Url("/guide.zip"), "guide.zip", {}, guide},
        {"a certificate nobody vouches for writes nothing", W().untrusted->Url("/guide.zip"), "guide.zip", old, old},
        {"https to http is not followed", via(*W().trusted, Url("/guide.zip")), "r.zip", {}, {}},
        {"http to https is followed", via(*W().server, W().trusted->Url("/guide.zip")), "r.zip", {}, guide},
    };
    Run(cases);
}

// ---------------------------------------------------------------- lifetime

TEST_F(HttpClient, AClientDroppedByItsCallerStillCompletesAndThenGoes) {
    // A weak pointer observes the client without keeping it alive. After the inner block the
    // transfer is the only thing that can still hold it.
    std::weak_ptr<HTTPSocket> watched;
    {
        auto client = std::make_shared<HTTPSocket>();
        watched = client;
        client->Get(Url("/slow/1048576/dropped.zip"), desktop->Child("dropped.zip"));
    }
    EXPECT_FALSE(watched.expired()) << "the running transfer keeps its client";
    EXPECT_EQ(HTTPSocket::RunningCount(), 1);
    ASSERT_TRUE(HTTPSocket::WaitForAll(kWait));
    EXPECT_TRUE(SameBytes(ReadFile(OnDesktop("dropped.zip")), Pattern(1048576)));
    EXPECT_TRUE(watched.expired()) << "the client goes once its transfer has ended";
}

TEST_F(HttpClient, SeveralDownloadsAtOnceAllComplete) {
    const int n = 8;
    for (int i = 0; i < n; ++i) {
        std::string size = std::to_string(300000 + i * 1000);
        // Odd numbers use the slow path and even ones the quick path, so the transfers overlap and
        // end at different times. The sizes run from 300000 to 307000, so a body that lands in the
        // wrong file is noticed by its length.
        Fetch(Url((i % 2 ? "/slow/" : "/bytes/") + size + "/part" + std::to_string(i) + ".zip"),
              "part" + std::to_string(i) + ".zip");
    }
    // No event loop has run since the downloads were started, so all eight must still be counted.
    EXPECT_EQ(HTTPSocket::RunningCount(), n);
    ASSERT_TRUE(HTTPSocket::WaitForAll(kWait));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameBytes(ReadFile(OnDesktop("part" + std::to_string(i) + ".zip")), Pattern(300000 + i * 1000)));
    }
    EXPECT_EQ(Entries(desktop->NativePath()).size(), size_t(n));
}

TEST_F(HttpClient, OneTransferAtATimePerClientAndAFileIsNeeded) {
    auto client = std::make_shared<HTTPSocket>();
    // The missing file is refused before a transfer begins, which is why the same client can start
    // one on the next line.
    EXPECT_THROW(client->Get(Url("/guide.zip"), nullptr), tk::NilObjectException);
    client->Get(Url("/slow/262144/first.zip"), desktop->Child("first.zip"));
    // The refused call must not touch the transfer under way: first.zip is checked for its full
    // content below.
    EXPECT_THROW(client->Get(Url("/guide.zip"), desktop->Child("second.zip")), tk::UnsupportedOperationException);
    ASSERT_TRUE(HTTPSocket::WaitForAll(kWait));
    client->Get(Url("/guide.zip"), desktop->Child("second.zip")); // the client is free again
    ASSERT_TRUE(HTTPSocket::WaitForAll(kWait));
    EXPECT_TRUE(SameBytes(ReadFile(OnDesktop("first.zip")), Pattern(262144)));
    EXPECT_TRUE(SameBytes(ReadFile(OnDesktop("second.zip")), ReadFile(W().www / "guide.zip")));
}

// Quitting ends the event loop once; this runs as a test of its own (see http_client.cmake).
TEST_F(HttpClient, QuittingDuringATransferLeavesNoPartialFile) {
    WriteFile(OnDesktop("quit.zip"), "kept\n");
    Fetch(Url("/slow/8388608/quit.zip"), "quit.zip");
    // Quit once part of the body has reached the temporary file beside the target.
    bool sawPartial = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        sawPartial = OpenBytesBelow(desktop->NativePath()) > 0;
        // A transfer that ends before any partial data was seen also quits the loop. The test then
        // fails on sawPartial instead of waiting for ever.
        if (sawPartial || HTTPSocket::RunningCount() == 0) tk::Runtime::Quit(0);
    });
    watch.start(10);
    tk::Runtime::RunEventLoop();
    EXPECT_TRUE(sawPartial) << "the transfer was under way when the program quit";
    // The count is zero without a further wait, so the transfer has to be given up by the time the
    // event loop returns.
    EXPECT_EQ(HTTPSocket::RunningCount(), 0);
    EXPECT_EQ(OpenBytesBelow(desktop->NativePath()), 0u) << "the temporary file is gone";
    EXPECT_EQ(Entries(desktop->NativePath()), std::vector<std::string>{"quit.zip"});
    // The older file still has its content, because the new data went to a temporary file that had
    // not yet taken its place.
    EXPECT_EQ(ReadFile(OnDesktop("quit.zip")), "kept\n");
}

} // namespace
