/*
 * Fills a toolbar with a fixed row of items: flexible spaces first, then push buttons with
 * separators among them. A helper makes each item, stores it in the member passed as its slot and
 * returns it for AddItem, so the toolbar and the member refer to the same object. The order of the
 * AddItem calls, not the numbers in the names, decides the order of the items.
 */
#include "Toolbar1.h"

#include "BundlePictures.h"

namespace {
// Item is deduced from the slot, so the member's declared type decides which toolkit class is
// created.
template <class Item>
tk::Ref<Item> MakeItem(tk::Ref<Item>& slot, const char* name, const char* caption, int64_t style,
                       const char* hover, tk::Ref<tk::Picture> (*icon)()) {
    slot = std::make_shared<Item>();
    slot->Name = name;
    slot->Caption = caption;
    slot->Enabled = true;
    slot->Style = style;
    // The hover text goes to a different field in each class. The branch not taken is discarded at
    // compile time, so it may name a field that Item lacks.
    if constexpr (std::is_same_v<Item, tk::ToolButton>) slot->HelpTag = hover;
    else slot->Tooltip = hover;
    // Spaces and separators pass nullptr and get no icon; the buttons pass a picture accessor,
    // which is called only now.
    if (icon) slot->Icon = icon();
    return slot;
}
constexpr int64_t kPush = tk::ToolItem::PushButton, kSeparator = tk::ToolItem::Separator,
                  kSpace = tk::ToolItem::FlexibleSpace;
} // namespace

void Toolbar1::Constructor() {
    AddItem(MakeItem(ToolItem2, "ToolItem2", "名称未設定", kSpace, "", nullptr));
    AddItem(MakeItem(ToolItem4, "ToolItem4", "Untitled", kSpace, "", nullptr));
    AddItem(MakeItem(ToolItem7, "ToolItem7", "Untitled", kSpace, "", nullptr));
    AddItem(MakeItem(ToolItem1, "ToolItem1", "Untitled", kSpace, "", nullptr));
    AddItem(MakeItem(ToolItem8, "ToolItem8", "Untitled", kSpace, "", nullptr));
    AddItem(MakeItem(ToolItem10, "ToolItem10", "Untitled", kSpace, "", nullptr));
    AddItem(MakeItem(ToolItem9, "ToolItem9", "Untitled", kSpace, "", nullptr));
    AddItem(MakeItem(ToolItem6, "ToolItem6", "Untitled", kSeparator, "", nullptr));
    AddItem(MakeItem(ButtonItem0, "ButtonItem0", "ピクチャーフォルダを編集", kPush,
                     "Usersピクチャーフォルダを開いて編集します。", &Folder));
    AddItem(MakeItem(ToolItem5, "ToolItem5", "名称未設定", kSeparator, "", nullptr));
    AddItem(MakeItem(ButtonItem1, "ButtonItem1", "リセット", kPush, "", &Reread));
    AddItem(MakeItem(ButtonItem2, "ButtonItem2", "デスクトップ画像に設定", kPush,
                     "表示画像をディスクトップ画像に設定します。", &Monitor));
    AddItem(MakeItem(ButtonItem3, "ButtonItem3", "ランダム表示", kPush, "", &ScreenSaver));
    AddItem(MakeItem(ToolItem3, "ToolItem3", "Untitled", kSeparator, "", nullptr));
    AddItem(MakeItem(ButtonItem4, "ButtonItem4", "リソースファイルを抽出", kPush,
                     "ターミナルを起動して、拡張子で指定したすべてのファイルを抽出します。", &CopyFile));
    AddItem(MakeItem(ToolItem11, "ToolItem11", "名称未設定", kSeparator, "", nullptr));
}
