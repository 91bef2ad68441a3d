// The main window: its accessor, control arrays, accessors, its own life,
// the Copy command and the bridge methods.
#include "MW.h"

#include "BundlePictures.h"
#include "GrovalModule.h"
#include "Toolbar1.h"
#include "toolkit/Record.h"

using namespace native;

const tk::Record& LabelRecord(int64_t index);        // MWLayout.cpp
const tk::Record& ChangePicCanvasRecord(int64_t index); // MWLayout.cpp

// Returns the window that exists, or builds one when there is none, so even a plain read through
// MW() can create it. `class MW` names the type, since the function of the same name hides it.
tk::Ref<class MW> MW() {
    if (auto w = tk::Window::ImplicitInstance("MW.MW")) return tk::Cast<class MW>(w);
    auto w = std::make_shared<class MW>();
    w->Construct();
    return w;
}

// ---------------------------------------------------------------- control arrays

void MW::Labels::Constructor(int64_t index) { SetIndex(index); }

// The full set-up of a label, where the form above sets an index and nothing else. SetIndex
// follows the record, so the index is 0 whatever the record says.
void MW::Labels::Constructor() {
    tk::ApplyRecord(*this, LabelRecord(0).Bytes());
    SetIndex(0);
    tk::NotNil(ParentWindow(), "window")->AddControl("Labels", std::static_pointer_cast<tk::Control>(shared_from_this()));
}

void MW::ChangePicCanvas::Constructor(int64_t index) { SetIndex(index); }

void MW::ChangePicCanvas::Constructor() {
    SetBackdrop(arrowR());
    tk::ApplyRecord(*this, ChangePicCanvasRecord(1).Bytes());
    // The cast gives null when the parent is some other window. NotNil checks it in the first
    // AddHandler call, and the uses after that rely on this order.
    auto* w = dynamic_cast<class MW*>(tk::NotNil(ParentWindow(), "window"));
    tk::AddHandler(Open, tk::NotNil(w, "window"), &MW::ChangePicCanvas_Open);
    tk::AddHandler(MouseDown, w, &MW::ChangePicCanvas_MouseDown);
    SetIndex(0);
    w->AddControl("ChangePicCanvas", std::static_pointer_cast<tk::Control>(shared_from_this()));
}

// ---------------------------------------------------------------- accessors

