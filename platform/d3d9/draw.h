// Moved to geometry/draw.h; this path is kept for the callers outside the stand-in that include it.
#pragma once

#include "platform/d3d9/geometry/draw.h"
