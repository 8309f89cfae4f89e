// JPEG files through libjpeg: RGB input, the library's defaults and the given quality with baseline
// tables. libjpeg's fatal errors long-jump back to SaveJpegImage.
#include <cstdio>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>

#include "engine/image/image_writers.h"
#include "engine/image/soft_image.h"
#include "engine/image/writer_file.h"
#include "engine/image/writer_rows.h"

namespace {

// The jmp_buf follows the libjpeg error manager, and the manager is the first member. cinfo->err
// can therefore be cast back to this struct to reach the jump.
struct JpegWriteErrorManager {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg's error_exit must not return. It passes its message to the silent handler, then jumps
// back to the setjmp in SaveJpegImage.
void JpegWriteErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JpegWriteErrorManager*>(cinfo->err)->jump, 1);
}

// libjpeg's messages have no reader here: failures come back as -1.
void JpegWriteSilentMessage(j_common_ptr) {}

}  // namespace

// The unnamed last parameter is ignored.
int SaveJpegImage(const wchar_t* widePath, const char* path, SoftImage* image, int quality, int) {
    if (image->width <= 0 || image->height <= 0) return -1;
    FILE* file = OpenImageFileForWriting(widePath, path);
    if (!file) return -1;
    jpeg_compress_struct cinfo;
    JpegWriteErrorManager error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegWriteErrorExit;
    error.manager.output_message = JpegWriteSilentMessage;
    // The pointer is volatile so that the value assigned after setjmp is still correct in the
    // branch that longjmp returns to.
    JSAMPARRAY volatile rows = nullptr;
    // This is the second return from setjmp, after a libjpeg fatal error. rows is still null if
    // the failure happened before the rows were built.
    if (setjmp(error.jump)) {
        FreeImageRows(rows, image->height);
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        return -1;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(image->width);
    cinfo.image_height = static_cast<JDIMENSION>(image->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // The rows are built only after compression has started. If building them fails, the cleanup
    // is done here because libjpeg raised no error.
    rows = BuildImageRows(image, 3);
    if (!rows) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        return -1;
    }
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(image->height));
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    FreeImageRows(rows, image->height);
    return std::fclose(file) == 0 ? 0 : -1;
}

int SaveImageAsJpeg(const char* path, SoftImage* image, int quality, int extra) {
    return SaveJpegImage(nullptr, path, image, quality, extra);
}
