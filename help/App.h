// Guidread's application object: closing its window ends it, and every
// document the system hands over goes to the help window.
#pragma once

#include "Startup.h"

class App : public tk::Application {
public:
    std::string ClassName() const override { return "App"; }

    void Event_Open() override;
    void Event_Close() override;
    void Event_OpenDocument(tk::Ref<tk::FolderItem> file) override;
    void Constructor() {}
};
