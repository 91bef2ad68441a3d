// The sound catalogue, its playback with the speaker animation, and the sound
// list's drags and drops.
#include "BundlePictures.h"
#include "MW.h"

using namespace native;

namespace {
// A folder reached from the system folder one child name after another; nil
// when the system folder is.
tk::Ref<tk::FolderItem> SystemChain(std::initializer_list<const char*> names) {
    auto folder = tk::SpecialFolder::System();
    for (const char* name : names) {
        if (!folder) return nullptr;
        folder = folder->Child(name);
    }
    return folder;
}

// Folder 1: the system sounds folder.
tk::Ref<tk::FolderItem> SystemSoundsFolder() { return SystemChain({"Library", "Sounds"}); }

// Folders 2 to 9: the audio component's SystemSounds subfolders, in this order.
const char* const kSystemSoundsSubfolders[] = {"accessibility", "dock", "facetime", "finder",
                                               "ink",           "siri", "system",   "telephony"};

tk::Ref<tk::FolderItem> SystemSoundsSubfolder(const char* name) {
    return SystemChain({"Library", "Components", "CoreAudio.component", "Contents", "SharedSupport", "SystemSounds", name});
}
} // namespace

// ---------------------------------------------------------------- catalogue

void MW::SetSoundListBox() {
    auto folder = SystemSoundsFolder();
    auto list = SoundListBox();
    list->RemoveAllRows();
    systemSoundArray.clear();

    for (size_t k = 0; k <= std::size(kSystemSoundsSubfolders); ++k) {
        if (k > 0) folder = SystemSoundsSubfolder(kSystemSoundsSubfolders[k - 1]);
        if (!folder) continue;
        for (int64_t i = 1; i <= folder->Count(); ++i) {
            auto child = folder->ChildAt(i);
            std::string name = child->Name();
            CFStringRef ext = PathExtension(name);
            std::string e = CFStringText(ext);
            if (tk::TextEquals(e, "aif") || tk::TextEquals(e, "aiff") || tk::TextEquals(e, "caf")) {
                list->AddRow(name);
                // Nil when the file holds no sound: the row keeps its place all the same.
                systemSoundArray.push_back(tk::Sound::Open(*child));
            }
        }
    }
}

// ---------------------------------------------------------------- the list's events

void MW::SoundListBox_Open(tk::ListBox& me) {
    me.AcceptFileDrop("audio/mp3audio/aiff");
    SetSoundListBox();
}

void MW::SoundListBox_DoubleClick(tk::ListBox&) {
    const int64_t row = SoundListBox()->SelectedRowIndex();
    // No row selected, or a row whose file held no sound: nothing plays, and
    // the speaker does not pretend otherwise.
    if (row < 0 || row >= int64_t(systemSoundArray.size()) || !systemSoundArray[size_t(row)]) return;
    systemSoundArray[size_t(row)]->Play();
    SpeakerTimer()->SetRunMode(tk::Timer::Multiple);
}

bool MW::SoundListBox_DragRow(tk::ListBox&, tk::DragItem& drag, int64_t) {
    auto folder = SystemSoundsFolder();
    const std::string text = SoundListBox()->SelectedRowValue();
    const int64_t n = folder ? folder->Count() : 0;
    for (int64_t i = 1; i <= n; ++i) {
        auto child = folder->ChildAt(i);
        if (tk::TextEquals(text, child->Name())) {
            drag.FolderItem = child;
            break;
        }
    }
    return true;
}

void MW::SoundListBox_DropObject(tk::ListBox&, tk::DragItem& obj, int64_t) {
    const std::string name = tk::NotNil(obj.FolderItem, "dropped file")->Name();
    const std::string last4 = tk::Right(name, 4);
    auto folder = SystemSoundsFolder();
    if (!folder || !folder->Exists()) return;
    if (!tk::TextEquals(last4, "aiff") && !tk::TextEquals(last4, ".mp3")) return;
    // With no row selected there is no file to show.
    const std::string selected = SoundListBox()->SelectedRowValue();
    if (selected.empty()) return;
    CFStringRef file = CFStringCreate(folder->Child(selected)->NativePath());
    CFStringRef desktop = CFStringCreate(tk::NotNil(tk::SpecialFolder::Desktop(), "Desktop folder")->NativePath());
    MoveFileToFolder(file, desktop);
    CFRelease(file);
    CFRelease(desktop);
}

bool MW::SoundListBox_CellBackgroundPaint(tk::ListBox&, tk::Graphics&, int64_t, int64_t) { return false; }

// ---------------------------------------------------------------- speaker animation

// One tick: four ticks of each frame Speaker0 to Speaker3, then the canvas
// hides with Speaker0 put back and the timer stops.
void MW::SpeakerTimer_Action(tk::Timer&) {
    auto canvas = SpeakerCanvas();
    auto frame = [&](tk::Ref<tk::Picture> picture) {
        canvas->SetVisible(false);
        canvas->SetBackdrop(std::move(picture));
        canvas->SetVisible(true);
    };
    if (timerCounter == 100) {
        frame(Speaker1());
        timerCounter += 25;
    } else if (timerCounter == 200) {
        frame(Speaker2());
        timerCounter += 25;
    } else if (timerCounter == 300) {
        frame(Speaker3());
        timerCounter += 25;
    } else if (timerCounter == 400) {
        canvas->SetVisible(false);
        canvas->SetBackdrop(Speaker0());
        timerCounter = 0;
        SpeakerTimer()->SetRunMode(tk::Timer::Off);
    } else {
        canvas->SetVisible(true);
        timerCounter += 25;
    }
}
