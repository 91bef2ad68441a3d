// The picture catalogue, the preview with its arrows, the desktop picture,
// the random display and the toolbar commands.
#include "App.h"
#include "GrovalModule.h"
#include "MW.h"
#include "Toolbar1.h"

using namespace native;

namespace {
// The system's desktop pictures: "library", then "Desktop Pictures".
tk::Ref<tk::FolderItem> SystemPictureFolder() {
    // Either step can give nil, which is passed on; callers test for it and go on to the user's
    // folder.
    auto system = tk::SpecialFolder::System();
    if (!system) return nullptr;
    auto library = system->Child("library");
    return library ? library->Child("Desktop Pictures") : nullptr;
}

// The user's own: the Pictures folder's "Desktop pictures".
tk::Ref<tk::FolderItem> UserPictureFolder() {
    auto pictures = tk::SpecialFolder::Pictures();
    return pictures ? pictures->Child("Desktop pictures") : nullptr;
}
} // namespace

// ---------------------------------------------------------------- catalogue

void MW::SetPictureListBox() {
    // Rebuilds the rows and newPictureArray together, so both hold the same names in the same
    // order; ScreenTimer_Action draws from the array. System names come first. A name present in
    // both folders is listed twice, and LookupFile then gives the system's file for either row.
    auto systemFolder = SystemPictureFolder();
    PictureListBox()->RemoveAllRows();
    newPictureArray.clear();

    auto addFolder = [this](const tk::Ref<tk::FolderItem>& folder) {
        if (!folder) return;
        // ChildAt counts from 1, unlike the rows of the list.
        for (int64_t i = 1; i <= folder->Count(); ++i) {
            std::string name = folder->ChildAt(i)->Name();
            CFStringRef ext = PathExtension(name);
            std::string e = CFStringText(ext);
            // Only these three extensions pass; a file ending in jpeg, for instance, gets no row.
            if (tk::TextEquals(e, "jpg") || tk::TextEquals(e, "png") || tk::TextEquals(e, "heic")) {
                PictureListBox()->AddRow(name);
                newPictureArray.push_back(name);
            }
        }
    };
    addFolder(systemFolder);
    addFolder(UserPictureFolder());

    PictureListBox()->Refresh();
    GrovalModule::StopTimes(20);
    // Needs the filled list, and must come before the preview, which reads the selected row. If
    // the desktop picture isn't listed, row 0 is taken, so the preview can differ from the
    // desktop.
    SelectRowByName(GetDesktopImageName());
    PreviewByName(PictureListBox()->SelectedRowValue());
}

// Asks AppKit for the main screen's desktop picture and keeps the last part of its path, the form
// in which the list holds names. These methods give their caller no ownership, so nothing is
// released.
std::string MW::GetDesktopImageName() {
    id screen = objc_msgSend(NSClassFromString(CFSTR("NSScreen")), sel_registerName("mainScreen"));
    id workspace = objc_msgSend(NSClassFromString(CFSTR("NSWorkspace")), sel_registerName("sharedWorkspace"));
    id url = objc_msgSend(workspace, sel_registerName("desktopImageURLForScreen:"), screen);
    id last = objc_msgSend(url, sel_registerName("lastPathComponent"));
    id name = objc_msgSend(NSClassFromString(CFSTR("NSString")), sel_registerName("stringWithString:"), last);
    return CFStringText(name);
}

void MW::SelectRowByName(const std::string& name) {
    auto list = PictureListBox();
    for (int64_t row = 0; row < list->RowCount(); ++row) {
        if (tk::TextEquals(list->CellTextAt(row), name)) {
            list->SetSelectedRowIndex(row);
            return;
        }
        // Runs after each miss, so a name found nowhere ends on row 0. An empty list skips the
        // loop and keeps its selection.
        list->SetSelectedRowIndex(0);
    }
}

// The user's folder is tried whenever the system one yields no picture, even if a file of that
// name exists there but doesn't open. If both fail, SetPicture hands null on to the backdrop.
void MW::PreviewByName(const std::string& name) {
    tk::Ref<tk::Picture> picture;
    if (auto system = SystemPictureFolder()) picture = tk::Picture::Open(*system->Child(name));
    if (!picture)
        if (auto user = UserPictureFolder()) picture = tk::Picture::Open(*user->Child(name));
    PictureCanvas()->SetBackdrop(SetPicture(picture));
}

