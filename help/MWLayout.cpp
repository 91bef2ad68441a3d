// The help window's look: its own record and its six controls, made in order,
// each with its record, its resting picture and its handlers.
#include "BundlePictures.h"
#include "MW.h"
#include "MainMenuBar.h"
#include "toolkit/Record.h"

using tk::Record;

namespace {
// The Index of a control that belongs to no control array, such as the web view and the address
// field.
constexpr int64_t kNone = tk::kNoIndex;

const Record kWindowRecord = Record()
    .Int("Width", 600).Int("Height", 700)
    .Int("MinimumWidth", 600).Int("MinimumHeight", 700)
    .Int("MaximumWidth", 32000).Int("MaximumHeight", 32000)
    .Code("Type", 3).Str("Title", "Help")
    .Bool("HasCloseButton", true).Bool("HasMaximizeButton", false).Bool("HasMinimizeButton", true)
    .Bool("HasFullScreenButton", false).Bool("Resizeable", false).Bool("Composite", true)
    .Int("MacProcID", 0).Bool("FullScreen", false).Code("DefaultLocation", 0).Bool("Visible", true)
    .Bool("HasBackgroundColor", false).Colour("BackgroundColor", 0xFF, 0xFF, 0xFF, 0x00)
    .Bool("MenuBarVisible", true).Bool("LiveResize", true);

// Left and Top are 0 and the size repeats the window's 600 by 700, so the view covers the whole
// window. A change to the window's size has to be made here too.
const Record kGuidreaderRecord = Record()
    .Str("Name", "Guidreader").Int("Index", kNone)
    .Int("Left", 0).Int("Top", 0).Int("Width", 600).Int("Height", 700)
    .Bool("LockLeft", true).Bool("LockTop", true).Bool("LockRight", true).Bool("LockBottom", true)
    .Int("TabIndex", 0).Int("TabPanelIndex", 0).Bool("TabStop", true).Bool("AllowAutoDeactivate", true)
    .Bool("Enabled", true).Str("Tooltip", "").Bool("Visible", true).Code("Renderer", 1);

// The four buttons differ only in Index, Left and TabIndex.
struct ButtonValues {
    int64_t left, tabIndex;
};
// Listed by button index, which is not the order on screen. Sorted by Left, the buttons run 0
// (482), 2 (503), 1 (525), 3 (553), so home sits between back and forward. TabIndex skips 3
// because the address field has it.
const ButtonValues kButtons[4] = {{482, 0}, {525, 1}, {503, 2}, {553, 4}};

// The index must be 0 to 3, as it picks the row of kButtons directly. Index 2, for example, gives
// Left 503 and TabIndex 2.
Record MakeRCVRecord(int64_t index) {
    const ButtonValues& v = kButtons[index];
    return Record()
        .Str("Name", "RCV").Int("Index", index)
        .Int("Left", v.left).Int("Top", 3).Int("Width", 23).Int("Height", 24)
        .Bool("LockLeft", true).Bool("LockTop", true).Bool("LockRight", true).Bool("LockBottom", true)
        .Int("TabIndex", v.tabIndex).Int("TabPanelIndex", 0)
        .Bool("TabStop", true).Bool("AllowAutoDeactivate", true).Bool("Enabled", true).Str("Tooltip", "")
        .Bool("AllowFocusRing", true).Bool("Visible", true).Bool("AllowFocus", false).Bool("AllowTabs", false)
        .Bool("Transparent", true).Bool("DoubleBuffer", false).Bool("Transparent", true)
        .Str("InitialParent", "Guidreader");
}

// The field runs from 226 to 475 (226 + 249), which leaves a gap of 7 before the back button at
// 482. It shares the buttons' Top of 3 and Height of 24, so all five line up in one strip.
const Record kRURLTextRecord = Record()
    .Str("Name", "RURLText").Int("Index", kNone)
    .Int("Left", 226).Int("Top", 3).Int("Width", 249).Int("Height", 24)
    .Bool("LockLeft", true).Bool("LockTop", true).Bool("LockRight", true).Bool("LockBottom", false)
    .Int("TabIndex", 3).Int("TabPanelIndex", 0).Bool("TabStop", true).Bool("AllowAutoDeactivate", true)
    .Colour("BackgroundColor", 0xFF, 0xFF, 0xFF, 0x00).Bool("HasBorder", true).Bool("Enabled", true)
    .Str("Format", "").Str("Tooltip", "").Bool("Password", false).Colour("TextColor", 0x00, 0x00, 0x00, 0x00)
    .Bool("Transparent", false).Bool("AllowFocusRing", true).Bool("Visible", true)
    .Str("FontName", "System").Single("FontSize", 0).Byte("FontUnit", 0)
    .Bool("Bold", false).Bool("Italic", false).Bool("Underline", false)
    .Str("Hint", "URL").Str("Text", "").Bool("AllowTabs", false).Code("TextAlignment", 0)
    .Bool("AllowSpellChecking", false).Int("MaximumCharactersAllowed", 0).Str("ValidationMask", "")
    .Bool("ReadOnly", false).Str("DataSource", "").Str("DataField", "")
    .Str("InitialParent", "Guidreader");

// The resting picture of each button, by index.
tk::Ref<tk::Picture> RestingPicture(int64_t index) {
    // Index 3 is the one that reaches default here; a new button would need its own case, besides
    // a row in kButtons and a record in RCVRecord.
    switch (index) {
    case 0: return LArrowB();
    case 1: return RArrowB();
    case 2: return HomeB();
    default: return GoogleB();
    }
}
} // namespace

