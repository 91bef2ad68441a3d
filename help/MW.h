// The help window: a web view filling it, the address field and four image
// buttons on the web view's top strip.
#pragma once

#include "Startup.h"
#include "toolkit/Canvas.h"
#include "toolkit/HTMLViewer.h"
#include "toolkit/TextField.h"

class MW : public tk::Window {
public:
    std::string ClassName() const override { return "MW.MW"; }

    // Members of the control array "RCV": 0 back, 1 forward, 2 home, 3 web search.
    class RCV : public tk::Canvas {
    public:
        std::string ClassName() const override { return "MW.RCV"; }
        void Constructor();              // a member like RCV(0) on its own; the program never calls it
        void Constructor(int64_t index); // sets the index before the member is added
    };

    // Construction hooks.
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();

    // Control accessors: looked up through the window at every call.
    tk::Ref<class RCV> RCV(int64_t index);
    tk::Ref<tk::TextField> RURLText();
    tk::Ref<tk::HTMLViewer> Guidreader();

    // Web view, page loading and downloads.
    void Guidreader_Open(tk::HTMLViewer& me);
    bool Guidreader_DragEnter(tk::HTMLViewer& me, tk::DragItem& obj, int64_t action);
    bool Guidreader_CancelLoad(tk::HTMLViewer& me, const std::string& URL);
    void Guidreader_DocumentComplete(tk::HTMLViewer& me, const std::string& URL);
    void Guidreader_DocumentBegin(tk::HTMLViewer& me, const std::string& URL);
    void Guidreader_DocumentProgressChanged(tk::HTMLViewer& me, const std::string& URL, int64_t percentageComplete);
    void Guidreader_TitleChanged(tk::HTMLViewer& me, const std::string& newTitle);
    tk::Ref<tk::HTMLViewer> Guidreader_NewWindow(tk::HTMLViewer& me);
    void Guidreader_Close(tk::HTMLViewer& me);

    // Navigation buttons and address field.
    bool RCV_MouseDown(tk::Canvas& me, int64_t X, int64_t Y);
    void RCV_Open(tk::Canvas& me);
    void RCV_MouseEnter(tk::Canvas& me);
    void RCV_MouseExit(tk::Canvas& me);
    void RURLText_Open(tk::TextField& me);

    // Menu items of the window's menu bar, by name.
    tk::Ref<tk::MenuItem> EditMenu();
    tk::Ref<tk::MenuItem> EditSelectAll();
    tk::Ref<tk::MenuItem> EditSeparator2();
    tk::Ref<tk::MenuItem> EditClear();
    tk::Ref<tk::MenuItem> EditPaste();
    tk::Ref<tk::MenuItem> EditCopy();
    tk::Ref<tk::MenuItem> EditCut();
    tk::Ref<tk::MenuItem> EditSeparator1();
    tk::Ref<tk::MenuItem> EditUndo();
    tk::Ref<tk::MenuItem> FileMenu();
    tk::Ref<tk::QuitMenuItem> FileQuit();

    // The window's own life.
    void Event_Close() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_DropObject(tk::DragItem& obj, int64_t action) override;
    void Event_Open() override;
    void OpenURL(tk::Ref<tk::FolderItem> file);
};

tk::Ref<class MW> MW();

// The web-search start page: $GUIDREAD_SEARCH_PAGE, else SearchPage in
// Guidread's settings file, else a public search engine's start page.
std::string SearchPage();
