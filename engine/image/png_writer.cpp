// PNG files through libpng: RGBA when the image has an alpha channel, else RGB, 8 bits a channel. Errors
// inside libpng long-jump back to SavePngImage; nothing on the way holds a C++ object with a destructor.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "engine/image/image_writers.h"
#include "engine/image/soft_image.h"
#include "engine/image/writer_file.h"
#include "engine/image/writer_rows.h"

namespace {

// libpng's error handler must not return; png_longjmp goes back to the setjmp in SavePngImage.
void PngWriteError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
// Warnings are dropped.
void PngWriteWarning(png_structp, png_const_charp) {}

}  // namespace

int SavePngImage(const wchar_t* widePath, const char* path, SoftImage* image, int level) {
    if (image->width <= 0 || image->height <= 0) return -1;
    FILE* file = OpenImageFileForWriting(widePath, path);
    if (!file) return -1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteError, PngWriteWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // This also covers a failed png_create_write_struct, since info is then null.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return -1;
    }
    // The pointer is volatile so that rows, assigned after setjmp, keeps its value in the error
    // branch.
    png_bytepp volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        FreeImageRows(rows, image->height);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return -1;
    }
    // An image with an alpha channel is written as RGBA; every other image is written as RGB.
    int channels = image->format.alphaWidth > 0 ? 4 : 3;
    png_init_io(png, file);
    // Every filter is allowed, and libpng chooses one for each row.
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, image->width, image->height, 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    rows = BuildImageRows(image, channels);
    // png_error jumps to the setjmp branch, which frees the rows (still null here), the libpng
    // structs and the file.
    if (!rows) png_error(png, "out of memory");
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    FreeImageRows(rows, image->height);
    return std::fclose(file) == 0 ? 0 : -1;
}

int SaveImageAsPng(const char* path, SoftImage* image, int level) {
    return SavePngImage(nullptr, path, image, level);
}
