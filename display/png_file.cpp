// PNG files; see png_file.h.
#include "display/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace brakmor {

static_assert(sizeof(Rgb) == 3, "libpng reads the pixels as packed RGB triples");

bool WritePng(std::FILE* file, int width, int height, std::span<const Rgb> pixels,
              std::string& error) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        error = "the picture's size does not match its pixels";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_stdio(&image, file, 0, pixels.data(), 0, nullptr) == 0) {
        error = image.message[0] != '\0' ? image.message : "libpng could not write it";
        png_image_free(&image);
        return false;
    }
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, int width, int height, std::span<const Rgb> pixels,
              std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bool written = WritePng(file, width, height, pixels, error);
    if (std::fclose(file) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    if (!written) {
        std::remove(path.c_str());
    }
    return written;
}

}  // namespace brakmor
