// The operations of the device matrix: each works on a small set of graphics made the same way in every
// configuration (a draw target, a graphic loaded from a file image in memory, a graphic with an alpha
// channel and a smaller one without made from images, a gradient, and graphics cut from the draw target and
// the loaded graphic) and gives the picture it leaves, read back through the library; where that picture
// can be worked out from the graphics drawn (a flat fill, an opaque copy, the mask's choice), the operation
// also gives it. Every draw lies on whole pixels, so that a multisampled target covers each pixel with all
// its samples or none.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/frame/library_state.h"
#include "engine/graphics/device/graphic_image_upload.h"
#include "engine/graphics/filters/blend_filter_pixels.h"
#include "engine/graphics/filters/graphic_filter.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/handles/derived_graphics.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "engine/graphics/handles/graphic_read_back.h"
#include "engine/graphics/loss/back_buffer_lock.h"
#include "engine/graphics/loss/mask_screen.h"
#include "engine/graphics/target/frame_flip.h"
#include "engine/image/color_format.h"
#include "engine/image/soft_image.h"
#include "platform/gdi/gdi32.h"
#include "tests/graphics/bmp_file.h"

namespace device_matrix {

constexpr int kWidth = 32, kHeight = 24;

// 0xAARRGGBB pixels, row by row; empty when the picture could not be read.
using Picture = std::vector<uint32_t>;

struct MatrixGraphics {
    int target = -1;                       // draw target, multisampled as the configuration asks
    int loaded = -1;                       // loaded from a BMP file image in memory
    int alpha = -1;                        // with an alpha channel, from in-memory images
    int gradient = -1;                     // 16 x 1, for the gradient map
    int small = -1;                        // 16 x 12, from an image without alpha
    int targetPart = -1, loadedPart = -1;  // derived from the draw target and the loaded graphic
};

// Colours that differ from pixel to pixel in every channel, at 16 bits too.
inline uint32_t PatternColour(int x, int y, int seed) {
    return uint32_t((x * 8 + seed * 40) & 255) << 16 | uint32_t((y * 10 + seed * 16) & 255) << 8 |
           uint32_t(((x + y) * 6 + seed * 90) & 255);
}

inline SoftImage PatternImage(int width, int height, int seed, bool withAlpha = false) {
    SoftImage image{};
    ColorFormat format{};
    if (withAlpha)
        SetColorFormatArgb8(&format);
    else
        SetColorFormatRgb24(&format);
    EXPECT_EQ(CreateSoftImage(width, height, &format, &image), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = PatternColour(x, y, seed);
            SetImagePixelRgba(&image, x, y, int(c >> 16), int(c >> 8) & 255, int(c) & 255,
                              withAlpha ? (x * 8 + y * 3) % 256 : 255);
        }
    return image;
}

// A BMP file image of the pattern.
inline std::vector<uint8_t> PatternBmp(int seed) {
    return Bmp24File(kWidth, kHeight, [seed](int x, int y) { return PatternColour(x, y, seed); });
}

inline MatrixGraphics MakeMatrixGraphics() {
    static const std::vector<uint8_t> bmp = PatternBmp(1);
    MatrixGraphics g;
    g.target = MakeDrawTarget(kWidth, kHeight, 0);
    g.loaded = LoadGraphFromMemory(bmp.data(), int(bmp.size()));
    SoftImage alpha = PatternImage(kWidth, kHeight, 2, true), ramp = PatternImage(16, 1, 3),
              small = PatternImage(16, 12, 11);
    g.alpha = CreateGraphicFromSoftImages(&alpha, nullptr, 0);
    g.gradient = CreateGraphicFromSoftImages(&ramp, nullptr, 0);
    g.small = CreateGraphicFromSoftImages(&small, nullptr, 0);
    ReleaseSoftImage(&alpha);
    ReleaseSoftImage(&ramp);
    ReleaseSoftImage(&small);
    g.targetPart = DeriveGraphic(4, 4, 16, 12, g.target);
    g.loadedPart = DeriveGraphic(8, 6, 16, 12, g.loaded);
    for (int handle : {g.target, g.loaded, g.alpha, g.gradient, g.small, g.targetPart, g.loadedPart})
        EXPECT_GE(handle, 0);
    return g;
}

inline void FreeMatrixGraphics(const MatrixGraphics& g) {
    for (int handle : {g.targetPart, g.loadedPart, g.target, g.loaded, g.alpha, g.gradient, g.small})
        FreeGraphic(handle, 0);
}

inline Picture FromImage(const SoftImage& image) {
    Picture picture;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) picture.push_back(GetImagePixelArgb(&image, x, y));
    return picture;
}

