// Lumichord's Edit and Help menus.
#include "MainMenuBar.h"

void MainMenuBar::Constructor() {
    Untitled0();
    Untitled1();
    Untitled2();
}

void MainMenuBar::Untitled1() {
    Append(Make<tk::MenuItem>("EditMenu", "編集", ""));
    AddTo("EditMenu", Make<tk::MenuItem>("EditUndo", "取り消す", "Cmd+Z"));
    AddTo("EditMenu", Make<tk::MenuItem>("EditSeparator1", "-", nullptr));
    AddTo("EditMenu", Make<tk::MenuItem>("EditCut", "カット", "Cmd+X"));
    AddTo("EditMenu", Make<tk::MenuItem>("EditCopy", "コピー", "Cmd+C"));
    AddTo("EditMenu", Make<tk::MenuItem>("EditPaste", "貼り付け", "Cmd+V"));
    AddTo("EditMenu", Make<tk::MenuItem>("EditClear", "削除", ""));
    AddTo("EditMenu", Make<tk::MenuItem>("EditSeparator2", "-", nullptr));
    AddTo("EditMenu", Make<tk::MenuItem>("EditSelectAll", "すべてを選択", "Cmd+A"));
    AddTo("EditMenu", Make<tk::MenuItem>("UntitledSeparator", "-", nullptr));
}

void MainMenuBar::Untitled2() {
    Append(Make<tk::MenuItem>("HelpMenu", "ヘルプ", ""));
    AddTo("HelpMenu", Make<tk::MenuItem>("LumichordHelp", "Lumichord ヘルプ(Guidreader)", "Cmd+?"));
    AddTo("HelpMenu", Make<tk::ApplicationMenuItem>("About", "Lumichord について", ""));
}
