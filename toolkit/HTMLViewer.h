// The web view: shows pages and local files, goes back and forward, and tells
// the program before each load. Its engine is the web-view plug-in, which the
// program binds at start-up; without it no web view can be made.
#pragma once

#include "DragItem.h"
#include "Window.h"

namespace tk {

class FolderItem;
class HTMLViewerEngine;

class HTMLViewer : public RectControl {
public:
    // Raises UnsupportedOperationException when the web-view plug-in is not bound.
    HTMLViewer();
    ~HTMLViewer() override;
    std::string ClassName() const override { return "HTMLViewer"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }

    Event<void(HTMLViewer&)> Open;
    Event<bool(HTMLViewer&, DragItem&, int64_t action)> DragEnter; // true refuses the drag
    Event<bool(HTMLViewer&, const std::string& url)> CancelLoad;   // true cancels the load
    Event<void(HTMLViewer&, const std::string& url)> DocumentBegin;
    Event<void(HTMLViewer&, const std::string& url, int64_t progress)> DocumentProgressChanged;
    Event<void(HTMLViewer&, const std::string& url)> DocumentComplete;
    Event<void(HTMLViewer&, const std::string& title)> TitleChanged;
    Event<Ref<HTMLViewer>(HTMLViewer&)> NewWindow; // the view to show the new page in
    Event<void(HTMLViewer&)> Close;

    // Loads a local file as a page (nil loads nothing).
    void LoadPage(Ref<FolderItem> file);
    void LoadURL(const std::string& url);
    void GoBack();
    void GoForward();
    bool CanGoBack() const;
    bool CanGoForward() const;

    // The view's own editing handlers, for the program to bind to menu items.
    // Each acts on the page and reports the command handled.
    bool Cut();
    bool Copy();
    bool Paste();
    bool Clear();
    bool SelectAll();

    // Accepts file drops of this file-type name: any local file. A drop the
    // view accepts goes on to its window's drop event.
    void AcceptFileDrop(const std::string& typeName);
    const std::vector<std::string>& AcceptedDropTypes() const { return dropTypes_; }

private:
    class Host;
    std::unique_ptr<Host> host_;
    HTMLViewerEngine* engine_ = nullptr; // owned by the widget
    std::vector<std::string> dropTypes_;
    HTMLViewerEngine* Engine() const; // raises when the widget is gone
};

} // namespace tk
