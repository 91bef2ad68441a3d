// The named-image gallery and the two cursor galleries.
#include "MW.h"

void MW::DelayTimer_Action(tk::Timer&) {}
void MW::IconCanvas_Open(tk::Canvas&) {}
void MW::IcomnPopupMenu_Change(tk::PopupMenu&) {}
void MW::IcomnPopupMenu_Open(tk::PopupMenu&) {}
void MW::IcomnPopupMenu1_Change(tk::PopupMenu&) {}
void MW::IcomnPopupMenu1_Open(tk::PopupMenu&) {}
void MW::IcomnPopupMenu2_Change(tk::PopupMenu&) {}
void MW::IcomnPopupMenu2_Open(tk::PopupMenu&) {}
tk::Ref<tk::Picture> MW::GetNSImage(const std::string&, int64_t, int64_t) { return nullptr; }
