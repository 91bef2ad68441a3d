// The help window: its accessor, the control array, the accessors of its
// controls and menu items, and its own life.
#include "MW.h"

#include "BundlePictures.h"
#include "MainMenuBar.h"
#include "toolkit/Record.h"

const tk::Record& RCVRecord(int64_t index); // MWLayout.cpp

// Asks the toolkit for the window under the name that ClassName returns. When there is none, or
// the one found has been closed, a fresh window is constructed, so two calls can return different
// windows if one was closed in between.
tk::Ref<class MW> MW() {
    if (auto w = tk::Window::ImplicitInstance("MW.MW"); w && !w->IsClosed()) return tk::Cast<class MW>(w);
    auto w = std::make_shared<class MW>();
    w->Construct();
    return w;
}

// ---------------------------------------------------------------- control array

void MW::RCV::Constructor(int64_t index) { SetIndex(index); }

// Gives this canvas the picture, record and handlers of button 0, then adds it to its window. The
// canvas must be owned by a shared pointer, because shared_from_this is used, and its parent
// window must be an MW.
void MW::RCV::Constructor() {
    SetBackdrop(LArrowB());
    tk::ApplyRecord(*this, RCVRecord(0).Bytes());
    // The cast gives null for a window of another class; the NotNil on the next line checks for
    // that before w is used further.
    auto* w = dynamic_cast<class MW*>(tk::NotNil(ParentWindow(), "window"));
    tk::AddHandler(MouseDown, tk::NotNil(w, "window"), &MW::RCV_MouseDown);
    tk::AddHandler(Open, w, &MW::RCV_Open);
    tk::AddHandler(MouseEnter, w, &MW::RCV_MouseEnter);
    tk::AddHandler(MouseExit, w, &MW::RCV_MouseExit);
    SetIndex(0);
    w->AddControl("RCV", std::static_pointer_cast<tk::Control>(shared_from_this()));
}

// ---------------------------------------------------------------- accessors

tk::Ref<class MW::RCV> MW::RCV(int64_t index) { return Lookup<class RCV>("RCV", index); }
// The name must match the one given to AddControl in _CreateControls0.
tk::Ref<tk::TextField> MW::RURLText() { return Lookup<tk::TextField>("RURLText"); }
tk::Ref<tk::HTMLViewer> MW::Guidreader() { return Lookup<tk::HTMLViewer>("Guidreader"); }

namespace {
// Searches by the item's Name, not its caption.
template <class Kind> tk::Ref<Kind> MenuItemNamed(tk::Window& w, const char* name) {
    auto bar = tk::NotNil(w.MenuBar(), "menu bar");
    return tk::Cast<Kind>(bar->Find(name));
}
} // namespace

// The accessor's own name becomes the lookup string, so it must be spelled exactly like the Name
// given in the menu builders.
#define MENU_ITEM_ACCESSOR(Kind, Name)                                                                   \
    tk::Ref<Kind> MW::Name() { return MenuItemNamed<Kind>(*this, #Name); }
MENU_ITEM_ACCESSOR(tk::MenuItem, EditMenu)
MENU_ITEM_ACCESSOR(tk::MenuItem, EditSelectAll)
MENU_ITEM_ACCESSOR(tk::MenuItem, EditSeparator2)
MENU_ITEM_ACCESSOR(tk::MenuItem, EditClear)
MENU_ITEM_ACCESSOR(tk::MenuItem, EditPaste)
MENU_ITEM_ACCESSOR(tk::MenuItem, EditCopy)
MENU_ITEM_ACCESSOR(tk::MenuItem, EditCut)
MENU_ITEM_ACCESSOR(tk::MenuItem, EditSeparator1)
MENU_ITEM_ACCESSOR(tk::MenuItem, EditUndo)
MENU_ITEM_ACCESSOR(tk::MenuItem, FileMenu)
MENU_ITEM_ACCESSOR(tk::QuitMenuItem, FileQuit)
#undef MENU_ITEM_ACCESSOR

// ---------------------------------------------------------------- the window's life

void MW::Event_Open() { AcceptFileDrop("All"); }

void MW::Event_Close() {}

// Closing the help window is never refused.
bool MW::Event_CancelClose(bool appQuitting) { return false; }
