// The web-view plug-in: the toolkit's web view on QtWebEngine, in a library of
// its own so that only a program that binds it loads the web engine.
#include "toolkit/ControlSupport.h"
#include "toolkit/HTMLViewerEngine.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <unistd.h>

namespace {

std::string Address(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

using tk::support::LocalFiles;

// Set on a view's page while it loads a document.
constexpr const char* kLoadingProperty = "toolkitLoading";

// Stands in for a window a page asks for: hands the first address it is
// asked to show to the view chosen for it, then goes away.
class NewWindowPage : public QWebEnginePage {
public:
    NewWindowPage(QWebEngineProfile* profile, tk::HTMLViewerEngine* target, QObject* parent)
        : QWebEnginePage(profile, parent), target_(target) {
        connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { Forward(url); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame) Forward(url);
        return false;
    }

private:
    void Forward(const QUrl& url) {
        if (done_ || url.isEmpty() || url == QUrl(QStringLiteral("about:blank"))) return;
        done_ = true;
        // A page that asks for a window while it is still loading (a script in
        // its body) gets the address once its own load has ended: a load started
        // before the opener's own has committed is dropped by the engine.
        auto* opener = qobject_cast<QWebEnginePage*>(parent());
        if (opener && opener->property(kLoadingProperty).toBool()) {
            QPointer<QObject> target = dynamic_cast<QObject*>(target_);
            auto* engine = target_;
            const std::string address = Address(url);
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(opener, &QWebEnginePage::loadFinished, opener, [once, target, engine, address] {
                QObject::disconnect(*once);
                if (target) engine->Load(address);
            });
        } else {
            target_->Load(Address(url));
        }
        deleteLater();
    }
    tk::HTMLViewerEngine* target_;
    bool done_ = false;
};

class Page : public QWebEnginePage {
public:
    Page(tk::HTMLViewerHost& host, QObject* parent) : QWebEnginePage(parent), host_(host) {
        connect(this, &QWebEnginePage::loadStarted, this, [this] { setProperty(kLoadingProperty, true); });
        connect(this, &QWebEnginePage::loadFinished, this, [this] { setProperty(kLoadingProperty, false); });
    }

protected:
    // Every load of the main frame asks first: links, loads the program starts,
    // redirects, history moves and reloads. Frames inside a page do not.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame) return true;
        return !host_.BeforeLoad(Address(url));
    }
    // target=_blank links and window.open: the page goes where the host says.
    QWebEnginePage* createWindow(WebWindowType) override {
        tk::HTMLViewerEngine* target = host_.NewWindow();
        if (!target) return nullptr;
        return new NewWindowPage(profile(), target, this);
    }

private:
    tk::HTMLViewerHost& host_;
};

class View : public QWebEngineView {
public:
    View(tk::HTMLViewerHost& host, QWidget* parent) : QWebEngineView(parent), host_(host) {}
    bool acceptsFiles = false;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        std::vector<std::string> files = LocalFiles(e->mimeData());
        if (files.empty()) return QWebEngineView::dragEnterEvent(e);
        if (acceptsFiles && host_.FilesEntered(files)) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (LocalFiles(e->mimeData()).empty()) return QWebEngineView::dragMoveEvent(e);
        if (acceptsFiles) e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent* e) override {
        std::vector<std::string> files = LocalFiles(e->mimeData());
        if (files.empty()) return QWebEngineView::dropEvent(e);
        if (!acceptsFiles) return e->ignore();
        e->acceptProposedAction();
        host_.FilesDropped(files);
    }

private:
    tk::HTMLViewerHost& host_;
};

// The control's widget: the view fills it, and the controls that lie on the
// web view are its other children, always above the view.
class Engine final : public QWidget, public tk::HTMLViewerEngine {
public:
    explicit Engine(tk::HTMLViewerHost& host) : host_(host) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new View(host, this);
        page_ = new Page(host, view_);
        view_->setPage(page_);
        layout->addWidget(view_);
        // The engine's own downloads go nowhere: the page's context menu does
        // not offer them. Addresses the program fetches are its own affair.
        for (auto action : {QWebEnginePage::SavePage, QWebEnginePage::DownloadLinkToDisk,
                            QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk})
            page_->action(action)->setVisible(false);

        connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus: host_.LoadBegan(Address(info.url())); break;
            // A failed load shows the engine's own error page: a document all the same.
            case QWebEngineLoadingInfo::LoadSucceededStatus:
            case QWebEngineLoadingInfo::LoadFailedStatus: host_.LoadCompleted(Address(page_->url())); break;
            case QWebEngineLoadingInfo::LoadStoppedStatus: break; // cancelled: nothing was shown
            }
        });
        connect(page_, &QWebEnginePage::loadProgress, this,
                [this](int percent) { host_.LoadProgressed(Address(page_->requestedUrl()), percent); });
        connect(page_, &QWebEnginePage::titleChanged, this,
                [this](const QString& title) { host_.TitleChanged(title.toStdString()); });
        connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] { host_.CloseRequested(); });
    }

    QWidget* Widget() override { return this; }
    void Load(const std::string& url) override { page_->load(QUrl(QString::fromStdString(url))); }
    void GoBack() override { page_->history()->back(); }
    void GoForward() override { page_->history()->forward(); }
    bool CanGoBack() const override { return page_->history()->canGoBack(); }
    bool CanGoForward() const override { return page_->history()->canGoForward(); }

    void Edit(EditCommand command) override {
        switch (command) {
        case EditCommand::Cut: page_->triggerAction(QWebEnginePage::Cut); break;
        case EditCommand::Copy: page_->triggerAction(QWebEnginePage::Copy); break;
        case EditCommand::Paste: page_->triggerAction(QWebEnginePage::Paste); break;
        // The engine has no action of its own for deleting the selection; the
        // page's editing command does it.
        case EditCommand::Clear: page_->runJavaScript(QStringLiteral("document.execCommand('delete')")); break;
        case EditCommand::SelectAll: page_->triggerAction(QWebEnginePage::SelectAll); break;
        }
    }

    void SetAcceptsFileDrops(bool accepts) override {
        view_->acceptsFiles = accepts;
        view_->setAcceptDrops(true);
    }

private:
    tk::HTMLViewerHost& host_;
    View* view_;
    Page* page_;
};

tk::HTMLViewerEngine* MakeEngine(tk::HTMLViewerHost& host) { return new Engine(host); }

} // namespace

// Run once when the program binds the plug-in, before the application object
// of Qt exists.
extern "C" __attribute__((visibility("default"))) bool tkWebViewPlugin() {
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox cannot start as root; anyone else keeps it.
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    }
    tk::RegisterHTMLViewerEngine(&MakeEngine);
    return true;
}
