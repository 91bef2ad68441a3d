// The named-image gallery and the two cursor galleries.
#include "BundlePictures.h"
#include "MW.h"

#include "toolkit/Application.h"

using namespace native;

namespace {

// Fills three pop-up menus from comma-separated name lists and shows the chosen entry. The first
// menu draws a system image on IconCanvas; the other two set the mouse cursor of PictureCanvas, so
// the later choice replaces the earlier. Open handlers add the rows and select row 0, and Change
// handlers act on the selected row's text. The string pieces are joined with nothing between them,
// so each piece but the last must end in a comma.
const char* const kImageNames =
    "NSComputer,NSApplicationIcon,NSBonjour,NSCaution,NSColorPanel,NSDotMac,NSEveryone,NSFolder,"
    "NSFolderBurnable,NSFolderSmart,NSFontPanel,NSInfo,NSMobileMe,NSMultipleDocuments,NSNetwork,"
    "NSPreferencesGeneral,NSQuickLookTemplate,NSSlideshowTemplate,NSStatusAvailable,NSStatusNone,"
    "NSStatusPartiallyAvailable,NSStatusUnavailable,NSTrashEmpty,NSTrashFull,NSUser,NSUserAccounts,"
    "NSUserGroup,NSUserGuest,NSHomeTemplate,NSBookmarksTemplate,NSMenuOnStateTemplate,"
    "NSMenuMixedStateTemplate,NSIconViewTemplate,NSListViewTemplate,NSColumnViewTemplate,"
    "NSFlowViewTemplate,NSQuickLookTemplate,NSBluetoothTemplate,NSIChatTheaterTemplate,"
    "NSSlideshowTemplate,NSActionTemplate,NSSmartBadgeTemplate,NSPathTemplate,"
    "NSInvalidDataFreestandingTemplate,NSLockLockedTemplate,NSLockUnlockedTemplate,NSGoRightTemplate,"
    "NSGoLeftTemplate,NSRightFacingTriangleTemplate,NSLeftFacingTriangleTemplate,NSAddTemplate,"
    "NSRemoveTemplate,NSRevealFreestandingTemplate,NSFollowLinkFreestandingTemplate,"
    "NSEnterFullScreenTemplate,NSExitFullScreenTemplate,NSStopProgressTemplate,"
    "NSStopProgressFreestandingTemplate,NSRefreshTemplate,NSRefreshFreestandingTemplate,NSShareTemplate";

// Each name needs a row of the same text in kCursorPictures, or choosing it gives the arrow
// picture.
const char* const kCursorNames =
    "arrow,iBeam,crosshair,closedHand,openHand,pointingHand,resizeLeft,resizeRight,resizeLeftRight,"
    "resizeUp,resizeDown,resizeUpDown,disappearingItem,iBeamCursorVertical,operationNotAllowed,dragLink,"
    "dragCopy,contextualMenu";

// These go to MouseCursor::BuiltIn as written, and a name for which it returns null ends as
// StandardPointer.
const char* const kBuiltInCursorNames =
    "ArrowAllDirections,ArrowEastWest,ArrowNortheastSouthwest,ArrowNorthSouth,ArrowNorthwestSoutheast,"
    "Copy,FingerPointer,HandClosed,HandOpen,IBeam,InvisibleCursor,MagnifyLarger,MagnifySmaller,"
    "SplitterEastWest,SplitterNorthSouth,StandardPointer,Wait";

// The bundle picture each row of the first cursor pop-up is made from.
struct CursorPicture {
    const char* text;
    // Held as a function, so that only the chosen row's picture is asked for.
    tk::Ref<tk::Picture> (*picture)();
};
// Searched by text, not by position, so the rows need not stand in the order of kCursorNames.
const CursorPicture kCursorPictures[] = {
    {"arrow", arrow},
    {"iBeam", iBeam},
    {"crosshair", crosshair},
    {"closedHand", closedHand},
    {"openHand", openHand},
    {"pointingHand", pointingHand},
    {"resizeLeft", resizeLeft},
    {"resizeRight", arrow}, // there is no picture of this name
    {"resizeLeftRight", resizeLeftRight},
    {"resizeUp", resizeUp},
    {"resizeDown", resizeDown},
    {"resizeUpDown", resizeUpDown},
    {"disappearingItem", disappearingItem},
    {"iBeamCursorVertical", iBeamCursorVertical},
    {"operationNotAllowed", operationNotAllowed},
    {"dragLink", dragLink},
    {"dragCopy", dragCopy},
    {"contextualMenu", contextualMenu},
};

// The program's declaration of the drawing function it looks up by name.
using CGContextDrawImageFunction = void (*)(CGContextRef c, CGRect rect, CGImageRef image);

} // namespace

