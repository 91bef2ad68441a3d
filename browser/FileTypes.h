// The file types Lumichord declares to the toolkit.
#pragma once

#include "toolkit/Application.h"

namespace FileTypes {
extern tk::Ref<tk::FileType> pText, pPict, pSound, pHeic;
extern std::vector<tk::Ref<tk::FileType>> pAllFileTypes;

void _Initialize();
tk::Ref<tk::FileType> Text();
tk::Ref<tk::FileType> Pict();
tk::Ref<tk::FileType> Sound();
tk::Ref<tk::FileType> Heic();
} // namespace FileTypes
