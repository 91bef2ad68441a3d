// The program's own settings file: $XDG_CONFIG_HOME/<program>/settings.ini
// (~/.config when unset), keys of its [General] section.
#pragma once

#include <string>
#include <string_view>

namespace tk::Settings {
// The text of that key; fallback when the file or the key is absent or empty.
std::string Text(std::string_view key, std::string_view fallback);
// Where the file lies for the running program.
std::string FilePath();
} // namespace tk::Settings