#define CONTROL_ACCESSOR(Type, Name)                                                                     \
    tk::Ref<Type> MW::Name() { return Lookup<Type>(#Name); }
// The macro turns the accessor's name into the text looked up, so the two must stay the same:
// renaming an accessor changes the key.
CONTROL_ACCESSOR(tk::ListBox, PictureListBox)
CONTROL_ACCESSOR(tk::ListBox, SoundListBox)
CONTROL_ACCESSOR(tk::Canvas, SpeakerCanvas)
CONTROL_ACCESSOR(tk::Timer, SpeakerTimer)
CONTROL_ACCESSOR(Toolbar1, Toolbar11)
CONTROL_ACCESSOR(tk::Canvas, SpeakerCanvas1)
CONTROL_ACCESSOR(tk::Timer, ScreenTimer)
CONTROL_ACCESSOR(tk::Canvas, PictureCanvas)
CONTROL_ACCESSOR(tk::Timer, DelayTimer)
CONTROL_ACCESSOR(tk::Rectangle, Rectangle1)
CONTROL_ACCESSOR(tk::Canvas, IconCanvas)
CONTROL_ACCESSOR(tk::PopupMenu, IcomnPopupMenu)
CONTROL_ACCESSOR(tk::PopupMenu, IcomnPopupMenu1)
CONTROL_ACCESSOR(tk::PopupMenu, IcomnPopupMenu2)
#undef CONTROL_ACCESSOR

tk::Ref<class MW::Labels> MW::Labels(int64_t index) { return Lookup<class Labels>("Labels", index); }
tk::Ref<class MW::ChangePicCanvas> MW::ChangePicCanvas(int64_t index) {
    return Lookup<class ChangePicCanvas>("ChangePicCanvas", index);
}

// ---------------------------------------------------------------- the window's life

void MW::AddMenuHandlers() {
    auto self = tk::Cast<class MW>(std::static_pointer_cast<tk::Window>(shared_from_this()));
    // The handler holds a plain pointer, so the window does not keep itself alive through its own
    // menu entry; it must outlive the handler.
    class MW* w = self.get();
    AddMenuHandler("EditCopy", [w] { return w->_EditCopy_Action(); });
}

void MW::Event_Open() {
    // This clears the background; the alpha of 1.0 below applies to the window as a whole and
    // keeps its contents at full strength.
    GrovalModule::MakeWindowTransparent(Handle());
    GrovalModule::SetMovableWindow(Handle());
    GrovalModule::SetAlphaValue(Handle(), 1.0);
}

void MW::Event_EnableMenuItems() {}

bool MW::Event_MouseDown(int64_t, int64_t) { return true; }

void MW::Event_Close() {
    // Inside the class this is MW's own slide upwards, not the shrinking move of GrovalModule that
    // has the same name.
    SetFrameDisplayAnimate();
    tk::Runtime::Quit(0);
}

// Slides the window up until only its lowest 30 points stay on the screen.
void MW::SetFrameDisplayAnimate() {
    double x = 10;
    // Cocoa counts y from the bottom of the screen: on one 900 points high, 870 puts the window's
    // lower edge 30 points below the top.
    double y = double(tk::Screen::Height(0) - 30);
    double width = double(Width());
    double height = double(Height() + 22);
    SEL setFrame = sel_registerName("setFrame:display:animate:");
    objc_msgSend<void>(reinterpret_cast<id>(Handle()), setFrame, NSMakeRect(x, y, width, height), YES, YES);
    tk::Runtime::Quit(0);
}

// Copies the last previewed picture at its own full size.
bool MW::_EditCopy_Action() {
    // Both the marker and a picture are needed; otherwise the clipboard stays as it was and the
    // result is still true.
    if (tk::TextEquals(selectCanVas, "PictureListBox") && selectPicture) {
        auto copy = std::make_shared<tk::Picture>(selectPicture->Width(), selectPicture->Height(), 32);
        copy->GetGraphics().DrawPicture(*selectPicture, 0, 0);
        tk::Clipboard::SetPicture(copy);
    }
    return true;
}

// ---------------------------------------------------------------- bridge methods

Class MW::NSClassFromString(CFStringRef name) { return native::NSClassFromString(name); }

void MW::OpenAboutPanel() {
    Class application = NSClassFromString(CFSTR("NSApplication"));
    id shared = objc_msgSend(application, sel_registerName("sharedApplication"));
    objc_msgSend<void>(shared, sel_registerName("orderFrontStandardAboutPanel:"), nullptr);
}

void MW::NotificationSound() {
    Class sound = NSClassFromString(CFSTR("NSSound"));
    id frog = objc_msgSend(sound, sel_registerName("soundNamed:"), CFSTR("Frog"));
    objc_msgSend<void>(frog, sel_registerName("play"));
}

CFStringRef MW::PathExtension(const std::string& name) {
    SEL pathExtension = sel_registerName("pathExtension");
    SEL stringWithString = sel_registerName("stringWithString:");
    Class string = NSClassFromString(CFSTR("NSString"));
    // For Sky.jpg the result is jpg. `n` comes from a Create function and so is released here,
    // after the last call that needs it; the result comes from an ordinary getter, so by Cocoa's
    // rule the caller does not own it.
    CFStringRef n = CFStringCreate(name);
    id s = objc_msgSend(string, stringWithString, n);
    id e = objc_msgSend(s, pathExtension);
    CFRelease(n);
    return e;
}

// Shows the file selected in the file manager; nothing is moved.
void MW::MoveFileToFolder(CFStringRef file, CFStringRef folder) {
    SEL select = sel_registerName("selectFile:inFileViewerRootedAtPath:");
    SEL shared = sel_registerName("sharedWorkspace");
    Class workspace = NSClassFromString(CFSTR("NSWorkspace"));
    id ws = objc_msgSend(workspace, shared);
    objc_msgSend<BOOL>(ws, select, file, folder);
}

void MW::OpenFolder(CFStringRef path) {
    SEL openFile = sel_registerName("openFile:withApplication:");
    SEL shared = sel_registerName("sharedWorkspace");
    id ws = objc_msgSend(NSClassFromString(CFSTR("NSWorkspace")), shared);
    id s = objc_msgSend(NSClassFromString(CFSTR("NSString")), sel_registerName("stringWithString:"), path);
    // Naming the application keeps the folder from opening in whatever else is set as its default.
    objc_msgSend<BOOL>(ws, openFile, s, CFSTR("Finder"));
}

void MW::setMovableWindow() {
    // The same message as GrovalModule::SetMovableWindow, sent to this window's own handle.
    objc_msgSend<void>(reinterpret_cast<id>(Handle()), sel_registerName("setMovableByWindowBackground:"), YES);
}

void MW::setusersDTpicuture() {}
