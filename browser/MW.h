// Lumichord's main window: its controls, shared state and every handler.
#pragma once

#include "Startup.h"
#include "native/ObjC.h"
#include "toolkit/Controls.h"
#include "toolkit/Picture.h"
#include "toolkit/Sound.h"

class Toolbar1;

class MW : public tk::Window {
public:
    std::string ClassName() const override { return "MW.MW"; }

    // Members of the control array "Labels".
    class Labels : public tk::Label {
    public:
        std::string ClassName() const override { return "MW.Labels"; }
        void Constructor();              // a default member; the program never calls it
        void Constructor(int64_t index); // sets the index before the member is added
    };
    // Members of the control array "ChangePicCanvas": 0 left arrow, 1 right arrow.
    class ChangePicCanvas : public tk::Canvas {
    public:
        std::string ClassName() const override { return "MW.ChangePicCanvas"; }
        void Constructor();
        void Constructor(int64_t index);
    };

    // Construction hooks.
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();

    // Control accessors: looked up through the window at every call.
    tk::Ref<tk::ListBox> PictureListBox();
    tk::Ref<tk::ListBox> SoundListBox();
    tk::Ref<class Labels> Labels(int64_t index);
    tk::Ref<tk::Canvas> SpeakerCanvas();
    tk::Ref<tk::Timer> SpeakerTimer();
    tk::Ref<Toolbar1> Toolbar11();
    tk::Ref<tk::Canvas> SpeakerCanvas1();
    tk::Ref<tk::Timer> ScreenTimer();
    tk::Ref<tk::Canvas> PictureCanvas();
    tk::Ref<class ChangePicCanvas> ChangePicCanvas(int64_t index);
    tk::Ref<tk::Timer> DelayTimer();
    tk::Ref<tk::Rectangle> Rectangle1();
    tk::Ref<tk::Canvas> IconCanvas();
    tk::Ref<tk::PopupMenu> IcomnPopupMenu();
    tk::Ref<tk::PopupMenu> IcomnPopupMenu1();
    tk::Ref<tk::PopupMenu> IcomnPopupMenu2();

    // Picture catalogue and preview.
    void PictureListBox_Open(tk::ListBox& me);
    void PictureListBox_DoubleClick(tk::ListBox& me);
    bool PictureListBox_DragRow(tk::ListBox& me, tk::DragItem& drag, int64_t row);
    void PictureListBox_DropObject(tk::ListBox& me, tk::DragItem& obj, int64_t action);
    bool PictureListBox_CellBackgroundPaint(tk::ListBox& me, tk::Graphics& g, int64_t row, int64_t column);
    // Sound catalogue and playback.
    void SoundListBox_Open(tk::ListBox& me);
    void SoundListBox_DoubleClick(tk::ListBox& me);
    bool SoundListBox_DragRow(tk::ListBox& me, tk::DragItem& drag, int64_t row);
    void SoundListBox_DropObject(tk::ListBox& me, tk::DragItem& obj, int64_t action);
    bool SoundListBox_CellBackgroundPaint(tk::ListBox& me, tk::Graphics& g, int64_t row, int64_t column);
    void SpeakerTimer_Action(tk::Timer& me);
    // Toolbar.
    void Toolbar11_Action(tk::Toolbar& me, tk::ToolItem& item);
    void Toolbar11_Open(tk::Toolbar& me);
    // Random display.
    void ScreenTimer_Action(tk::Timer& me);
    // Preview canvas and arrows.
    void PictureCanvas_Paint(tk::Canvas& me, tk::Graphics& g, const std::vector<tk::Rect>& areas);
    bool PictureCanvas_MouseDown(tk::Canvas& me, int64_t x, int64_t y);
    void PictureCanvas_Open(tk::Canvas& me);
    void PictureCanvas_DoubleClick(tk::Canvas& me, int64_t x, int64_t y);
    void ChangePicCanvas_Open(tk::Canvas& me);
    bool ChangePicCanvas_MouseDown(tk::Canvas& me, int64_t x, int64_t y);
    // Named-image and cursor galleries.
    void DelayTimer_Action(tk::Timer& me);
    void IconCanvas_Open(tk::Canvas& me);
    void IcomnPopupMenu_Change(tk::PopupMenu& me);
    void IcomnPopupMenu_Open(tk::PopupMenu& me);
    void IcomnPopupMenu1_Change(tk::PopupMenu& me);
    void IcomnPopupMenu1_Open(tk::PopupMenu& me);
    void IcomnPopupMenu2_Change(tk::PopupMenu& me);
    void IcomnPopupMenu2_Open(tk::PopupMenu& me);

    // The window's own life and the Copy command.
    void AddMenuHandlers() override;
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    bool Event_MouseDown(int64_t x, int64_t y) override;
    void Event_Close() override;
    bool _EditCopy_Action();

    tk::Ref<tk::Picture> SetPicture(tk::Ref<tk::Picture> p);
    void SetDesktopImage(const std::string& path);
    void SetFrameDisplayAnimate();
    // Bridge methods.
    void OpenAboutPanel();
    void NotificationSound();
    native::CFStringRef PathExtension(const std::string& name);
    void MoveFileToFolder(native::CFStringRef file, native::CFStringRef folder);
    native::Class NSClassFromString(native::CFStringRef name);
    void SetPictureListBox();
    void SetSoundListBox();
    void OpenFolder(native::CFStringRef path);
    void setMovableWindow();
    tk::Ref<tk::Picture> GetNSImage(const std::string& name, int64_t width, int64_t height);
    std::string GetDesktopImageName();
    void setusersDTpicuture();

    // State shared by the handlers.
    tk::Ref<tk::Picture> selectPicture;
    int64_t timerCounter = 0;
    std::string selectCanVas;
    std::vector<tk::Ref<tk::Sound>> systemSoundArray; // element i: the sound of row i, nil when its file held none
    std::vector<std::string> newPictureArray;

private:
    // The picture lookup of a listed name, shown as the preview.
    void PreviewByName(const std::string& name);
    // The row selection by name: the first row of that text, else row 0.
    void SelectRowByName(const std::string& name);
    // The file lookup of a name: the system folder's file when it exists, else the user folder's.
    tk::Ref<tk::FolderItem> LookupFile(const std::string& name);
};

tk::Ref<class MW> MW();