// Makes two pictures from one: a full-size copy kept in selectPicture and a canvas-size preview
// that is returned. A null input leaves selectPicture as it was.
tk::Ref<tk::Picture> MW::SetPicture(tk::Ref<tk::Picture> p) {
    if (!p) return nullptr;
    auto copy = std::make_shared<tk::Picture>(p->Width(), p->Height());
    copy->GetGraphics().DrawPicture(*p, 0, 0);
    selectPicture = copy;
    auto canvas = PictureCanvas();
    auto preview = std::make_shared<tk::Picture>(canvas->Width(), canvas->Height());
    // The whole source is stretched to the canvas without keeping its proportions: 3000 by 2000
    // becomes 690 by 400, scaled by 0.23 across and 0.2 down.
    preview->GetGraphics().DrawPicture(*p, 0, 0, canvas->Width(), canvas->Height(), 0, 0, p->Width(), p->Height());
    return preview;
}

void MW::PictureListBox_Open(tk::ListBox& me) {
    me.AcceptFileDrop("image/jpgimage/pngheic/png");
    // Filling the list also sets the preview, so PictureCanvas must exist by the time this runs.
    SetPictureListBox();
}

// Shows the row in the preview without changing the desktop.
void MW::PictureListBox_DoubleClick(tk::ListBox& me) {
    PreviewByName(PictureListBox()->SelectedRowValue());
    PictureCanvas()->SetFocus();
}

bool MW::PictureListBox_DragRow(tk::ListBox&, tk::DragItem&, int64_t) { return false; }
void MW::PictureListBox_DropObject(tk::ListBox&, tk::DragItem&, int64_t) {}
bool MW::PictureListBox_CellBackgroundPaint(tk::ListBox&, tk::Graphics&, int64_t, int64_t) { return false; }

// ---------------------------------------------------------------- preview and arrows

void MW::PictureCanvas_Open(tk::Canvas& me) {
    // The name is asked again before the user folder is tried.
    tk::Ref<tk::Picture> picture;
    // Looks for the current desktop picture by name in the two folders; one kept elsewhere leaves
    // the preview without a picture.
    if (auto system = SystemPictureFolder()) picture = tk::Picture::Open(*system->Child(GetDesktopImageName()));
    if (!picture)
        if (auto user = UserPictureFolder()) picture = tk::Picture::Open(*user->Child(GetDesktopImageName()));
    PictureCanvas()->SetBackdrop(SetPicture(picture));
    PictureCanvas()->SetFocus();
    selectCanVas = "PictureListBox";
}

void MW::PictureCanvas_Paint(tk::Canvas&, tk::Graphics&, const std::vector<tk::Rect>&) {}

bool MW::PictureCanvas_MouseDown(tk::Canvas& me, int64_t, int64_t) {
    PictureCanvas()->SetFocus();
    return false;
}

void MW::ChangePicCanvas_Open(tk::Canvas& me) { (void)me.Index(); }

bool MW::ChangePicCanvas_MouseDown(tk::Canvas& me, int64_t, int64_t) {
    int64_t k = me.Index();
    auto list = PictureListBox();
    int64_t s = list->SelectedRowIndex();
    int64_t n = list->RowCount();
    // Both directions wrap round. With 5 rows, the left arrow goes from row 0 to row 4 and the
    // right arrow from row 4 to row 0.
    if (k == 0) list->SetSelectedRowIndex(s > 0 ? s - 1 : n - 1);
    else if (k == 1) list->SetSelectedRowIndex(s < n - 1 ? s + 1 : 0);
    PreviewByName(list->SelectedRowValue());
    PictureCanvas()->SetFocus();
    selectCanVas = "PictureListBox";
    return true;
}

// ---------------------------------------------------------------- desktop picture

tk::Ref<tk::FolderItem> MW::LookupFile(const std::string& name) {
    auto system = SystemPictureFolder();
    if (system) {
        // A system file wins over a user's file of the same name.
        auto file = system->Child(name);
        if (file && file->Exists()) return file;
    }
    return tk::NotNil(tk::NotNil(UserPictureFolder(), "Desktop pictures")->Child(name), "picture file");
}