inline Picture Read(int graphic) {
    SoftImage image{};
    if (ReadGraphicToImage(graphic, &image, nullptr) != 0) return {};
    Picture picture = FromImage(image);
    ReleaseSoftImage(&image);
    return picture;
}

// A rectangle of the back buffer, its alpha set (the screen keeps none).
inline Picture ReadScreen(int x1, int y1, int x2, int y2) {
    const RECT rect{x1, y1, x2, y2};
    SoftImage image{};
    if (LockBackBuffer(&rect, &image, kDrawTargetBackBuffer, 1, 0) != 0) return {};
    Picture picture = FromImage(image);
    ReleaseBackBufferLock();
    for (uint32_t& p : picture) p |= 0xFF000000u;
    return picture;
}

inline void Upload(int graphic, int seed, int width = kWidth, int height = kHeight, int x = 0, int y = 0) {
    SoftImage image = PatternImage(width, height, seed);
    const RECT whole{0, 0, width, height};
    EXPECT_EQ(TransferImageToGraphic(&image, nullptr, &whole, x, y, graphic), 0);
    ReleaseSoftImage(&image);
}

// The back buffer's (100, 100) - (164, 148) with the loaded graphic twice, side by side.
inline void DrawScreenScene(const MatrixGraphics& g) {
    SelectDrawTarget(kDrawTargetBackBuffer);
    const RECT area{100, 100, 164, 148};
    ClearDrawTarget(&area);
    EXPECT_EQ(DrawImageAt(100, 100, g.loaded, 0), 0);
    EXPECT_EQ(DrawImageAt(132, 124, g.loaded, 0), 0);
}

// One operation: its name, the steps of the draw target's format its picture may differ by from the
// reference's (0: the same picture; the reason is the row's comment), and what it does; where the picture
// can be worked out, what it must be (made after the operation) and the steps it may differ by from that.
struct Operation {
    const char* name;
    int steps;
    std::function<Picture(const MatrixGraphics&)> run;
    std::function<Picture(const MatrixGraphics&)> expected = nullptr;
    int expectedSteps = 0;
};

// A kWidth x kHeight picture of one colour.
inline Picture Flat(uint32_t argb) {
    return Picture(size_t(kWidth) * kHeight, argb);
}

// `picture` with `part` (width pixels a row) laid over it at (x, y).
inline Picture Overlaid(Picture picture, const Picture& part, int width, int x, int y) {
    const int height = width > 0 ? int(part.size()) / width : 0;
    if (picture.size() != size_t(kWidth) * kHeight) return {};
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
            picture[size_t(y + py) * kWidth + size_t(x + px)] = part[size_t(py) * size_t(width) + size_t(px)];
    return picture;
}

// The mask the mask rows draw through: blocks of 4 x 3 pixels in a checkerboard, 0 (drawn) on the even ones.
inline int MaskByte(int x, int y) {
    return (x / 4 + y / 3) % 2;
}
inline bool FillMask() {
    EXPECT_EQ(CreateMaskScreen(1), 0);
    int pitch = 0;
    uint8_t* mask = GetMaskBuffer(&pitch);
    EXPECT_NE(mask, nullptr);
    if (mask == nullptr) return false;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) mask[y * pitch + x] = uint8_t(MaskByte(x, y));
    EXPECT_EQ(UpdateMaskImageTexture(), 0);
    return true;
}
// The loaded graphic where the mask lets the draw through, `under` elsewhere.
inline Picture LoadedThroughTheMask(const MatrixGraphics& g, const Picture& under) {
    Picture picture = Read(g.loaded);
    if (picture.size() != under.size()) return {};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (MaskByte(x, y) != 0)
                picture[size_t(y) * kWidth + size_t(x)] = under[size_t(y) * kWidth + size_t(x)];
    return picture;
}

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// What a draw through the blend graphic makes of a blend texel and the graphic's texel, 0xAARRGGBB.
using BlendMix = uint32_t (*)(uint32_t blend, uint32_t graphic);

// The graphic whole: no weight of the cross-fade; border 0, whose gate saturates at every range; the
// alpha multiply, whose alpha an opaque draw does not use.
inline uint32_t GraphicWhole(uint32_t, uint32_t graphic) {
    return graphic;
}
// The cross-fade by 100: the blend texel weighs 100 / 255, the graphic's the rest.
inline uint32_t CrossFadeBy100(uint32_t blend, uint32_t graphic) {
    uint32_t mixed = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double level = ((blend >> shift & 255) * 100.0 + (graphic >> shift & 255) * 155.0) / 255.0;
        mixed |= uint32_t(level + 0.5) << shift;
    }
    return mixed;
}

