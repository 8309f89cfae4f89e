// Moved to pixel/pipeline.h; this path is kept for the callers outside the stand-in that include it.
#pragma once

#include "platform/d3d9/pixel/pipeline.h"
