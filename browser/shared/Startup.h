// The start-up sequence both programs run, and the per-program steps it calls.
#pragma once

#include "toolkit/Application.h"

class App;
class MW;
class MainMenuBar;

// Shared by both programs.
void _Main();
void _EarlyStartup();
void _LateStartup();
void _MakeDefaultView();
tk::Ref<class App> App();
// Closes any colour picker and the system's shared colour panel.
void CloseColorPanels();

// Each program's own data.
void _InitFileTypes();
void _NewAppInstance();
void _ApplicationAddMenuHandlers();
tk::Ref<class MW> MW();
