// File references and special folders.
#pragma once

#include "Core.h"

#include <ctime>

namespace tk {

class Picture;

// A file reference holds the file system's own bytes: a Linux file name need
// not be UTF-8. Name() is the name as the program shows and compares it, with
// U+FFFD for what is not UTF-8; Child() finds an entry by that shown name too,
// and every operation on the file goes by its bytes.
class FolderItem : public Object {
public:
    explicit FolderItem(std::string nativePath);
    std::string ClassName() const override { return "FolderItem"; }

    std::string Name() const;
    const std::string& NativePath() const { return path_; }
    bool Exists() const;
    bool IsFolder() const;
    Ref<FolderItem> Parent() const;

    // The entry of that exact name; when none exists, the one entry whose name
    // differs only in letter case. Symbolic links are followed. A reference is
    // returned even when nothing of that name exists; a name longer than a file
    // name can be gives none (nil).
    Ref<FolderItem> Child(std::string_view name) const;
    // Entries in a stable order (by name), counted from 1.
    int64_t Count() const;
    // The entry at that index of the listing the last Count() read (listed now
    // when there is none); OutOfBoundsException outside 1..Count.
    Ref<FolderItem> ChildAt(int64_t index) const;

    // Raises IOException with errno and the system's message when it fails.
    void CreateFolder() const;

    // Opens with the system's default handling: an application bundle is started
    // (or, when it is running already, brought to the front), a ".command" file
    // runs in a terminal, a folder opens in the file manager, anything else goes
    // to xdg-open. Nothing is waited for.
    void Open(bool activate = false) const;

private:
    // The folder's entries, listed once and listed again when the folder changes.
    const std::vector<std::string>& Entries() const;
    std::string path_;
    mutable std::vector<std::string> entries_;
    mutable int64_t listedAt_ = -1; // the folder's change time (ns) when listed
    mutable bool racy_ = false;     // listed so soon after a change that another may share its stamp
};

// Text for showing bytes that may not be UTF-8: U+FFFD for what is not.
std::string DisplayText(std::string_view bytes);
// The file:// address of a native path (made absolute), percent-encoded byte by byte.
std::string FileUrl(const std::string& nativePath);

// Whether a change stamped `modified` is so recent that a further change could
// carry the same stamp: a listing made now is not to be trusted later.
bool ChangedJustNow(const struct timespec& modified);

namespace SpecialFolder {
Ref<FolderItem> System();    // TOOLKIT_SYSTEM_FOLDER, else /System
// The XDG user folders (user-dirs.dirs, else ~/Pictures and ~/Desktop), made
// when missing. The home is HOME when it is an absolute path, else the password
// database's; nil when neither is known, never a folder at the file system's root.
Ref<FolderItem> Pictures();
Ref<FolderItem> Desktop();
Ref<FolderItem> UserHome();
std::string HomePath();   // empty when unknown
std::string ConfigPath(); // XDG_CONFIG_HOME when absolute, else <home>/.config; empty when unknown
} // namespace SpecialFolder

// A file reference from a path text. The empty path gives the folder that holds
// the running program's bundle (the executable's folder when it runs from
// none); pathMode 0 takes any other text as a native path, a relative one from
// that same folder.
Ref<FolderItem> GetFolderItem(const std::string& path, int64_t pathMode = 0);

// Where an application bundle "Name.app" would be launched from: Contents/MacOS/Name.
std::string BundleExecutable(const std::string& bundlePath);

// Test seam: replaces how the toolkit starts programs (program, arguments).
void SetLaunchFunction(std::function<bool(const std::string&, const std::vector<std::string>&)> f);

} // namespace tk
