// The upload of an image rectangle into a graphic: into its textures (through pooled staging textures,
// or for a render target one system-memory surface, or one per texture for a rectangle larger than the
// device's largest texture) or into its software image; from in-memory images or from DIB sections.
#pragma once

#include "engine/graphics/device/single_texture_transfer.h"
#include "platform/kernel/win_types.h"

struct ColorFormat;
struct SoftImage;

// Writes source (right and bottom exclusive) of the base image, with the alpha image when given, into
// the graphic at (destX, destY). wholeBlock 1: the block's textures in image coordinates. async: a load
// job calls (device calls go to the main thread; a graphic still loading is accepted). premultiply: a
// texture format with alpha stores each colour channel as c x a / max, rounded. 0 or -1.
int TransferImageToTextures(int graphic, const SoftImage* base, const SoftImage* alpha, const RECT& source,
                            int destX, int destY, int colourKey, int wholeBlock, int async,
                            int premultiply = 0);

// As TransferImageToTextures, the pixels read from DIB sections in the caller's formats (alpha and
// alphaFormat may be null). -1 when a handle is no DIB section or its bits per pixel differ from its
// format's.
int TransferBitmapToTextures(int graphic, HBITMAP base, HBITMAP alpha, const ColorFormat& baseFormat,
                             const ColorFormat* alphaFormat, const RECT& source, int destX, int destY,
                             int colourKey, int wholeBlock, int async, int premultiply = 0);
