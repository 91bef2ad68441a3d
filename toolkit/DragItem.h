// What a drag carries or a drop brought.
#pragma once

#include "Core.h"

namespace tk {

// What a drag carries, or what a drop brought.
class DragItem : public Object {
public:
    std::string ClassName() const override { return "DragItem"; }
    Ref<class FolderItem> FolderItem;                // the file dragged or dropped (nil: none)
    std::vector<Ref<class FolderItem>> FolderItems; // every file of a drop, in order
};

} // namespace tk
