// The clipboard: one picture.
#pragma once

#include "Core.h"

namespace tk {

class Picture;

namespace Clipboard {
void SetPicture(Ref<Picture> p);
Ref<Picture> GetPicture(); // nil when the clipboard holds none
} // namespace Clipboard

} // namespace tk
