/*
 * Turns a ScreenRaster into PNG bytes in memory with libpng. One encoder packs palette indexes two
 * to a byte, the other averages blocks of four pixels into RGB; both pass their finished rows to
 * WriteRows. There libpng calls back into AppendBytes for output and into KeepError for a failure,
 * which ends as a false return with the reason in problem.
 */
#include "picture/screen_png.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace picture {

namespace {

// Shared by both callbacks through libpng's user pointers, so it has to outlive the writer.
struct PngWriteState {
    std::string* png;
    std::string problem;
};

void AppendBytes(png_structp writer, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(writer));
    state->png->append(reinterpret_cast<const char*>(data), length);
}

// An error handler must not return to libpng: this one keeps the message, then jumps to the setjmp
// in WriteRows.
void KeepError(png_structp writer, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(writer));
    state->problem = message;
    png_longjmp(writer, 1);
}

// Writes rows (height of them, each of the same length) into png as a PNG of
// width x height pixels of the bit depth and colour type given; a palette PNG
// gets the VGA palette.
bool WriteRows(std::vector<png_byte>& rows, int width, int height, int depth, int colourType,
               std::string& png, std::string& problem) {
    png.clear();
    PngWriteState state{&png, ""};
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, KeepError, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!writer || !info) {
        png_destroy_write_struct(&writer, nullptr);
        problem = "libpng could not start";
        return false;
    }
    // For 640 pixels at 4 bits a row is 320 bytes.
    const size_t stride = rows.size() / height;
    std::vector<png_bytep> rowPointers(height);
    for (int y = 0; y < height; ++y) rowPointers[y] = &rows[y * stride];
    // Reached a second time, with 1, when KeepError jumps. The vectors are built before it, so the
    // jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        problem = "libpng: " + state.problem;
        return false;
    }
    png_set_write_fn(writer, &state, AppendBytes, nullptr);
    png_set_IHDR(writer, info, width, height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 16; ++i) {
            palette[i].red = static_cast<png_byte>(kVgaPalette[i] >> 16);
            palette[i].green = static_cast<png_byte>(kVgaPalette[i] >> 8);
            palette[i].blue = static_cast<png_byte>(kVgaPalette[i]);
        }
        png_set_PLTE(writer, info, palette, 16);
    }
    // libpng keeps these pointers without copying the pixels, so rows must stay unchanged until
    // png_write_png is done.
    png_set_rows(writer, info, rowPointers.data());
    png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

}  // namespace

bool EncodePng(const ScreenRaster& raster, std::string& png, std::string& problem) {
    // Rows of two pixels a byte, the left one in the high half.
    std::vector<png_byte> rows(kPictureHeight * kPictureWidth / 2);
    // Left index 1 and right index 14 pack into 0x1E; an index above 15 would spill out of its
    // half.
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; x += 2)
            rows[(y * kPictureWidth + x) / 2] =
                static_cast<png_byte>(raster.At(x, y) << 4 | raster.At(x + 1, y));
    return WriteRows(rows, kPictureWidth, kPictureHeight, 4, PNG_COLOR_TYPE_PALETTE, png, problem);
}

bool EncodeHalfSizePng(const ScreenRaster& raster, std::string& png, std::string& problem) {
    constexpr int kWidth = kPictureWidth / 2, kHeight = kPictureHeight / 2;
    std::vector<png_byte> rows(kHeight * kWidth * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                int shift = 16 - channel * 8, sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += static_cast<int>(
                            kVgaPalette[raster.At(2 * x + dx, 2 * y + dy)] >> shift & 0xFF);
                // Adding 2 rounds to the nearest: samples 0, 0, 0 and 255 give 257 / 4 = 64.
                rows[(y * kWidth + x) * 3 + channel] = static_cast<png_byte>((sum + 2) / 4);
            }
    return WriteRows(rows, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, png, problem);
}

}  // namespace picture
