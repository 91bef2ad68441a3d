// NSSound: the system's named sounds, found in the system folder's
// Library/Sounds and played through the toolkit's sounds.
#include "Internal.h"

#include "../toolkit/FolderItem.h"
#include "../toolkit/Sound.h"

#include <map>

namespace native {

namespace {
struct SoundObject : objc_object {
    using objc_object::objc_object;
    tk::Ref<tk::Sound> sound;
};

tk::Ref<tk::Sound> FindSystemSound(const std::string& name) {
    auto folder = tk::SpecialFolder::System()->Child("Library")->Child("Sounds");
    for (const char* ext : {".aiff", ".aif", ".caf"}) {
        auto file = folder->Child(name + ext);
        if (auto sound = tk::Sound::Open(*file)) return sound;
    }
    return nullptr;
}

tk::Sound& SoundOf(id self) { return *static_cast<SoundObject*>(self)->sound; }
} // namespace

// One object per name for the process, as the system keeps its named sounds.
// Names differing only in letter case meet in the same file, and so in the same
// object. A name not found is looked up again next time.
Result NSSound_soundNamed(id, const std::vector<Arg>& a) {
    static auto& named = *new std::map<std::string, SoundObject*>; // kept for the process, like the objects
    std::string name = TextOf(ObjectArg(a, 0));
    if (name.empty() || name.find('/') != std::string::npos) return Obj(nullptr);
    if (auto it = named.find(name); it != named.end()) return Obj(it->second);

    auto sound = FindSystemSound(name);
    if (!sound) return Obj(nullptr);
    for (auto& [other, object] : named) {
        if (object->sound->Path() == sound->Path()) {
            named[name] = object;
            return Obj(object);
        }
    }
    auto* object = new SoundObject(InfoOf("NSSound"));
    object->immortal = true;
    object->sound = std::move(sound);
    named[name] = object;
    return Obj(object);
}

// Playing never fails here: without an audio output the sound is silent.
Result NSSound_play(id self, const std::vector<Arg>&) {
    SoundOf(self).Play();
    return Flag(true);
}

Result NSSound_stop(id self, const std::vector<Arg>&) {
    SoundOf(self).Stop();
    return Flag(true);
}

Result NSSound_isPlaying(id self, const std::vector<Arg>&) { return Flag(SoundOf(self).IsPlaying()); }

} // namespace native
