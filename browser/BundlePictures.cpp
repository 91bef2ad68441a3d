/*
 * Expands the BUNDLE_PICTURES list into one accessor per entry, so a new entry there is declared
 * and defined together. OpenOnce takes each accessor's static by reference: what it opens stays
 * there for later calls.
 */
#include "BundlePictures.h"

namespace {
// The one procedure behind every accessor: each keeps its own `pic`.
tk::Ref<tk::Picture> OpenOnce(tk::Ref<tk::Picture>& pic, const char* name) {
    if (pic) return pic;
    pic = tk::Picture::OpenBundle(name);
    return pic;
}
} // namespace

#define DEFINE_BUNDLE_PICTURE(accessor, name)                                                            \
    tk::Ref<tk::Picture> accessor() {                                                                    \
        static tk::Ref<tk::Picture> pic;                                                                 \
        return OpenOnce(pic, name);                                                                      \
    }
BUNDLE_PICTURES(DEFINE_BUNDLE_PICTURE)
#undef DEFINE_BUNDLE_PICTURE
