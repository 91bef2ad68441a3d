// The nine folders of the sound list below the system folder, in the list's
// order, for fixtures that lay them out.
#pragma once

namespace testsupport {

inline const char* const kSoundFolders[] = {
    "Library/Sounds",
    "Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/accessibility",
    "Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/dock",
    "Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/facetime",
    "Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/finder",
    "Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/ink",
    "Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/siri",
    "Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/system",
    "Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/telephony",
};

} // namespace testsupport
