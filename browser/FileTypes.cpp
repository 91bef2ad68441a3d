/*
 * Builds the four file types from the kMembers table and hands them out through globals and
 * accessors. ModuleInit, registered with the runtime while statics are set up, resets them to
 * null; _Initialize fills them, so the accessors give null until it has run.
 */
#include "FileTypes.h"

namespace FileTypes {

tk::Ref<tk::FileType> pText, pPict, pSound, pHeic;
std::vector<tk::Ref<tk::FileType>> pAllFileTypes;

namespace {
struct Declared {
    tk::Ref<tk::FileType>* storage;
    const char *name, *extensions, *type, *creator;
};
const Declared kMembers[] = {
    {&pText, "text", ".tex", "TEXT", "R*ch"},
    {&pPict, "image/png", ".png", "PNGf", ""},
    {&pSound, "sound/aiff", ".aiff", "", ""},
    {&pHeic, "image/png", ".heic", "", ""},
};

void ModuleInit() {
    pText = pPict = pSound = pHeic = nullptr;
    pAllFileTypes.clear();
}
const bool registered = (tk::Runtime::RegisterInitialiser(&ModuleInit), true);
} // namespace

void _Initialize() {
    for (const Declared& m : kMembers) {
        *m.storage = std::make_shared<tk::FileType>();
        auto& t = *tk::NotNil(*m.storage, "file type");
        t.Name = m.name;
        t.Extensions = m.extensions;
        t.MacType = m.type;
        t.MacCreator = m.creator;
        t.MIMEType = "";
        t.IsImported = true;
        t.ConformsTo = "";
        // The list grows on each run: a second one without ModuleInit between would leave eight
        // entries, four of them no longer held by the globals.
        pAllFileTypes.push_back(*m.storage);
        (void)t.ToText(); // the first conversion registers the type
    }
}

tk::Ref<tk::FileType> Text() { return pText; }
tk::Ref<tk::FileType> Pict() { return pPict; }
tk::Ref<tk::FileType> Sound() { return pSound; }
tk::Ref<tk::FileType> Heic() { return pHeic; }

} // namespace FileTypes
