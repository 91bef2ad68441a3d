// Guidread's Edit menu.
#include "MainMenuBar.h"

// Builds the menu bar in two steps, Untitled0 before Untitled1's Edit menu.
void MainMenuBar::Constructor() {
    Untitled0();
    Untitled1();
}

void MainMenuBar::Untitled1() {
    menus::BuildEditMenu(*this);
}
