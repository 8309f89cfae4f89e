// Decoded pictures into DIB rows: bottom-up, each pixel as decoded, the bytes that pad a 24-bit row to 4
// zero, whether a row is a whole multiple of the converter's block or goes through its scratch picture;
// buffers given back serve pictures to come.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dshow/media/ffmpeg_library.h"
#include "platform/dshow/media/media_picture_converter.h"

namespace {

// A BGRA picture whose pixel (x, y) is (x, y, x + y, 255) plus `base` in its first three channels.
struct BgraPicture {
    BgraPicture(int width, int height, uint8_t base) : pixels(size_t(width) * size_t(height) * 4) {
        frame = ffmpeg::av_frame_alloc();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                pixel[0] = uint8_t(base + x);
                pixel[1] = uint8_t(base + y);
                pixel[2] = uint8_t(base + x + y);
                pixel[3] = 255;
            }
        if (!frame) return;
        frame->format = AV_PIX_FMT_BGRA;
        frame->width = width;
        frame->height = height;
        frame->data[0] = pixels.data();
        frame->linesize[0] = width * 4;
        frame->extended_data = frame->data;
    }
    ~BgraPicture() { ffmpeg::av_frame_free(&frame); }
    std::vector<uint8_t> pixels;
    AVFrame* frame = nullptr;
};

TEST(MediaPictureConverterTest, ConvertsIntoBottomUpRows) {
    ASSERT_TRUE(ffmpeg::Load());
    struct Case {
        FrameLayout layout;
        int width;
        int rowBytes;
    };
    const Case cases[] = {
        {FrameLayout::kRgb32, 16, 64},  // rows of whole blocks: straight into the rows
        {FrameLayout::kRgb32, 3, 12},   // a few pixels wide: through the scratch picture
        {FrameLayout::kRgb24, 5, 16},   // 15 bytes padded to 16
        {FrameLayout::kRgb24, 4, 12},
    };
    constexpr int kHeight = 3;
    MediaPictureConverter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(MediaPictureConverter::RowBytes(c.layout, c.width), c.rowBytes);
        const BgraPicture picture(c.width, kHeight, 10);
        ASSERT_TRUE(picture.frame);
        const int pixelBytes = c.layout == FrameLayout::kRgb32 ? 4 : 3;
        std::vector<uint8_t> rows(size_t(c.rowBytes) * kHeight, 0xAB);
        ASSERT_TRUE(converter.Convert(picture.frame, c.layout, c.width, kHeight, rows.data()));
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = rows.data() + size_t(kHeight - 1 - y) * size_t(c.rowBytes);
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* pixel = row + x * pixelBytes;
                EXPECT_EQ(pixel[0], 10 + x);
                EXPECT_EQ(pixel[1], 10 + y);
                EXPECT_EQ(pixel[2], 10 + x + y);
            }
            for (int pad = c.width * pixelBytes; pad < c.rowBytes; ++pad)
                EXPECT_EQ(row[pad], 0) << "padding byte " << pad;
        }
    }
}

TEST(MediaPictureConverterTest, BuffersGivenBackServePicturesToCome) {
    MediaPictureConverter converter;
    std::vector<uint8_t> first = converter.Buffer(100), second = converter.Buffer(100),
                         third = converter.Buffer(100);
    EXPECT_EQ(first.size(), 100u);
    const uint8_t *firstBytes = first.data(), *secondBytes = second.data();
    converter.GiveBack(&first);
    converter.GiveBack(&second);
    converter.GiveBack(&third);  // more than are kept: it goes
    const std::vector<uint8_t> again = converter.Buffer(80), againToo = converter.Buffer(100);
    EXPECT_EQ(again.size(), 80u);
    EXPECT_EQ(again.data(), secondBytes);
    EXPECT_EQ(againToo.data(), firstBytes);
}

}  // namespace
