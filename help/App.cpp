#include "App.h"

#include "FileTypeGroup1.h"
#include "MW.h"
#include "MainMenuBar.h"

namespace {
// The web view, and the digest and encoder that the HTTP client uses.
void DeclarePlugins() { tk::Runtime::DeclarePlugins({"tkWebViewPlugin", "tkMD5Plugin", "tkBase64Plugin"}); }
const bool registered = (tk::Runtime::RegisterInitialiser(&DeclarePlugins), true);
} // namespace

void _InitFileTypes() { FileTypeGroup1::_Initialize(); }

void _NewAppInstance() {
    auto app = std::make_shared<class App>();
    app->Constructor();
    tk::NotNil(app, "application")->SetVersion(1, 0, 0, 0, 0, "", "", "");
    tk::NotNil(app, "application")->SetMenuBar(MainMenuBar());
    tk::Application::Register(app);
    CloseColorPanels();
}

// The Edit items are bound by the help window; the quit item quits by itself.
void _ApplicationAddMenuHandlers() {}

void App::Event_Open() { tk::NotNil(::App(), "application")->AllowAutoQuit = true; }

void App::Event_Close() {}

void App::Event_OpenDocument(tk::Ref<tk::FolderItem> file) {
    if (!file) return;
    tk::NotNil(MW(), "help window")->OpenURL(file);
}
