// Where the web view control meets its engine, the web-view plug-in (a library
// of its own, bound by entry-point name). Neither side sees the other's
// internals: the control is the engine's host, the engine the control's view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace tk {

class HTMLViewerEngine;

// What the engine reports to its control. Addresses are given fully encoded.
class HTMLViewerHost {
public:
    virtual bool BeforeLoad(const std::string& url) = 0; // true cancels the load
    virtual void LoadBegan(const std::string& url) = 0;
    virtual void LoadProgressed(const std::string& url, int64_t percent) = 0;
    virtual void LoadCompleted(const std::string& url) = 0;
    virtual void TitleChanged(const std::string& title) = 0;
    // The engine that shows a page asking for a new window; nil refuses it.
    virtual HTMLViewerEngine* NewWindow() = 0;
    virtual void CloseRequested() = 0;
    // Files dragged over the view: false refuses the drag. Dropped files follow.
    virtual bool FilesEntered(const std::vector<std::string>& paths) = 0;
    virtual void FilesDropped(const std::vector<std::string>& paths) = 0;

protected:
    ~HTMLViewerHost() = default;
};

class HTMLViewerEngine {
public:
    virtual ~HTMLViewerEngine() = default;
    // The engine's widget; the control's widget tree owns it, and deleting it
    // deletes the engine.
    virtual QWidget* Widget() = 0;
    virtual void Load(const std::string& url) = 0; // an address; files as file: addresses
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    enum class EditCommand { Cut, Copy, Paste, Clear, SelectAll };
    virtual void Edit(EditCommand command) = 0;
    virtual void SetAcceptsFileDrops(bool accepts) = 0;
};

using HTMLViewerEngineFactory = HTMLViewerEngine* (*)(HTMLViewerHost& host);

// Called by the web-view plug-in's entry point when the program binds it.
void RegisterHTMLViewerEngine(HTMLViewerEngineFactory factory);

} // namespace tk
