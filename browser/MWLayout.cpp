// The main window's look: its own record and its 23 controls, made in order,
// each with its record, its backdrop and its handlers.
#include "BundlePictures.h"
#include "MW.h"
#include "Toolbar1.h"
#include "toolkit/Record.h"

using tk::Record;

namespace {
// Describes the main window and its controls as property records and builds the controls from
// them. Helper functions fill in the properties that controls of one kind share, and the tables
// hold those that differ. Layout gives the window its backdrop and record; _CreateControls0 adds
// each control, applies its record and attaches its handlers. A control must be added before its
// accessor can find it, so that order is fixed within each step. kNone is the Index of a control
// that belongs to no control array; Labels and ChangePicCanvas members carry real indexes.
constexpr int64_t kNone = tk::kNoIndex;

// Resizeable is false, so the positions below can be plain numbers within 1000 by 500.
const Record kWindowRecord = Record()
    .Int("Width", 1000).Int("Height", 500)
    .Int("MinimumWidth", 64).Int("MinimumHeight", 64)
    .Int("MaximumWidth", 32000).Int("MaximumHeight", 32000)
    .Code("Type", 0).Str("Title", "Lumichord")
    .Bool("HasCloseButton", true).Bool("HasMaximizeButton", false).Bool("HasMinimizeButton", true)
    .Bool("HasFullScreenButton", false).Bool("Resizeable", false).Bool("Composite", false)
    .Int("MacProcID", 0).Bool("FullScreen", false).Code("DefaultLocation", 1).Bool("Visible", true)
    .Bool("HasBackgroundColor", true).Grey("BackgroundColor", 230)
    .Bool("MenuBarVisible", true).Bool("LiveResize", false);

// The two lists differ in these four values alone. With Top 44 and Height 400 they end at 444,
// where Rectangle1 begins, and the list at Left 5 ends at 155, the Left of PictureCanvas.
Record ListBoxRecord(int64_t left, const char* name, int64_t tabIndex, bool focusRing) {
    return Record()
        .Bool("Bold", false).Int("ColumnCount", 1).Str("ColumnWidths", "").Str("DataField", "")
        .Str("DataSource", "").Int("DefaultRowHeight", -1).Bool("Enabled", true).Int("HeadingIndex", -1)
        .Int("Height", 400).Int("Index", kNone).Str("InitialParent", "").Str("InitialValue", "")
        .Bool("Italic", false).Int("Left", left).Bool("LockBottom", false).Bool("LockLeft", false)
        .Bool("LockRight", false).Bool("LockTop", false).Str("Name", name).Bool("RequiresSelection", false)
        .Int("TabIndex", tabIndex).Int("TabPanelIndex", 0).Bool("TabStop", true).Int("Top", 44)
        .Bool("Transparent", true).Bool("Underline", false).Bool("Visible", true).Int("Width", 150)
        .Int("_ScrollOffset", 0).Int("_ScrollWidth", -1).Bool("AllowAutoDeactivate", true)
        .Bool("HasBorder", true).Code("GridLinesHorizontalStyle", 0).Code("GridLinesVerticalStyle", 0)
        .Bool("HasHeader", false).Str("Tooltip", "").Bool("HasHorizontalScrollbar", false)
        .Bool("HasVerticalScrollbar", true).Bool("DropIndicatorVisible", false)
        .Bool("AllowFocusRing", focusRing).Str("FontName", "Verdana").Single("FontSize", 12.0f)
        .Byte("FontUnit", 0).Bool("AllowAutoHideScrollbars", true).Bool("AllowResizableColumns", false)
        .Bool("AllowRowDragging", true).Bool("AllowRowReordering", false).Bool("AllowExpandableRows", false)
        .Code("RowSelectionType", 0);
}

// Filled by position in kLabels, so the five numbers must keep this order.
struct LabelValues {
    const char* text;
    int64_t left, top, width, height, tabIndex;
};
// The row number is the index in the control array. Rows 0 to 2 stand above the lists and the
// preview, rows 3 to 5 above the pop-ups, and row 6 to the left of IcomnPopupMenu2. The size 7
// appears again in LabelRecord's loop, so the two must change together.
const LabelValues kLabels[7] = {
    {"ディスクトップ画像(Jpg/Png/heic)", 10, 10, 216, 29, 7},
    {"デスクトップ", 428, 9, 100, 25, 8},
    {"システムサウンド", 875, 10, 110, 25, 9},
    {"システムアイコン", 844, 447, 110, 25, 16},
    {"BigSurカーソル", 516, 446, 110, 25, 17},
    {"Tarvelカーソル", 306, 446, 124, 25, 20},
    {"カーソルが変化します", 122, 466, 130, 25, 21},
};

// The index must be 0 to 6, since kLabels is read without a bounds check; LabelRecord's loop keeps
// to that. Name is the same for each label, and Index tells them apart.
Record MakeLabelRecord(int64_t index) {
    const LabelValues& v = kLabels[index];
    return Record()
        .Bool("Bold", false).Str("DataField", "").Str("DataSource", "").Bool("Enabled", true)
        .Int("Height", v.height).Int("Index", index).Str("InitialParent", "").Bool("Italic", false)
        .Int("Left", v.left).Bool("LockBottom", false).Bool("LockLeft", true).Bool("LockRight", false)
        .Bool("LockTop", true).Bool("Multiline", false).Str("Name", "Labels").Bool("Selectable", false)
        .Int("TabIndex", v.tabIndex).Int("TabPanelIndex", 0).Bool("TabStop", true).Str("Text", v.text)
        .Colour("TextColor", 0, 0, 0).Int("Top", v.top).Bool("Transparent", true).Bool("Underline", false)
        .Bool("Visible", true).Int("Width", v.width).Bool("AllowAutoDeactivate", true).Str("Tooltip", "")
        .Code("TextAlignment", 0).Str("FontName", "System").Single("FontSize", 14.0f).Byte("FontUnit", 0);
}

// Filled by position in the lines below, so a new field has to be added to each of them.
// Neighbouring bools such as transparent and visible can be swapped without a compile error.
struct CanvasValues {
    int64_t height, index;
    const char* parent;
    int64_t left;
    bool lockLeft, lockTop;
    const char* name;
    int64_t tabIndex, top;
    bool transparent, visible;
    int64_t width;
    // The two are independent: PictureCanvas has no focus ring but allows focus, because its
    // handlers call SetFocus on it.
    bool focusRing, allowFocus;
};

// Turns one set of values into a full record. Whatever CanvasValues lacks, such as DoubleBuffer,
// is the same for each canvas.
Record CanvasRecord(const CanvasValues& v) {
    return Record()
        .Bool("DoubleBuffer", false).Bool("Enabled", true).Int("Height", v.height).Int("Index", v.index)
        .Str("InitialParent", v.parent).Int("Left", v.left).Bool("LockBottom", false).Bool("LockLeft", v.lockLeft)
        .Bool("LockRight", false).Bool("LockTop", v.lockTop).Str("Name", v.name).Int("TabIndex", v.tabIndex)
        .Int("TabPanelIndex", 0).Bool("TabStop", true).Int("Top", v.top).Bool("Transparent", v.transparent)
        .Bool("Visible", v.visible).Int("Width", v.width).Bool("AllowAutoDeactivate", true).Str("Tooltip", "")
        .Bool("AllowFocusRing", v.focusRing).Bool("AllowFocus", v.allowFocus).Bool("AllowTabs", false);
}

// Left 815 plus Width 22 ends at 837, so this canvas overlaps SpeakerCanvas1, which begins at 830,
// by 7.
const Record kSpeakerCanvas = CanvasRecord({36, kNone, "", 815, true, true, "SpeakerCanvas", 10, 3, true, true, 22, true, false});
const Record kSpeakerCanvas1 = CanvasRecord({36, kNone, "", 830, true, true, "SpeakerCanvas1", 11, 3, true, true, 36, true, false});
// Spans 155 to 845, from the edge of the picture list to the sound list. SetPicture reads this
// size from the canvas and scales previews to 690 by 400.
const Record kPictureCanvas = CanvasRecord({400, kNone, "", 155, false, false, "PictureCanvas", 12, 43, false, true, 690, false, true});
// The right arrow: 794 plus 50 ends at 844, one short of the preview's right edge. Left counts
// from the window although the parent is PictureCanvas; the left arrow's 155 equals the canvas's
// own Left.
const Record kChangePicCanvas1 = CanvasRecord({50, 1, "PictureCanvas", 794, true, true, "ChangePicCanvas", 0, 220, true, true, 50, true, false});
const Record kChangePicCanvas0 = CanvasRecord({50, 0, "PictureCanvas", 155, true, true, "ChangePicCanvas", 1, 220, true, true, 50, true, false});
// Not visible at first; the canvas stays hidden until DelayTimer_Action shows it.
const Record kIconCanvas = CanvasRecord({36, kNone, "", 740, true, true, "IconCanvas", 13, 456, true, false, 36, true, false});

// The three timers differ in these two values alone. For ScreenTimer the run mode is just a start,
// since Toolbar11_Action switches it later.
Record TimerRecord(int64_t period, int64_t runMode) {
    return Record().Bool("Enabled", true).Int("Period", period).Code("RunMode", runMode);
}

const Record kToolbarRecord = Record()
    .Bool("Enabled", true).Int("Index", kNone).Str("InitialParent", "").Str("Name", "Toolbar11")
    .Int("TabPanelIndex", 0).Bool("Visible", true);

// A thin line across the window under the lists, from 444 to 447 and from 2 to 998.
const Record kRectangle1 = Record()
    .Grey("BottomRightColor", 128).Bool("Enabled", true).Grey("FillColor", 255).Int("Height", 3)
    .Int("Index", kNone).Str("InitialParent", "").Int("Left", 2).Bool("LockBottom", false)
    .Bool("LockLeft", false).Bool("LockRight", false).Bool("LockTop", false).Str("Name", "Rectangle1")
    .Int("TabIndex", 0).Int("TabPanelIndex", 0).Bool("TabStop", true).Int("Top", 444)
    .Grey("TopLeftColor", 230).Bool("Transparent", true).Bool("Visible", true).Int("Width", 996)
    .Bool("AllowAutoDeactivate", true).Double("BorderThickness", 3.0).Str("Tooltip", "");

// Width is 199 for each pop-up, so the one at Left 788 ends at 987, inside the window's 1000. Row
// 0 is recorded although InitialValue is empty; the rows come from the Open handlers, which select
// row 0 again.
Record PopupRecord(const char* name, int64_t left, int64_t top, int64_t height, int64_t tabIndex) {
    return Record()
        .Bool("Bold", false).Str("DataField", "").Str("DataSource", "").Bool("Enabled", true)
        .Int("Height", height).Int("Index", kNone).Str("InitialParent", "").Str("InitialValue", "")
        .Bool("Italic", false).Int("Left", left).Bool("LockBottom", false).Bool("LockLeft", true)
        .Bool("LockRight", false).Bool("LockTop", true).Str("Name", name).Int("TabIndex", tabIndex)
        .Int("TabPanelIndex", 0).Bool("TabStop", true).Int("Top", top).Bool("Transparent", true)
        .Bool("Underline", false).Bool("Visible", true).Int("Width", 199).Bool("AllowAutoDeactivate", true)
        .Str("Tooltip", "").Int("SelectedRowIndex", 0).Str("FontName", "System").Single("FontSize", 0.0f)
        .Byte("FontUnit", 0);
}
} // namespace