// Builds the four records on the first call and keeps them, so the references it returns stay
// valid while the program runs. Being local, they do not depend on the order in which source files
// are initialised, which matters because help/MW.cpp calls this too. The index must be 0 to 3.
const tk::Record& RCVRecord(int64_t index) {
    static const Record records[4] = {MakeRCVRecord(0), MakeRCVRecord(1), MakeRCVRecord(2), MakeRCVRecord(3)};
    return records[index];
}

// MainMenuBar returns the one shared bar, the same that the application object was given, so the
// window's menu accessors find their items in it.
void MW::Layout() {
    SetMenuBar(MainMenuBar());
    tk::ApplyRecord(*this, kWindowRecord.Bytes());
}

void MW::CreateControls() { _CreateControls0(); }

// Each control is added to the window before it gets its record and handlers, because those steps
// reach it through a lookup by name. The web view has to stay first: the records of the buttons
// and the address field name it as their InitialParent.
void MW::_CreateControls0() {
    using tk::AddHandler;
    // Looks the view up anew at each use, so it works only after AddControl below.
    auto viewer = [this] { return Lookup<tk::HTMLViewer>("Guidreader"); };

    // 1: the web view, its five editing handlers and its nine events.
    {
        auto c = std::make_shared<tk::HTMLViewer>();
        AddControl("Guidreader", c);
        tk::ApplyRecord(*viewer(), kGuidreaderRecord.Bytes());
        // Pairs the Name of an Edit menu item with the view's member function that carries it out.
        struct EditBinding {
            const char* item;
            bool (tk::HTMLViewer::*handler)();
        };
        static const EditBinding edits[] = {
            {"EditClear", &tk::HTMLViewer::Clear}, {"EditCopy", &tk::HTMLViewer::Copy},
            {"EditCut", &tk::HTMLViewer::Cut},     {"EditPaste", &tk::HTMLViewer::Paste},
            {"EditSelectAll", &tk::HTMLViewer::SelectAll},
        };
        for (const EditBinding& e : edits) {
            // The handler captures a plain pointer, so a handler kept by the view does not hold a
            // counted reference to that same view. The pointer is good only as long as the view
            // lives.
            tk::HTMLViewer* view = viewer().get();
            auto handler = e.handler;
            viewer()->AddMenuHandler(e.item, [view, handler] { return (view->*handler)(); });
        }
        // The window is the target of these events, and the view that raised one arrives as the
        // handler's me argument.
        AddHandler(viewer()->Open, this, &MW::Guidreader_Open);
        AddHandler(viewer()->DragEnter, this, &MW::Guidreader_DragEnter);
        AddHandler(viewer()->CancelLoad, this, &MW::Guidreader_CancelLoad);
        AddHandler(viewer()->DocumentComplete, this, &MW::Guidreader_DocumentComplete);
        AddHandler(viewer()->DocumentBegin, this, &MW::Guidreader_DocumentBegin);
        AddHandler(viewer()->DocumentProgressChanged, this, &MW::Guidreader_DocumentProgressChanged);
        AddHandler(viewer()->TitleChanged, this, &MW::Guidreader_TitleChanged);
        AddHandler(viewer()->NewWindow, this, &MW::Guidreader_NewWindow);
        AddHandler(viewer()->Close, this, &MW::Guidreader_Close);
    }

    // Makes one button of the control array. The index is set before AddControl because the later
    // lines find the canvas again by name and index. For index 2 it gets HomeB as its backdrop,
    // then the record with Left 503, then the handlers. All four buttons share the same handlers,
    // so the canvas passed as me is what tells them apart.
    auto button = [this](int64_t index) {
        // The class keyword is needed because the accessor function RCV hides the type of the same
        // name.
        auto c = std::make_shared<class RCV>();
        c->Constructor(index);
        AddControl("RCV", c);
        RCV(index)->SetBackdrop(RestingPicture(index));
        tk::ApplyRecord(*RCV(index), RCVRecord(index).Bytes());
        AddHandler(RCV(index)->MouseDown, this, &MW::RCV_MouseDown);
        AddHandler(RCV(index)->Open, this, &MW::RCV_Open);
        AddHandler(RCV(index)->MouseEnter, this, &MW::RCV_MouseEnter);
        AddHandler(RCV(index)->MouseExit, this, &MW::RCV_MouseExit);
    };
    // 2-4: back, forward, home.
    button(0);
    button(1);
    button(2);

    // 5: the address field.
    {
        auto c = std::make_shared<tk::TextField>();
        AddControl("RURLText", c);
        tk::ApplyRecord(*RURLText(), kRURLTextRecord.Bytes());
        AddHandler(RURLText()->Open, this, &MW::RURLText_Open);
    }

    // 6: web search.
    button(3);
}
