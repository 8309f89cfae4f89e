// Moved to api/resources.h; this path is kept for the callers outside the stand-in that include it.
#pragma once

#include "platform/d3d9/api/resources.h"
