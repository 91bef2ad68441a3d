// The four buttons and the address field.
#include "BundlePictures.h"
#include "MW.h"
#include "native/ObjC.h"
#include "toolkit/Settings.h"

#include <cstdlib>

using namespace native;

// Ties each button's index, 0 to 3, to what a click loads and to its pictures with and without the
// pointer over it: back, forward, the local Index.html, the search page. The handlers find the
// index through IndexOf, so a new button needs a case in all three switches. SearchPage prefers a
// non-empty GUIDREAD_SEARCH_PAGE to the setting.
std::string SearchPage() {
    if (const char* env = std::getenv("GUIDREAD_SEARCH_PAGE"); env && *env) return env;
    return tk::Settings::Text("SearchPage", "https://www.google.com/");
}

namespace {
int64_t IndexOf(tk::Canvas& me) {
    // The handlers get a plain Canvas, while Index belongs to the RCV class, hence the cast;
    // shared_from_this throws unless a shared_ptr already owns the canvas.
    return tk::Cast<class MW::RCV>(std::static_pointer_cast<tk::Control>(me.shared_from_this()))->Index();
}
} // namespace

bool MW::RCV_MouseDown(tk::Canvas& me, int64_t X, int64_t Y) {
    switch (IndexOf(me)) {
    case 0: Guidreader()->GoBack(); break;
    case 1: Guidreader()->GoForward(); break;
    case 2: {
        auto folder = tk::NotNil(tk::GetFolderItem("", 0), "folder of the help viewer");
        Guidreader()->LoadPage(folder->Child("Index.html"));
        break;
    }
    case 3: Guidreader()->LoadURL(SearchPage()); break;
    default: break;
    }
    return false;
}

void MW::RCV_Open(tk::Canvas& me) { (void)IndexOf(me); }

void MW::RCV_MouseEnter(tk::Canvas& me) {
    switch (IndexOf(me)) {
    case 0: me.SetBackdrop(LArrow()); break;
    case 1: me.SetBackdrop(RArrow()); break;
    case 2: me.SetBackdrop(Home()); break;
    case 3: me.SetBackdrop(Google()); break;
    default: break;
    }
}

void MW::RCV_MouseExit(tk::Canvas& me) {
    switch (IndexOf(me)) {
    case 0: me.SetBackdrop(LArrowB()); break;
    case 1: me.SetBackdrop(RArrowB()); break;
    case 2: me.SetBackdrop(HomeB()); break;
    case 3: me.SetBackdrop(GoogleB()); break;
    default: break;
    }
}

// A rounded field, as AppKit's rounded bezel draws it.
void MW::RURLText_Open(tk::TextField& me) {
    SEL setBezelStyle = sel_registerName("setBezelStyle:");
    id field = reinterpret_cast<id>(me.Handle());
    // This works only while MethodTable has a setBezelStyle: row for NSTextField.
    objc_msgSend<void>(field, setBezelStyle, int64_t(1));
}
