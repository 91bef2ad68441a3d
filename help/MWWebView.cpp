// The web view's handlers: the start page, the download interception, the
// buttons and address field after each page, new windows, drops and documents.
#include "BundlePictures.h"
#include "MW.h"
#include "toolkit/HTTPSocket.h"

namespace {
// Addresses ending in these are fetched into the Desktop folder, not shown.
const char* const kDownloadExtensions[] = {".rbp", ".zip", ".xml", ".rbo", ".sit", ".mp4"};

bool IsDownload(const std::string& url) {
    std::string tail = tk::Right(url, 4);
    for (const char* extension : kDownloadExtensions)
        if (tk::TextEquals(tail, extension)) return true;
    return false;
}
} // namespace

void MW::Guidreader_Open(tk::HTMLViewer& me) {
    me.AcceptFileDrop("all");
    auto folder = tk::NotNil(tk::GetFolderItem("", 0), "folder of the help viewer");
    me.LoadPage(folder->Child("Index.html"));
}

bool MW::Guidreader_DragEnter(tk::HTMLViewer& me, tk::DragItem& obj, int64_t action) { return false; }

bool MW::Guidreader_CancelLoad(tk::HTMLViewer& me, const std::string& URL) {
    if (!IsDownload(URL)) return false;
    std::string name = tk::Split(URL, "/").back();
    auto desktop = tk::NotNil(tk::SpecialFolder::Desktop(), "Desktop folder");
    auto file = desktop->Child(name);
    if (!file) {
        tk::MsgBox("Download failed");
        return true;
    }
    // The client keeps itself alive until its transfer ends.
    auto socket = std::make_shared<tk::HTTPSocket>();
    socket->Get(URL, file);
    return true;
}

// Errors here are dropped: the buttons and the field may be left half updated.
void MW::Guidreader_DocumentComplete(tk::HTMLViewer& me, const std::string& URL) {
    try {
        if (me.CanGoBack()) {
            RCV(0)->SetEnabled(true);
            RCV(0)->SetBackdrop(LArrow());
        } else {
            RCV(0)->SetEnabled(false);
            RCV(0)->SetBackdrop(LArrowB());
        }
        if (me.CanGoForward()) {
            RCV(1)->SetEnabled(true);
            RCV(1)->SetBackdrop(RArrow());
        } else {
            RCV(1)->SetEnabled(false);
            RCV(1)->SetBackdrop(RArrowB());
        }
        RURLText()->SetText(URL);
    } catch (...) {
    }
}

void MW::Guidreader_DocumentBegin(tk::HTMLViewer& me, const std::string& URL) {}

void MW::Guidreader_DocumentProgressChanged(tk::HTMLViewer& me, const std::string& URL, int64_t percentageComplete) {}

// The window keeps its title "Help" whatever the page's.
void MW::Guidreader_TitleChanged(tk::HTMLViewer& me, const std::string& newTitle) {}

// A page that asks for a new window is shown in this one.
tk::Ref<tk::HTMLViewer> MW::Guidreader_NewWindow(tk::HTMLViewer& me) {
    return std::static_pointer_cast<tk::HTMLViewer>(me.shared_from_this());
}

void MW::Guidreader_Close(tk::HTMLViewer& me) {}

// Only the first of several dropped files is shown.
void MW::Event_DropObject(tk::DragItem& obj, int64_t action) { Guidreader()->LoadPage(obj.FolderItem); }

void MW::OpenURL(tk::Ref<tk::FolderItem> file) { Guidreader()->LoadPage(file); }
