// The sound list, the speaker animation and the named-image and cursor galleries.
#include "MW.h"

void MW::SoundListBox_Open(tk::ListBox&) {}
void MW::SoundListBox_DoubleClick(tk::ListBox&) {}
bool MW::SoundListBox_DragRow(tk::ListBox&, tk::DragItem&, int64_t) { return true; }
void MW::SoundListBox_DropObject(tk::ListBox&, tk::DragItem&, int64_t) {}
bool MW::SoundListBox_CellBackgroundPaint(tk::ListBox&, tk::Graphics&, int64_t, int64_t) { return false; }
void MW::SpeakerTimer_Action(tk::Timer&) {}
void MW::SetSoundListBox() {}
void MW::DelayTimer_Action(tk::Timer&) {}
void MW::IconCanvas_Open(tk::Canvas&) {}
void MW::IcomnPopupMenu_Change(tk::PopupMenu&) {}
void MW::IcomnPopupMenu_Open(tk::PopupMenu&) {}
void MW::IcomnPopupMenu1_Change(tk::PopupMenu&) {}
void MW::IcomnPopupMenu1_Open(tk::PopupMenu&) {}
void MW::IcomnPopupMenu2_Change(tk::PopupMenu&) {}
void MW::IcomnPopupMenu2_Open(tk::PopupMenu&) {}
tk::Ref<tk::Picture> MW::GetNSImage(const std::string&, int64_t, int64_t) { return nullptr; }
