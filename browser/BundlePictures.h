// Lumichord's own pictures, each opened from the bundle on first use and kept
// for the life of the process; one that fails to open is tried again next time.
#pragma once

#include "BundlePicture.h"

#define BUNDLE_PICTURES(X)                                                                              \
    X(WindowBack, "WindowBack.png") X(arrowR, "arrowR") X(arrowL, "arrowL") X(Speaker, "Speaker")        \
    X(Speaker0, "Speaker0") X(Speaker1, "Speaker1.png") X(Speaker2, "Speaker2.png")                      \
    X(Speaker3, "Speaker3.png") X(Folder, "Folder.png") X(Reread, "Reread.png") X(Monitor, "Monitor")    \
    X(ScreenSaver, "ScreenSaver.png") X(CopyFile, "CopyFile") X(arrow, "arrow") X(iBeam, "iBeam")        \
    X(crosshair, "crosshair") X(closedHand, "closedHand") X(openHand, "openHand")                        \
    X(pointingHand, "pointingHand") X(resizeLeft, "resizeLeft") X(resizeLeftRight, "resizeLeftRight")    \
    X(resizeUp, "resizeUp") X(resizeDown, "resizeDown") X(resizeUpDown, "resizeUpDown")                  \
    X(disappearingItem, "disappearingItem") X(iBeamCursorVertical, "iBeamCursorVertical")                \
    X(operationNotAllowed, "operationNotAllowed") X(dragLink, "dragLink") X(dragCopy, "dragCopy")        \
    X(contextualMenu, "contextualMenu")

BUNDLE_PICTURES(DECLARE_BUNDLE_PICTURE)
