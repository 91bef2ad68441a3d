// Guidread's button pictures, from its own bundle: resting (ending in B) and
// highlighted.
#pragma once

#include "BundlePicture.h"

#define GUIDREAD_PICTURES(X)                                                                            \
    X(LArrow, "LArrow") X(LArrowB, "LArrowB") X(RArrow, "RArrow") X(RArrowB, "RArrowB")                 \
    X(Home, "Home") X(HomeB, "HomeB") X(Google, "Google") X(GoogleB, "GoogleB")

GUIDREAD_PICTURES(DECLARE_BUNDLE_PICTURE)
