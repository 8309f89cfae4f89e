// Decoded pictures as DIB rows, through libswscale: bottom-up rows of 32-bit BGRX, or of 24-bit BGR padded
// to 4 bytes, scaled to the movie's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

enum class FrameLayout { kRgb32, kRgb24 };

class MediaPictureConverter {
  public:
    MediaPictureConverter() = default;
    ~MediaPictureConverter();
    MediaPictureConverter(const MediaPictureConverter&) = delete;
    MediaPictureConverter& operator=(const MediaPictureConverter&) = delete;

    // Bytes of one row.
    static int RowBytes(FrameLayout layout, int width);
    // The picture, scaled to `width` x `height`, into `to` (RowBytes(layout, width) * height bytes); false
    // where the converter fails.
    bool Convert(const AVFrame* frame, FrameLayout layout, int width, int height, uint8_t* to);
    // A buffer of `bytes` for a picture: one given back, where one is.
    std::vector<uint8_t> Buffer(size_t bytes);
    // A picture's buffer handed out and given back serves a picture to come (a few are kept).
    void GiveBack(std::vector<uint8_t>* bytes);

  private:
    SwsContext* scaler_ = nullptr;
    std::vector<uint8_t> scratch_;
    std::vector<std::vector<uint8_t>> spare_;
};
