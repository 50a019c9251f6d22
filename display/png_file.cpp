// PNG files; see png_file.h.
#include "display/png_file.h"

#include <png.h>

#include "runtime/file_service.h"

namespace brakmor {
namespace {

// Turns pixel buffers into PNG bytes in memory through libpng's simplified interface, and can save
// the result. Both public encoders pass their buffer, its byte count and a pixel format to Encode,
// which returns nothing and a reason in `error` when it fails. WritePng goes to the file service
// only once encoding has succeeded, so a picture that cannot be encoded leaves the path untouched.
static_assert(sizeof(Rgb) == 3, "libpng reads the pixels as packed RGB triples");

std::optional<std::string> Encode(int width, int height, const void* pixels, size_t bytes,
                                  png_uint_32 format, std::string& error) {
    const size_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
    // libpng is given no buffer length, so a buffer too short for the stated size would be read
    // past its end. The signs are tested before the casts, which would turn a negative size into a
    // huge one. A 640x350 RGB picture needs 640 * 350 * 3 = 672000 bytes.
    if (width <= 0 || height <= 0 ||
        bytes != static_cast<size_t>(width) * static_cast<size_t>(height) * channels) {
        error = "the picture's size does not match its pixels";
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    // The first call only sizes the file, the second writes it.
    png_alloc_size_t size = 0;
    std::string file;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr) != 0) {
        file.resize(size);
        if (png_image_write_to_memory(&image, file.data(), &size, 0, pixels, 0, nullptr) != 0) {
            file.resize(size);
            return file;
        }
    }
    error = image.message[0] != '\0' ? image.message : "libpng could not write it";
    png_image_free(&image);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> EncodePng(int width, int height, std::span<const Rgb> pixels,
                                     std::string& error) {
    return Encode(width, height, pixels.data(), pixels.size_bytes(), PNG_FORMAT_RGB, error);
}

std::optional<std::string> EncodePngWithAlpha(int width, int height, std::span<const uint8_t> rgba,
                                              std::string& error) {
    return Encode(width, height, rgba.data(), rgba.size(), PNG_FORMAT_RGBA, error);
}

bool WritePng(const std::string& path, int width, int height, std::span<const Rgb> pixels,
              std::string& error) {
    const std::optional<std::string> file = EncodePng(width, height, pixels, error);
    if (!file)
        return false;
    if (const auto failure = ReplaceWholeFile(PathFromUtf8(path), *file, MissingFolders::kRefuse)) {
        error = failure->reason();
        return false;
    }
    return true;
}

}  // namespace brakmor