// ---------------------------------------------------------------- named images

void MW::IcomnPopupMenu_Open(tk::PopupMenu& me) {
    me.AddRows(tk::Split(kImageNames, ","));
    me.SetSelectedRowIndex(0);
}

// Sizes the image to the canvas, recorded as 36 by 36. When the image isn't found, SetBackdrop
// receives null.
void MW::IcomnPopupMenu_Change(tk::PopupMenu& me) {
    std::string name = me.SelectedRowValue();
    auto canvas = IconCanvas();
    int64_t width = canvas->Width(), height = canvas->Height();
    IconCanvas()->SetBackdrop(GetNSImage(name, width, height));
}

// Asks AppKit for the image by name and draws it through Core Graphics into a new picture of the
// given size. A name AppKit doesn't know shows a message and returns null.
tk::Ref<tk::Picture> MW::GetNSImage(const std::string& name, int64_t width, int64_t height) {
    SEL imageNamed = sel_registerName("imageNamed:");
    // Qualified, because the plain name would find MW's own method here.
    Class image = native::NSClassFromString(CFSTR("NSImage"));
    CFStringRef n = CFStringCreate(name);
    id img = objc_msgSend(image, imageNamed, n);
    // The string came from a Create call, so it is released here, once imageNamed: has used it.
    CFRelease(n);
    if (!img) {
        tk::MsgBox("Error");
        return nullptr;
    }

    auto pic = std::make_shared<tk::Picture>(width, height);
    auto context = reinterpret_cast<CGContextRef>(pic->GetGraphics().Handle(5));
    CGRect rect = NSMakeRect(0, 0, double(width), double(height));
    // AppKit takes the rectangle by address and may adjust it, so the drawing below uses the same
    // variable.
    id cgImage = objc_msgSend(img, sel_registerName("CGImageForProposedRect:context:hints:"), &rect, nullptr, nullptr);
    auto draw = reinterpret_cast<CGContextDrawImageFunction>(LookupFunction("Cocoa", "CGContextDrawImage"));
    draw(context, rect, cgImage);
    return pic;
}

void MW::IconCanvas_Open(tk::Canvas&) {}

// Counterpart of the canvas record, in which Visible is false.
void MW::DelayTimer_Action(tk::Timer&) { IconCanvas()->SetVisible(true); }

// ---------------------------------------------------------------- cursors

void MW::IcomnPopupMenu1_Open(tk::PopupMenu& me) {
    me.AddRows(tk::Split(kCursorNames, ","));
    me.SetSelectedRowIndex(0);
}

// Starts from arrow, which stays if no row matches. Choosing resizeUp, for example, stops the
// search at the tenth row.
void MW::IcomnPopupMenu1_Change(tk::PopupMenu& me) {
    std::string text = me.SelectedRowValue();
    tk::Ref<tk::Picture> (*picture)() = arrow;
    for (const CursorPicture& row : kCursorPictures) {
        if (tk::TextEquals(text, row.text)) {
            picture = row.picture;
            break;
        }
    }
    PictureCanvas()->SetMouseCursor(std::make_shared<tk::MouseCursor>(picture(), 5, 5));
}

void MW::IcomnPopupMenu2_Open(tk::PopupMenu& me) {
    me.AddRows(tk::Split(kBuiltInCursorNames, ","));
    me.SetSelectedRowIndex(0);
}

void MW::IcomnPopupMenu2_Change(tk::PopupMenu& me) {
    tk::Ref<tk::MouseCursor> cursor = tk::MouseCursor::BuiltIn(me.SelectedRowValue());
    // The second lookup keeps a null cursor from the first one from reaching the canvas.
    if (!cursor) cursor = tk::MouseCursor::BuiltIn("StandardPointer");
    PictureCanvas()->SetMouseCursor(cursor);
}
