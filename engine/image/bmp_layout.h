// The fixed parts of a BMP file that its reader and writer share: the file header and the info header.
#pragma once

#include <cstdint>

constexpr uint32_t kBmpFileHeaderBytes = 14;
constexpr uint32_t kBmpInfoHeaderBytes = 40;
