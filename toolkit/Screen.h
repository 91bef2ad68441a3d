// The screens, the main screen first.
#pragma once

#include "Core.h"

namespace tk {

namespace Screen {
int64_t Count();
int64_t Width(int64_t index = 0);  // points
int64_t Height(int64_t index = 0);
} // namespace Screen

} // namespace tk
