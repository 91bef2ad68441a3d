// The GNOME plug-in: GIO's settings of org.gnome.desktop.background, loaded
// only where GNOME's setting can matter (see DesktopPicture.cpp).
// GIO before Qt: its headers name a member "signals", which Qt defines away.
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include "GnomeBackground.h"

#include "../toolkit/Session.h"

#include <string>

namespace native::desktop_picture::gnome {

namespace {

constexpr const char* kGnomeSchema = "org.gnome.desktop.background";

// Without a session bus the default backend (dconf) would make D-Bus
// autolaunch a daemon; no desktop listens then, so settings stay in memory.
GSettingsBackend* Backend() {
    if (tk::SessionBusRunning()) return nullptr;
    static GSettingsBackend* memory = g_memory_settings_backend_new();
    return memory;
}

// The background settings, or null when the schema is not installed (creating
// settings of a missing schema would abort the process).
GSettings* GnomeSettings(GSettingsSchema** schemaOut) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeSchema, TRUE);
    if (!schema) return nullptr;
    GSettings* settings = g_settings_new_full(schema, Backend(), nullptr);
    *schemaOut = schema;
    return settings;
}

bool HasStringKey(GSettingsSchema* schema, const char* key) {
    if (!g_settings_schema_has_key(schema, key)) return false;
    GSettingsSchemaKey* k = g_settings_schema_get_key(schema, key);
    bool isString = g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING);
    g_settings_schema_key_unref(k);
    return isString;
}

std::string GnomeCurrent() {
    GSettingsSchema* schema = nullptr;
    GSettings* settings = GnomeSettings(&schema);
    if (!settings) return {};
    std::string path;
    // The schema's own default names a picture of GNOME's; it counts only on a
    // GNOME session or once someone has set the key.
    GVariant* userValue = HasStringKey(schema, "picture-uri") ? g_settings_get_user_value(settings, "picture-uri") : nullptr;
    const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
    bool meaningful = userValue || (desktop && g_strrstr(desktop, "GNOME"));
    if (userValue) g_variant_unref(userValue);
    if (meaningful) {
        gchar* uri = g_settings_get_string(settings, "picture-uri");
        if (uri && *uri) {
            // Null for anything but a file URI.
            if (gchar* file = g_filename_from_uri(uri, nullptr, nullptr)) {
                path = file;
                g_free(file);
            }
        }
        g_free(uri);
    }
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    return path;
}

void ApplyGnome(const std::string& path) {
    GSettingsSchema* schema = nullptr;
    GSettings* settings = GnomeSettings(&schema);
    if (!settings) return;
    // g_filename_to_uri escapes spaces, '#', '%' and non-ASCII bytes.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri) {
        for (const char* key : {"picture-uri", "picture-uri-dark"})
            if (HasStringKey(schema, key)) g_settings_set_string(settings, key, uri);
        if (!Backend()) g_settings_sync(); // the default backend's writes; memory has none pending
        g_free(uri);
    }
    g_object_unref(settings);
    g_settings_schema_unref(schema);
}

const Api kApi{&GnomeCurrent, &ApplyGnome};

} // namespace

} // namespace native::desktop_picture::gnome

extern "C" const void* tkGnomeBackgroundPlugin() { return &native::desktop_picture::gnome::kApi; }
