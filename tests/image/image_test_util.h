// Helpers shared by the image tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/soft_image.h"
#include "tests/image/vector_stream.h"

// A SoftImage that is released when the test ends.
struct ScopedImage {
    // Value-initialised, so the destructor passes ReleaseSoftImage a zeroed image even when a test
    // never fills it.
    SoftImage image{};
    ScopedImage() = default;
    // Copies are deleted because each copy's destructor would release the same image again.
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;
    ~ScopedImage() { ReleaseSoftImage(&image); }
    SoftImage* operator->() { return &image; }
    SoftImage* get() { return &image; }
};

// Builds a masked format from a bit depth and per-channel masks. An alpha mask of 0, as in
// Format565 and FormatX555, gives a format without alpha.
inline ColorFormat MaskFormat(int depth, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    ColorFormat f{};
    BuildColorFormat(&f, depth, r, g, b, a, 0, 0, 0);
    return f;
}

inline ColorFormat Format565() {
    return MaskFormat(16, 0xF800, 0x07E0, 0x001F, 0);
}
inline ColorFormat FormatX555() {
    return MaskFormat(16, 0x7C00, 0x03E0, 0x001F, 0);
}
inline ColorFormat FormatA1555() {
    return MaskFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
}
inline ColorFormat FormatArgb8() {
    ColorFormat f{};
    SetColorFormatArgb8(&f);
    return f;
}
inline ColorFormat FormatXrgb8() {
    ColorFormat f{};
    SetColorFormatXrgb8(&f);
    return f;
}
inline ColorFormat FormatRgb24() {
    ColorFormat f{};
    SetColorFormatRgb24(&f);
    return f;
}
inline ColorFormat FormatGrey8() {
    ColorFormat f{};
    SetColorFormatGrey8(&f);
    return f;
}

inline uint8_t* PixelPtr(const SoftImage& image, int x, int y) {
    // The offset is row times pitch plus column times bytes per pixel, so row padding is honoured.
    // For example, x 2, y 1, pitch 20 and 4-byte pixels give byte 28. There is no bounds check.
    return static_cast<uint8_t*>(image.pixels) + y * image.pitch + x * image.format.pixelBytes;
}
inline uint32_t RawPixel(const SoftImage& image, int x, int y) {
    return ReadPixelValue(PixelPtr(image, x, y), image.format.pixelBytes);
}
inline void PutRawPixel(SoftImage& image, int x, int y, uint32_t value) {
    WritePixelValue(PixelPtr(image, x, y), image.format.pixelBytes, value);
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A file that cannot be opened yields an empty vector rather than an error, so a missing
    // fixture shows up as a reader failure.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n;
        // Appends 4096-byte chunks until fread returns 0, which also covers a short final chunk.
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// Runs a reader over bytes; the image is released by the caller.
inline int Read(int (*reader)(StreamDescriptor*, SoftImage*), const std::vector<uint8_t>& bytes,
                SoftImage* image) {
    // The stream and its descriptor live only for this call, so the reader must be done with them
    // before it returns.
    VectorStream stream{bytes};
    StreamDescriptor d = stream.Descriptor();
    *image = SoftImage{};
    // The reader's status is returned unchanged.
    return reader(&d, image);
}

inline std::string FixturePath(const std::string& name) {
    // Fixture paths are rooted at the KORVALUND_TEST_DIR macro, which the build has to define.
    return std::string(KORVALUND_TEST_DIR) + "/fixtures/" + name;
}