// Builds the seven records on the first call and keeps them, so the returned reference stays
// valid.
const tk::Record& LabelRecord(int64_t index) {
    static const std::vector<Record> records = [] {
        std::vector<Record> r;
        for (int64_t i = 0; i < 7; ++i) r.push_back(MakeLabelRecord(i));
        return r;
    }();
    // at() throws for an index above 6, and for a negative one too, because the cast turns it into
    // a huge number.
    return records.at(size_t(index));
}

// Any index but 0 gives the right arrow's record.
const tk::Record& ChangePicCanvasRecord(int64_t index) { return index == 0 ? kChangePicCanvas0 : kChangePicCanvas1; }

void MW::Layout() {
    SetBackdrop(WindowBack());
    tk::ApplyRecord(*this, kWindowRecord.Bytes());
}

void MW::CreateControls() { _CreateControls0(); }

// TabIndex rises in the order of adding, from 3 for the picture list to 21 for label 6, except for
// Rectangle1 and the two arrows, which count from 0. A control that is moved here may need a new
// TabIndex as well.
void MW::_CreateControls0() {
    using tk::AddHandler;
    // Static, so these records are built on the first call and reused if another window is made.
    static const Record kPictureList = ListBoxRecord(5, "PictureListBox", 3, true);
    static const Record kSoundList = ListBoxRecord(844, "SoundListBox", 6, false);
    static const Record kSpeakerTimer = TimerRecord(10, 0), kScreenTimer = TimerRecord(30000, 0),
                        kDelayTimer = TimerRecord(500, 2);
    static const Record kPopup = PopupRecord("IcomnPopupMenu", 788, 471, 21, 14),
                        kPopup1 = PopupRecord("IcomnPopupMenu1", 477, 465, 27, 18),
                        kPopup2 = PopupRecord("IcomnPopupMenu2", 260, 464, 27, 19);

    // Each step looks the control up again by name rather than keeping it.
    auto label = [this](int64_t index) {
        // The class keyword is needed, because inside MW the accessor method Labels hides the
        // class of the same name.
        auto l = std::make_shared<class Labels>();
        // The index has to be set before the add, because Labels(index) below finds the member by
        // it.
        l->Constructor(index);
        AddControl("Labels", l);
        tk::ApplyRecord(*Labels(index), LabelRecord(index).Bytes());
    };

    AddControl("PictureListBox", std::make_shared<tk::ListBox>());
    tk::ApplyRecord(*PictureListBox(), kPictureList.Bytes());
    // Handlers are attached after the record, here and for the controls below, so the property
    // changes made by the record can't reach them.
    AddHandler(PictureListBox()->Open, this, &MW::PictureListBox_Open);
    AddHandler(PictureListBox()->DoubleClick, this, &MW::PictureListBox_DoubleClick);
    AddHandler(PictureListBox()->DragRow, this, &MW::PictureListBox_DragRow);
    AddHandler(PictureListBox()->DropObject, this, &MW::PictureListBox_DropObject);
    AddHandler(PictureListBox()->CellBackgroundPaint, this, &MW::PictureListBox_CellBackgroundPaint);

    AddControl("SoundListBox", std::make_shared<tk::ListBox>());
    tk::ApplyRecord(*SoundListBox(), kSoundList.Bytes());
    AddHandler(SoundListBox()->Open, this, &MW::SoundListBox_Open);
    AddHandler(SoundListBox()->DoubleClick, this, &MW::SoundListBox_DoubleClick);
    AddHandler(SoundListBox()->DragRow, this, &MW::SoundListBox_DragRow);
    AddHandler(SoundListBox()->DropObject, this, &MW::SoundListBox_DropObject);
    AddHandler(SoundListBox()->CellBackgroundPaint, this, &MW::SoundListBox_CellBackgroundPaint);

    // Labels are added in three groups, which agrees with their TabIndex values: 7 to 9 here, then
    // 16 and 17, then 20 and 21.
    label(0);
    label(1);
    label(2);

    AddControl("SpeakerCanvas", std::make_shared<tk::Canvas>());
    SpeakerCanvas()->SetBackdrop(Speaker0());
    tk::ApplyRecord(*SpeakerCanvas(), kSpeakerCanvas.Bytes());

    AddControl("SpeakerTimer", std::make_shared<tk::Timer>());
    tk::ApplyRecord(*SpeakerTimer(), kSpeakerTimer.Bytes());
    AddHandler(SpeakerTimer()->Action, this, &MW::SpeakerTimer_Action);

    {
        auto toolbar = std::make_shared<Toolbar1>();
        // Called by hand, since this is an ordinary method and not a C++ constructor. It runs
        // before the window takes the toolbar.
        toolbar->Constructor();
        AddControl("Toolbar11", toolbar);
    }
    tk::ApplyRecord(*Toolbar11(), kToolbarRecord.Bytes());
    AddHandler(Toolbar11()->Action, this, &MW::Toolbar11_Action);
    AddHandler(Toolbar11()->Open, this, &MW::Toolbar11_Open);

    AddControl("SpeakerCanvas1", std::make_shared<tk::Canvas>());
    SpeakerCanvas1()->SetBackdrop(Speaker());
    tk::ApplyRecord(*SpeakerCanvas1(), kSpeakerCanvas1.Bytes());

    AddControl("ScreenTimer", std::make_shared<tk::Timer>());
    // With a period of 30000, this timer changes the desktop picture on each tick once ButtonItem3
    // has set it to Multiple.
    tk::ApplyRecord(*ScreenTimer(), kScreenTimer.Bytes());
    AddHandler(ScreenTimer()->Action, this, &MW::ScreenTimer_Action);

    AddControl("PictureCanvas", std::make_shared<tk::Canvas>());
    tk::ApplyRecord(*PictureCanvas(), kPictureCanvas.Bytes());
    AddHandler(PictureCanvas()->Paint, this, &MW::PictureCanvas_Paint);
    AddHandler(PictureCanvas()->MouseDown, this, &MW::PictureCanvas_MouseDown);
    AddHandler(PictureCanvas()->Open, this, &MW::PictureCanvas_Open);
    AddHandler(PictureCanvas()->DoubleClick, this, &MW::PictureCanvas_DoubleClick);

    // The right arrow comes first, in line with TabIndex 0 for index 1 and TabIndex 1 for index 0.
    // Both share the same handlers, which can tell them apart by Index().
    for (int64_t index : {1, 0}) {
        auto arrowCanvas = std::make_shared<class ChangePicCanvas>();
        arrowCanvas->Constructor(index);
        AddControl("ChangePicCanvas", arrowCanvas);
        ChangePicCanvas(index)->SetBackdrop(index == 1 ? arrowR() : arrowL());
        tk::ApplyRecord(*ChangePicCanvas(index), ChangePicCanvasRecord(index).Bytes());
        AddHandler(ChangePicCanvas(index)->Open, this, &MW::ChangePicCanvas_Open);
        AddHandler(ChangePicCanvas(index)->MouseDown, this, &MW::ChangePicCanvas_MouseDown);
    }

    AddControl("DelayTimer", std::make_shared<tk::Timer>());
    tk::ApplyRecord(*DelayTimer(), kDelayTimer.Bytes());
    AddHandler(DelayTimer()->Action, this, &MW::DelayTimer_Action);

    AddControl("Rectangle1", std::make_shared<tk::Rectangle>());
    tk::ApplyRecord(*Rectangle1(), kRectangle1.Bytes());

    // Gets no backdrop here; IcomnPopupMenu_Change sets one from the chosen name.
    AddControl("IconCanvas", std::make_shared<tk::Canvas>());
    tk::ApplyRecord(*IconCanvas(), kIconCanvas.Bytes());
    AddHandler(IconCanvas()->Open, this, &MW::IconCanvas_Open);

    AddControl("IcomnPopupMenu", std::make_shared<tk::PopupMenu>());
    tk::ApplyRecord(*IcomnPopupMenu(), kPopup.Bytes());
    AddHandler(IcomnPopupMenu()->Change, this, &MW::IcomnPopupMenu_Change);
    AddHandler(IcomnPopupMenu()->Open, this, &MW::IcomnPopupMenu_Open);

    label(3);
    label(4);

    AddControl("IcomnPopupMenu1", std::make_shared<tk::PopupMenu>());
    tk::ApplyRecord(*IcomnPopupMenu1(), kPopup1.Bytes());
    AddHandler(IcomnPopupMenu1()->Change, this, &MW::IcomnPopupMenu1_Change);
    AddHandler(IcomnPopupMenu1()->Open, this, &MW::IcomnPopupMenu1_Open);

    AddControl("IcomnPopupMenu2", std::make_shared<tk::PopupMenu>());
    tk::ApplyRecord(*IcomnPopupMenu2(), kPopup2.Bytes());
    AddHandler(IcomnPopupMenu2()->Change, this, &MW::IcomnPopupMenu2_Change);
    AddHandler(IcomnPopupMenu2()->Open, this, &MW::IcomnPopupMenu2_Open);

    label(5);
    label(6);
}
