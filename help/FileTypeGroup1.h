// The file type Guidread declares to the toolkit: HTML.
#pragma once

#include "toolkit/Application.h"

namespace FileTypeGroup1 {
extern tk::Ref<tk::FileType> pHtml;
extern std::vector<tk::Ref<tk::FileType>> pAllFileTypes;

void _Initialize();
tk::Ref<tk::FileType> Html();
} // namespace FileTypeGroup1
