// NSImage: the system's named images, answered from the desktop's freedesktop
// icon theme through one table of names.
#include "Internal.h"

#include "../toolkit/Application.h"
#include "../toolkit/Picture.h"
#include "../toolkit/QtAccess.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>

#include <cmath>
#include <map>

namespace native {

namespace {

// Stands in the table for the application's own icon, from its bundle's resources.
constexpr const char* kOwnIcon = "";

// Each named image and the icons that stand for it, the first the theme has
// winning. Template images (monochrome on the original platform) take the
// theme's symbolic icons.
struct NamedImage {
    const char* name;
    std::vector<const char*> icons;
};
const std::vector<NamedImage>& NamedImages() {
    static const std::vector<NamedImage> table = {
        {"NSComputer", {"computer", "computer-symbolic", "video-display"}},
        {"NSApplicationIcon", {kOwnIcon, "application-x-executable", "application-x-executable-symbolic"}},
        {"NSBonjour", {"network-workgroup", "network-workgroup-symbolic", "network-wired"}},
        {"NSCaution", {"dialog-warning", "dialog-warning-symbolic"}},
        {"NSColorPanel", {"applications-graphics", "preferences-color-symbolic", "color-select-symbolic"}},
        {"NSDotMac", {"folder-remote", "folder-remote-symbolic", "network-server"}},
        {"NSEveryone", {"system-users", "system-users-symbolic", "avatar-default"}},
        {"NSFolder", {"folder", "folder-symbolic"}},
        {"NSFolderBurnable", {"media-optical", "drive-optical", "media-optical-symbolic", "folder"}},
        {"NSFolderSmart", {"folder-saved-search", "folder-saved-search-symbolic", "folder"}},
        {"NSFontPanel", {"preferences-desktop-font", "preferences-desktop-font-symbolic"}},
        {"NSInfo", {"dialog-information", "dialog-information-symbolic"}},
        {"NSMobileMe", {"network-server", "weather-overcast-symbolic", "folder-remote"}},
        {"NSMultipleDocuments", {"edit-copy", "edit-copy-symbolic", "text-x-generic"}},
        {"NSNetwork", {"network-workgroup", "network-wired", "network-workgroup-symbolic"}},
        {"NSPreferencesGeneral", {"preferences-system", "preferences-system-symbolic", "emblem-system"}},
        {"NSQuickLookTemplate", {"view-reveal-symbolic", "edit-find-symbolic"}},
        {"NSSlideshowTemplate", {"x-office-presentation-symbolic", "media-playback-start-symbolic"}},
        {"NSStatusAvailable", {"user-available", "user-available-symbolic"}},
        {"NSStatusNone", {"user-offline", "user-offline-symbolic"}},
        {"NSStatusPartiallyAvailable", {"user-away", "user-idle", "user-away-symbolic"}},
        {"NSStatusUnavailable", {"user-busy", "user-busy-symbolic"}},
        {"NSTrashEmpty", {"user-trash", "user-trash-symbolic"}},
        {"NSTrashFull", {"user-trash-full", "user-trash-full-symbolic", "user-trash"}},
        {"NSUser", {"avatar-default", "avatar-default-symbolic", "user-info"}},
        {"NSUserAccounts", {"system-users", "system-users-symbolic"}},
        {"NSUserGroup", {"system-users-symbolic", "system-users"}},
        {"NSUserGuest", {"user-info", "user-info-symbolic", "avatar-default"}},
        {"NSHomeTemplate", {"go-home-symbolic", "user-home-symbolic", "go-home"}},
        {"NSBookmarksTemplate", {"user-bookmarks-symbolic", "bookmark-new-symbolic", "user-bookmarks"}},
        {"NSMenuOnStateTemplate", {"object-select-symbolic", "checkbox-checked-symbolic"}},
        {"NSMenuMixedStateTemplate", {"checkbox-mixed-symbolic", "list-remove-symbolic"}},
        {"NSIconViewTemplate", {"view-grid-symbolic", "view-app-grid-symbolic"}},
        {"NSListViewTemplate", {"view-list-symbolic", "view-list"}},
        {"NSColumnViewTemplate", {"view-dual-symbolic", "sidebar-show-symbolic", "view-list-symbolic"}},
        {"NSFlowViewTemplate", {"view-paged-symbolic", "view-continuous-symbolic"}},
        {"NSBluetoothTemplate", {"bluetooth-symbolic", "bluetooth-active-symbolic"}},
        {"NSIChatTheaterTemplate", {"camera-video-symbolic", "x-office-presentation-symbolic"}},
        {"NSActionTemplate", {"emblem-system-symbolic", "open-menu-symbolic"}},
        {"NSSmartBadgeTemplate", {"view-more-symbolic", "emblem-system-symbolic"}},
        {"NSPathTemplate", {"pan-end-symbolic", "go-next-symbolic"}},
        {"NSInvalidDataFreestandingTemplate", {"action-unavailable-symbolic", "dialog-error-symbolic"}},
        {"NSLockLockedTemplate", {"changes-prevent-symbolic", "system-lock-screen-symbolic"}},
        {"NSLockUnlockedTemplate", {"changes-allow-symbolic", "changes-allow"}},
        {"NSGoRightTemplate", {"go-next-symbolic", "go-next"}},
        {"NSGoLeftTemplate", {"go-previous-symbolic", "go-previous"}},
        {"NSRightFacingTriangleTemplate", {"media-playback-start-symbolic", "pan-end-symbolic"}},
        {"NSLeftFacingTriangleTemplate", {"pan-start-symbolic", "go-previous-symbolic"}},
        {"NSAddTemplate", {"list-add-symbolic", "list-add"}},
        {"NSRemoveTemplate", {"list-remove-symbolic", "list-remove"}},
        {"NSRevealFreestandingTemplate", {"edit-find-symbolic", "system-search-symbolic"}},
        {"NSFollowLinkFreestandingTemplate", {"go-jump-symbolic", "insert-link-symbolic"}},
        {"NSEnterFullScreenTemplate", {"view-fullscreen-symbolic", "view-fullscreen"}},
        {"NSExitFullScreenTemplate", {"view-restore-symbolic", "view-restore"}},
        {"NSStopProgressTemplate", {"window-close-symbolic", "process-stop-symbolic"}},
        {"NSStopProgressFreestandingTemplate", {"process-stop-symbolic", "window-close-symbolic"}},
        {"NSRefreshTemplate", {"view-refresh-symbolic", "view-refresh"}},
        {"NSRefreshFreestandingTemplate", {"emblem-synchronizing-symbolic", "view-refresh-symbolic"}},
        {"NSShareTemplate", {"send-to-symbolic", "emblem-shared-symbolic", "document-send-symbolic"}},
    };
    return table;
}

struct ImageObject : objc_object {
    using objc_object::objc_object;
    QIcon icon;
};

// The desktop names its icon theme; without a desktop (or with the bare
// hicolor theme) Adwaita, which the setup installs, stands in. Themes are
// looked for where the freedesktop icon theme standard puts them, which
// Qt's platforms without a desktop theme (offscreen) leave out.
void ChooseTheme() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    QStringList paths = QIcon::themeSearchPaths();
    QStringList wanted{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        wanted << dir + QStringLiteral("/icons");
    wanted << QStringLiteral("/usr/share/pixmaps");
    for (const QString& dir : wanted)
        if (!paths.contains(dir)) paths << dir;
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QIcon OwnIcon() {
    if (auto p = tk::Picture::OpenBundle("AppIcon")) return QIcon(QPixmap::fromImage(p->Image()));
    QIcon window = QGuiApplication::windowIcon();
    return window;
}

QIcon IconFor(const NamedImage& entry) {
    tk::EnsureApplicationObject();
    ChooseTheme();
    for (const char* name : entry.icons) {
        if (*name == '\0') {
            if (QIcon own = OwnIcon(); !own.isNull()) return own;
            continue;
        }
        if (QIcon::hasThemeIcon(QLatin1String(name))) return QIcon::fromTheme(QLatin1String(name));
    }
    return {};
}

} // namespace

// One object per name for the process, as the system keeps its named images.
// A name outside the table, or one the theme has no icon for, gives nil.
Result NSImage_imageNamed(id, const std::vector<Arg>& a) {
    static auto& named = *new std::map<std::string, ImageObject*>; // kept for the process, like the objects
    const std::string name = TextOf(ObjectArg(a, 0));
    if (auto it = named.find(name); it != named.end()) return Obj(it->second);
    for (const NamedImage& entry : NamedImages()) {
        if (name != entry.name) continue;
        QIcon icon = IconFor(entry);
        if (icon.isNull()) return Obj(nullptr);
        auto* image = new ImageObject(InfoOf("NSImage"));
        image->immortal = true;
        image->icon = std::move(icon);
        named[name] = image;
        return Obj(image);
    }
    return Obj(nullptr);
}

// The image rendered for the proposed rectangle (points, at the screen's
// scale), or at its largest size when no rectangle is proposed. The rectangle
// is left as proposed. The CGImage belongs to the pool.
Result NSImage_CGImageForProposedRect_context_hints(id self, const std::vector<Arg>& a) {
    const QIcon& icon = static_cast<ImageObject*>(self)->icon;
    NSRect* proposed = RectPointerArg(a, 0);
    QSize points;
    if (proposed && proposed->width >= 1 && proposed->height >= 1)
        points = QSize(int(std::ceil(proposed->width)), int(std::ceil(proposed->height)));
    else {
        const QList<QSize> sizes = icon.availableSizes();
        points = sizes.isEmpty() ? QSize(256, 256) : sizes.last();
    }
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    auto* image = New<CGImageObject>("CGImage");
    image->image = icon.pixmap(points, scale).toImage();
    image->image.setDevicePixelRatio(1);
    return Obj(image);
}

} // namespace native
