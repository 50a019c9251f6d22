// PNG files; see png_file.h.
#include "display/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

namespace {

// Writes the picture to `file` and closes it; false with the reason if either fails.
bool WriteAndClose(std::FILE* file, int width, int height, std::span<const Rgb> pixels,
                   std::string& error) {
    bool written = WritePng(file, width, height, pixels, error);
    if (std::fclose(file) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    return written;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, std::span<const Rgb> pixels,
              std::string& error) {
    std::filesystem::path target = path;
    struct stat there {};
    if (::stat(path.c_str(), &there) == 0) {
        // A device or a pipe is written in place; it is not this program's to replace or remove.
        if (!S_ISREG(there.st_mode)) {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) {
                error = std::strerror(errno);
                return false;
            }
            return WriteAndClose(file, width, height, pixels, error);
        }
        // Through a link, the file it names is replaced, not the link.
        std::error_code ignored;
        if (std::filesystem::path real = std::filesystem::canonical(target, ignored); !ignored)
            target = real;
    }
    // A file of its own beside the target, renamed over it once whole, so that a failed write
    // leaves what was there.
    const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid());
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0; ++attempt) {
        temporary =
            (target.parent_path() / (stem + "-" + std::to_string(attempt) + ".tmp")).string();
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && (errno != EEXIST || attempt == 99)) {
            error = std::strerror(errno);
            return false;
        }
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return false;
    }
    bool written = WriteAndClose(file, width, height, pixels, error);
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

}  // namespace brakmor
