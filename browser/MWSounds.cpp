// The sound list and the speaker animation.
#include "MW.h"

void MW::SoundListBox_Open(tk::ListBox&) {}
void MW::SoundListBox_DoubleClick(tk::ListBox&) {}
bool MW::SoundListBox_DragRow(tk::ListBox&, tk::DragItem&, int64_t) { return true; }
void MW::SoundListBox_DropObject(tk::ListBox&, tk::DragItem&, int64_t) {}
bool MW::SoundListBox_CellBackgroundPaint(tk::ListBox&, tk::Graphics&, int64_t, int64_t) { return false; }
void MW::SpeakerTimer_Action(tk::Timer&) {}
void MW::SetSoundListBox() {}