// The loaded graphic and then the small one over it, drawn opaque in a row through the blend graphic (the
// graphic with alpha, its top-left corner on each drawn graphic's) of the kind with its parameters. The
// second draw changes the texture alone: it binds the small graphic where the first bound the loaded
// one. With a mix the picture is worked out from the graphics' pixels, within the steps given (the stages
// truncate the blend's products where the library's shaders round them), else only the reference holds.
inline Operation BlendTwiceOperation(const char* name, int kind, int first, int second, BlendMix mix,
                                     int steps = 0) {
    Operation op{name, steps, [=](const MatrixGraphics& g) {
                     EXPECT_EQ(SelectDrawTarget(g.target), 0);
                     EXPECT_EQ(ClearDrawTarget(nullptr), 0);
                     EXPECT_EQ(SetBlendGraphicKind(g.alpha, kind, first, second), 0);
                     EXPECT_EQ(DrawImageAt(0, 0, g.loaded, 0), 0);
                     EXPECT_EQ(DrawImageAt(8, 6, g.small, 0), 0);
                     SetBlendGraphicCore(-1, 0, nullptr);
                     EXPECT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
                     return Read(g.target);
                 }};
    if (mix == nullptr) return op;
    op.expectedSteps = steps;
    op.expected = [mix](const MatrixGraphics& g) {
        const Picture blend = Read(g.alpha), loaded = Read(g.loaded), small = Read(g.small);
        if (blend.size() != size_t(kWidth) * kHeight || loaded.size() != blend.size() ||
            small.size() != 16 * 12)
            return Picture{};
        Picture picture(blend.size()), part(small.size());
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = mix(blend[i], loaded[i]);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                part[size_t(y) * 16 + size_t(x)] =
                    mix(blend[size_t(y) * kWidth + size_t(x)], small[size_t(y) * 16 + size_t(x)]);
        return Overlaid(picture, part, 16, 8, 6);
    };
    return op;
}

// A filter of the draw target filled with the pattern first. On a device with shaders the passes run in
// shaders, the reference's in the processor: the same picture, but for the Gaussian, whose paired taps
// come back from bilinear fetches rounded to 8 bits (two steps, as the filter shader tests bound it).
inline Operation FilterOperation(const char* name, std::function<int(const MatrixGraphics&)> filter,
                                 int steps = 0) {
    return {name, steps, [filter](const MatrixGraphics& g) {
                Upload(g.target, 4);
                EXPECT_EQ(filter(g), 0);
                return Read(g.target);
            }};
}

