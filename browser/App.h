// Lumichord's application object: its open event and the three menu commands
// not tied to the main window.
#pragma once

#include "Startup.h"

class App : public tk::Application {
public:
    std::string ClassName() const override { return "App"; }

    void Event_Open() override;
    void Event_Close() override;
    bool _About_Action();
    bool _LumichordHelp_Action();
    bool _FileQuit_Action();
    void Constructor() {}
};