void MW::SetDesktopImage(const std::string& path) {
    CFStringRef p = CFStringCreate(path);
    id url = objc_msgSend(NSClassFromString(CFSTR("NSURL")), sel_registerName("fileURLWithPath:"), p);
    // p is owned here because of the Create call; the URL isn't, so only p is released.
    CFRelease(p);
    id screen = objc_msgSend(NSClassFromString(CFSTR("NSScreen")), sel_registerName("mainScreen"));
    id workspace = objc_msgSend(NSClassFromString(CFSTR("NSWorkspace")), sel_registerName("sharedWorkspace"));
    // The current options are read and handed back, so the way the picture is fitted to the screen
    // stays as set.
    id options = objc_msgSend(workspace, sel_registerName("desktopImageOptionsForScreen:"), screen);
    id error = nullptr;
    // The template argument names the return type, since this method returns BOOL and not an
    // object.
    objc_msgSend<BOOL>(workspace, sel_registerName("setDesktopImageURL:forScreen:options:error:"), url, screen,
                       options, &error);
}

void MW::PictureCanvas_DoubleClick(tk::Canvas&, int64_t, int64_t) {
    // Goes back to the file through the selected row, because the desktop is set from a path and
    // not from the picture in memory.
    SetDesktopImage(LookupFile(PictureListBox()->SelectedRowValue())->NativePath());
}

// One step of the random display: another listed picture becomes the desktop
// picture, the preview and the selected row.
void MW::ScreenTimer_Action(tk::Timer&) {
    const std::string selected = PictureListBox()->SelectedRowValue();
    // Drawing until the name differs needs at least one name that does; without
    // one the step would never end.
    bool anyOther = false;
    for (const std::string& name : newPictureArray)
        if (!tk::TextEquals(name, selected)) anyOther = true;
    // This also stops an empty array, for which draw would use index -1.
    if (!anyOther) return;

    const int64_t n = int64_t(newPictureArray.size());
    // Scales the random number to an index: with 4 names, 0.6 gives 2.4 and so index 2. The min
    // keeps a value of 1.0 at index 3 instead of 4.
    auto draw = [&] { return newPictureArray[size_t(std::min<int64_t>(n - 1, int64_t(tk::Random() * double(n))))]; };
    std::string drawn = draw();
    while (tk::TextEquals(drawn, PictureListBox()->SelectedRowValue())) drawn = draw();

    // Looked up once, so the desktop and the preview use the same file.
    auto file = LookupFile(drawn);
    SetDesktopImage(file->NativePath());
    PictureCanvas()->Refresh();
    PictureCanvas()->SetBackdrop(SetPicture(tk::Picture::OpenVector(*file)));
    SelectRowByName(drawn);
    PictureListBox()->Refresh();
}

// ---------------------------------------------------------------- toolbar

void MW::Toolbar11_Action(tk::Toolbar&, tk::ToolItem& item) {
    // Items are told apart by Name, so these texts must match the names the toolbar gives its
    // items.
    const std::string& name = item.Name;
    if (tk::TextEquals(name, "ButtonItem0")) {
        auto folder = tk::NotNil(tk::NotNil(tk::SpecialFolder::Pictures(), "Pictures folder")->Child("Desktop Pictures"),
                                 "Desktop Pictures");
        CFStringRef path = CFStringCreate(folder->NativePath());
        OpenFolder(path);
        CFRelease(path);
    } else if (tk::TextEquals(name, "ButtonItem1")) {
        SetPictureListBox();
    } else if (tk::TextEquals(name, "ButtonItem2")) {
        SetDesktopImage(LookupFile(tk::NotNil(PictureListBox(), "list")->SelectedRowValue())->NativePath());
    } else if (tk::TextEquals(name, "ButtonItem3")) {
        auto timer = tk::NotNil(ScreenTimer(), "ScreenTimer");
        // The else matters: as two separate tests, the second would at once switch off what the
        // first had switched on. A run mode other than these two is left alone.
        if (timer->RunMode() == tk::Timer::Off) timer->SetRunMode(tk::Timer::Multiple);
        else if (timer->RunMode() == tk::Timer::Multiple) timer->SetRunMode(tk::Timer::Off);
        // Runs after either switch, so stopping the random display minimizes the window too.
        Minimize();
    } else if (tk::TextEquals(name, "ButtonItem4")) {
        // Climbs from the executable in Contents/MacOS to Contents, then goes down to Resources,
        // following the macOS bundle layout.
        auto exe = tk::NotNil(tk::NotNil(App(), "application")->ExecutableFile(), "executable");
        auto contents = tk::NotNil(tk::NotNil(exe->Parent(), "executable folder")->Parent(), "Contents folder");
        auto resources = tk::NotNil(contents->Child("Resources"), "Resources folder");
        tk::NotNil(resources->Child("copyresorce.command"), "copyresorce.command")->Open(true);
    }
}

void MW::Toolbar11_Open(tk::Toolbar&) {}
