/*
 * Joins the web view control to an engine built by a registered factory. Commands go down through
 * Engine(), which raises once the widget is gone; the engine's reports come back through Host,
 * which turns them into the control's events and returns the handlers' answers. A factory must be
 * registered before a control is constructed. The widget owns the engine, so the plain engine_
 * pointer is good only while Widget() is not null.
 */
#include "HTMLViewer.h"

#include "ControlSupport.h"
#include "FolderItem.h"
#include "HTMLViewerEngine.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QWidget>

Q_LOGGING_CATEGORY(lcWebView, "toolkit.webview", QtWarningMsg)

namespace tk {

namespace {
HTMLViewerEngineFactory& Factory() {
    static HTMLViewerEngineFactory f = nullptr;
    return f;
}
} // namespace

// A later registration replaces the earlier one; views already made keep the engine they have.
void RegisterHTMLViewerEngine(HTMLViewerEngineFactory factory) { Factory() = factory; }

// Turns the engine's reports into the control's events.
class HTMLViewer::Host final : public HTMLViewerHost {
public:
    explicit Host(HTMLViewer& owner) : owner_(owner) {}

    bool BeforeLoad(const std::string& url) override { return owner_.CancelLoad.Raise(owner_, url); }
    void LoadBegan(const std::string& url) override { owner_.DocumentBegin.Raise(owner_, url); }
    void LoadProgressed(const std::string& url, int64_t percent) override {
        owner_.DocumentProgressChanged.Raise(owner_, url, percent);
    }
    void LoadCompleted(const std::string& url) override {
        qCDebug(lcWebView, "document complete %s", url.c_str());
        owner_.DocumentComplete.Raise(owner_, url);
    }
    void TitleChanged(const std::string& title) override { owner_.TitleChanged.Raise(owner_, title); }
    HTMLViewerEngine* NewWindow() override {
        Ref<HTMLViewer> view = owner_.NewWindow.Raise(owner_);
        // engine_ is not cleared when the widget goes, so the widget is tested first. The plain
        // pointer returned does not keep the view alive.
        return view && view->Widget() ? view->engine_ : nullptr;
    }
    void CloseRequested() override { owner_.Close.Raise(owner_); }

    bool FilesEntered(const std::vector<std::string>& paths) override {
        // The paths are not matched against the type names: one registered name is enough to let
        // the event decide.
        if (owner_.dropTypes_.empty() || paths.empty()) return false;
        // The event answers true to refuse, the engine expects true to accept, hence the negation.
        return !owner_.DragEnter.Raise(owner_, *support::DragItemOf(paths), 0);
    }
    void FilesDropped(const std::vector<std::string>& paths) override {
        if (owner_.dropTypes_.empty() || paths.empty()) return;
        // The view has no drop event of its own: the drop goes on to its window.
        if (Window* w = owner_.ParentWindow(); w && w->AcceptsFileDrops()) {
            w->RaiseDropObject(*support::DragItemOf(paths), 0);
        }
    }

private:
    HTMLViewer& owner_;
};

// The host must exist before the factory runs, because the engine is given a reference to it.
// Host's constructor only stores the control's reference, so passing the unfinished control is
// fine.
HTMLViewer::HTMLViewer() : host_(std::make_unique<Host>(*this)) {
    if (!Factory()) throw UnsupportedOperationException("the web view plug-in is not bound");
    engine_ = Factory()(*host_);
    SetWidget(engine_->Widget());
}

// The engine goes first, while the host it reports to still exists.
HTMLViewer::~HTMLViewer() { delete Widget(); }

const PropertyTable& HTMLViewer::Properties() const {
    using T = ValueType;
    static const PropertyTable t(&RectControl::Properties(),
                                 {
                                     prop::Stored("Renderer", T::IntegerCode),
                                 });
    return t;
}

HTMLViewerEngine* HTMLViewer::Engine() const {
    if (!Widget()) throw NilObjectException("the web view's engine is gone");
    return engine_;
}

void HTMLViewer::LoadPage(Ref<FolderItem> file) {
    if (!file) return;
    // Encoding keeps a file name from being read as address syntax: "a#1.html" becomes
    // "a%231.html", not a page "a" with a fragment.
    Engine()->Load(QUrl::fromLocalFile(QString::fromStdString(file->NativePath())).toString(QUrl::FullyEncoded).toStdString());
}

void HTMLViewer::LoadURL(const std::string& url) { Engine()->Load(url); }
void HTMLViewer::GoBack() { Engine()->GoBack(); }
void HTMLViewer::GoForward() { Engine()->GoForward(); }
bool HTMLViewer::CanGoBack() const { return Engine()->CanGoBack(); }
bool HTMLViewer::CanGoForward() const { return Engine()->CanGoForward(); }

// The editing handlers return true even when the command changed nothing on the page.
bool HTMLViewer::Cut() { Engine()->Edit(HTMLViewerEngine::EditCommand::Cut); return true; }
bool HTMLViewer::Copy() { Engine()->Edit(HTMLViewerEngine::EditCommand::Copy); return true; }
bool HTMLViewer::Paste() { Engine()->Edit(HTMLViewerEngine::EditCommand::Paste); return true; }
bool HTMLViewer::Clear() { Engine()->Edit(HTMLViewerEngine::EditCommand::Clear); return true; }
bool HTMLViewer::SelectAll() { Engine()->Edit(HTMLViewerEngine::EditCommand::SelectAll); return true; }

void HTMLViewer::AcceptFileDrop(const std::string& typeName) {
    dropTypes_.push_back(typeName);
    // The engine learns only that drops are accepted; the names stay in the control.
    Engine()->SetAcceptsFileDrops(true);
}

} // namespace tk