inline std::vector<Operation> Operations() {
    return {
        {"a new draw target is clear", 0, [](const MatrixGraphics& g) { return Read(g.target); }},
        {"loaded from memory", 0, [](const MatrixGraphics& g) { return Read(g.loaded); }},
        {"made from images with alpha", 0, [](const MatrixGraphics& g) { return Read(g.alpha); }},
        {"fill", 0,
         [](const MatrixGraphics& g) {
             EXPECT_EQ(FillGraphicRect(g.target, 200, 100, 50, 255, 0), 0);
             return Read(g.target);
         },
         [](const MatrixGraphics&) { return Flat(0xFFC86432u); }},
        {"upload from memory into the draw target", 0,
         [](const MatrixGraphics& g) {
             Upload(g.target, 5);
             return Read(g.target);
         }},
        {"upload from memory into a graphic", 0,
         [](const MatrixGraphics& g) {
             Upload(g.loaded, 6, 20, 10, 3, 2);
             return Read(g.loaded);
         }},
        {"upload from a GDI bitmap", 0,
         [](const MatrixGraphics& g) {
             BITMAPINFO info{};
             info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
             void* bits = nullptr;
             HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
             for (int y = 0; y < kHeight; ++y)
                 for (int x = 0; x < kWidth; ++x)
                     static_cast<uint32_t*>(bits)[(kHeight - 1 - y) * kWidth + x] = PatternColour(x, y, 7);
             ColorFormat format{};
             SetColorFormatXrgb8(&format);
             EXPECT_EQ(TransferBitmapToTextures(g.target, section, nullptr, format, nullptr,
                                                RECT{0, 0, kWidth, kHeight}, 0, 0, 0, 0, 0),
                       0);
             DeleteObject(section);
             return Read(g.target);
         }},
        // The library's shaders round the blend's products where the texture stages truncate them: one
        // step of the target's format.
        {"draw onto the draw target", 1,
         [](const MatrixGraphics& g) {
             EXPECT_EQ(SelectDrawTarget(g.target), 0);
             EXPECT_EQ(ClearDrawTarget(nullptr), 0);
             EXPECT_EQ(DrawImageAt(0, 0, g.loaded, 0), 0);
             EXPECT_EQ(DrawImageAt(6, 4, g.alpha, 1), 0);
             SetBlend(kBlendAdd, 128);
             EXPECT_EQ(DrawImageStretched(0, 0, kWidth, kHeight, g.loadedPart, 0), 0);
             SetBlend(kBlendAlpha, 96);
             EXPECT_EQ(DrawImageAt(14, 10, g.alpha, 1), 0);
             SetBlend(kBlendNone, 0);
             EXPECT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
             return Read(g.target);
         }},
        {"draw from the draw target", 0,
         [](const MatrixGraphics& g) {
             Upload(g.target, 8);
             SelectDrawTarget(kDrawTargetBackBuffer);
             const RECT area{100, 100, 196, 148};
             ClearDrawTarget(&area);
             EXPECT_EQ(DrawImageAt(100, 100, g.target, 0), 0);
             EXPECT_EQ(DrawImageStretched(132, 100, 196, 148, g.target, 0), 0);
             return ReadScreen(100, 100, 196, 148);
         }},
        {"screen copy into the draw target", 0,
         [](const MatrixGraphics& g) {
             DrawScreenScene(g);
             EXPECT_EQ(CopyDrawScreenRect(-1, 116, 112, 148, 136, 0, 0, g.target), 0);
             return Read(g.target);
         }},
        {"screen copy into a graphic", 0,
         [](const MatrixGraphics& g) {
             DrawScreenScene(g);
             EXPECT_EQ(CopyDrawScreenRect(-1, 120, 110, 140, 120, 6, 8, g.loaded), 0);
             return Read(g.loaded);
         }},
        FilterOperation("filter: mono",
                        [](const MatrixGraphics& g) { return ApplyGraphicFilter(g.target, 0, 40, -90); }),
        FilterOperation(
            "filter: Gaussian blur",
            [](const MatrixGraphics& g) { return ApplyGraphicFilter(g.target, 1, 16, 1000); }, 2),
        FilterOperation("filter: down-scale",
                        [](const MatrixGraphics& g) { return ApplyGraphicFilter(g.target, 2, 2); }),
        FilterOperation("filter: bright clip",
                        [](const MatrixGraphics& g) {
                            return ApplyGraphicFilter(g.target, 3, 2, 110, 1, 0x2040E0, 200);
                        }),
        FilterOperation(
            "filter: hue, saturation, brightness",
            [](const MatrixGraphics& g) { return ApplyGraphicFilter(g.target, 4, 0, 30, 60, -40); }),
        FilterOperation("filter: invert",
                        [](const MatrixGraphics& g) { return ApplyGraphicFilter(g.target, 5); }),
        FilterOperation(
            "filter: level",
            [](const MatrixGraphics& g) { return ApplyGraphicFilter(g.target, 6, 30, 220, 150, 10, 240); }),
        FilterOperation("filter: two colours",
                        [](const MatrixGraphics& g) {
                            return ApplyGraphicFilter(g.target, 7, 128, 0xFFE0C0, 255, 0x102030, 128);
                        }),
        FilterOperation(
            "filter: gradient map",
            [](const MatrixGraphics& g) { return ApplyGraphicFilter(g.target, 8, g.gradient, 0); }),
        FilterOperation("filter: premultiplied alpha",
                        [](const MatrixGraphics& g) { return ApplyGraphicFilter(g.target, 9); }),
        FilterOperation("blend filter: normal",
                        [](const MatrixGraphics& g) {
                            return RunGraphicFilter(1, g.target, g.alpha, g.target, 200, kBlendFilterNormal,
                                                    0, 0, kWidth, kHeight, 0, 0, 0, 0, 0, nullptr);
                        }),
        {"mask screen", 0,
         [](const MatrixGraphics& g) {
             EXPECT_EQ(FillGraphicRect(g.target, 0, 0, 0, 255, 0), 0);
             if (!FillMask()) return Picture{};
             EXPECT_EQ(SelectDrawTarget(g.target), 0);
             EXPECT_EQ(SetMaskDrawingEnabled(1), 0);
             EXPECT_EQ(DrawImageAt(0, 0, g.loaded, 0), 0);
             EXPECT_EQ(SetMaskDrawingEnabled(0), 0);
             EXPECT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
             return Read(g.target);
         },
         [](const MatrixGraphics& g) { return LoadedThroughTheMask(g, Flat(kOpaqueBlack)); }},
        // The clear reaches the draw target itself, not through the mask.
        {"a draw and a clear under the mask", 0,
         [](const MatrixGraphics& g) {
             EXPECT_EQ(FillGraphicRect(g.target, 0, 0, 0, 255, 0), 0);
             if (!FillMask()) return Picture{};
             EXPECT_EQ(SelectDrawTarget(g.target), 0);
             EXPECT_EQ(SetMaskDrawingEnabled(1), 0);
             EXPECT_EQ(DrawImageAt(0, 0, g.loaded, 0), 0);
             LibrarySettings& settings = libraryState.settings;
             settings.backgroundRed = settings.backgroundBlue = 255;
             const RECT cleared{4, 3, 20, 15};
             EXPECT_EQ(ClearDrawTarget(&cleared), 0);
             settings.backgroundRed = settings.backgroundBlue = 0;
             EXPECT_EQ(SetMaskDrawingEnabled(0), 0);
             EXPECT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
             return Read(g.target);
         },
         [](const MatrixGraphics& g) {
             return Overlaid(LoadedThroughTheMask(g, Flat(kOpaqueBlack)), Picture(16 * 12, 0xFFFF00FFu), 16,
                             4, 3);
         }},
        // The target drawn onto itself, shifted, right after a draw into it: it shows what that draw left.
        {"a self-draw after a draw", 0,
         [](const MatrixGraphics& g) {
             EXPECT_EQ(SelectDrawTarget(g.target), 0);
             EXPECT_EQ(DrawImageAt(0, 0, g.loaded, 0), 0);
             EXPECT_EQ(DrawImageAt(4, 3, g.target, 0), 0);
             EXPECT_EQ(SelectDrawTarget(kDrawTargetBackBuffer), 0);
             return Read(g.target);
         },
         [](const MatrixGraphics& g) {
             const Picture loaded = Read(g.loaded);
             if (loaded.size() != size_t(kWidth) * kHeight) return Picture{};
             Picture shifted;
             for (int y = 0; y < kHeight - 3; ++y)
                 shifted.insert(shifted.end(), loaded.begin() + y * kWidth,
                                loaded.begin() + y * kWidth + kWidth - 4);
             return Overlaid(loaded, shifted, kWidth - 4, 4, 3);
         }},
        BlendTwiceOperation("a blend graphic drawn twice: cross-fade by 0", 0, 0, 0, GraphicWhole),
        BlendTwiceOperation("a blend graphic drawn twice: border 0, range 1", 1, 0, 1, GraphicWhole),
        BlendTwiceOperation("a blend graphic drawn twice: border 0, range 64", 1, 0, 64, GraphicWhole),
        BlendTwiceOperation("a blend graphic drawn twice: border 0, range 128", 1, 0, 128, GraphicWhole),
        BlendTwiceOperation("a blend graphic drawn twice: border 0, range 255", 1, 0, 255, GraphicWhole),
        BlendTwiceOperation("a blend graphic drawn twice: alpha multiply", 2, 0, 0, GraphicWhole),
        BlendTwiceOperation("a blend graphic drawn twice: cross-fade by 100", 0, 100, 0, CrossFadeBy100, 2),
        BlendTwiceOperation("a blend graphic drawn twice: border 60, range 64", 1, 60, 64, nullptr, 2),
        {"derived graphics: written and drawn", 0,
         [](const MatrixGraphics& g) {
             EXPECT_EQ(FillGraphicRect(g.target, 0, 0, 0, 255, 0), 0);
             EXPECT_EQ(FillGraphicRect(g.targetPart, 30, 200, 120, 255, 0), 0);
             Upload(g.targetPart, 9, 8, 6, 2, 3);
             DrawScreenScene(g);
             EXPECT_EQ(CopyDrawScreenRect(-1, 130, 120, 136, 124, 9, 7, g.targetPart), 0);
             Picture picture = Read(g.target);
             SelectDrawTarget(kDrawTargetBackBuffer);
             const RECT area{100, 100, 132, 112};
             ClearDrawTarget(&area);
             EXPECT_EQ(DrawImageAt(100, 100, g.targetPart, 0), 0);
             EXPECT_EQ(DrawImageAt(116, 100, g.loadedPart, 0), 0);
             const Picture drawn = ReadScreen(100, 100, 132, 112);
             picture.insert(picture.end(), drawn.begin(), drawn.end());
             return picture;
         }},
    };
}

}  // namespace device_matrix
