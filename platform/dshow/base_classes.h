// The DirectShow base classes that filters derive from, each family in a header of its own: locks,
// media types, reference counting, media samples and allocators, the filter and its pins, the
// transform filters and the renderers.
#pragma once

#include "platform/dshow/base_filter.h"
#include "platform/dshow/base_renderer.h"
#include "platform/dshow/base_unknown.h"
#include "platform/dshow/critical_section.h"
#include "platform/dshow/media_samples.h"
#include "platform/dshow/media_type.h"
#include "platform/dshow/transform_filters.h"
