// Moved to api/yuv_surface.h; this path is kept for the callers outside the stand-in that include it.
#pragma once

#include "platform/d3d9/api/yuv_surface.h"
