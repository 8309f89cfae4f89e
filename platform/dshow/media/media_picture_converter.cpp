#include "platform/dshow/media/media_picture_converter.h"

#include <cstring>

#include "platform/dshow/media/ffmpeg_library.h"

namespace {

// Buffers of pictures handed out and given back, kept for the pictures to come.
constexpr size_t kSparePictures = 2;

}  // namespace

MediaPictureConverter::~MediaPictureConverter() {
    ffmpeg::sws_freeContext(scaler_);
}

int MediaPictureConverter::RowBytes(FrameLayout layout, int width) {
    return layout == FrameLayout::kRgb32 ? 4 * width : (3 * width + 3) / 4 * 4;
}

// A picture is converted straight into the rows, bottom-up through a negative stride. Rows that are not
// whole multiples of the converter's block (a picture a few pixels wide) go through a scratch picture with
// room to spare, as the converter may write a block past a row's end.
bool MediaPictureConverter::Convert(const AVFrame* frame, FrameLayout layout, int width, int height,
                                    uint8_t* to) {
    constexpr int kConverterBlock = 64;
    const AVPixelFormat target = layout == FrameLayout::kRgb32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    scaler_ = ffmpeg::sws_getCachedContext(scaler_, frame->width, frame->height, AVPixelFormat(frame->format),
                                           width, height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    const int rowBytes = RowBytes(layout, width);
    const bool direct = rowBytes % kConverterBlock == 0;
    const int pitch =
        direct ? rowBytes : (rowBytes + kConverterBlock - 1) / kConverterBlock * kConverterBlock;
    if (!direct) scratch_.resize(size_t(pitch) * size_t(height) + kConverterBlock);
    uint8_t* rows[4] = {direct ? to + size_t(height - 1) * size_t(rowBytes) : scratch_.data(), nullptr,
                        nullptr, nullptr};
    int pitches[4] = {direct ? -rowBytes : pitch, 0, 0, 0};
    if (ffmpeg::sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, rows, pitches) != height)
        return false;
    if (!direct) {
        const size_t pixelBytes = size_t(width) * (layout == FrameLayout::kRgb32 ? 4 : 3);
        for (int row = 0; row < height; ++row) {
            uint8_t* line = to + size_t(height - 1 - row) * size_t(rowBytes);
            std::memcpy(line, scratch_.data() + size_t(row) * size_t(pitch), pixelBytes);
            std::memset(line + pixelBytes, 0, size_t(rowBytes) - pixelBytes);
        }
    }
    return true;
}

std::vector<uint8_t> MediaPictureConverter::Buffer(size_t bytes) {
    std::vector<uint8_t> buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    }
    buffer.resize(bytes);
    return buffer;
}

void MediaPictureConverter::GiveBack(std::vector<uint8_t>* bytes) {
    if (bytes->capacity() > 0 && spare_.size() < kSparePictures) spare_.push_back(std::move(*bytes));
}
