// The pattern behind every bundle picture of both programs: an accessor named
// after the picture opens it from the running program's bundle on first use
// and keeps it for the life of the process; one that fails to open is tried
// again at its next use.
#pragma once

#include "toolkit/Picture.h"

namespace bundle {
inline tk::Ref<tk::Picture> OpenOnce(tk::Ref<tk::Picture>& pic, const char* name) {
    if (pic) return pic;
    pic = tk::Picture::OpenBundle(name);
    return pic;
}
} // namespace bundle

#define DECLARE_BUNDLE_PICTURE(accessor, name) tk::Ref<tk::Picture> accessor();
#define DEFINE_BUNDLE_PICTURE(accessor, name)                                                            \
    tk::Ref<tk::Picture> accessor() {                                                                    \
        static tk::Ref<tk::Picture> pic;                                                                 \
        return bundle::OpenOnce(pic, name);                                                              \
    }
