// mkdata: the build's converter for the game's data.
//
//   mkdata image PICTURE.txt OUT.dat        a picture text grid to a put-image file
//   mkdata icon PICTURE.txt OUT.png SIZE    a picture to a square PNG menu icon (RGBA)
//   mkdata icon-pixels PICTURE.txt OUT.png SIZE
//                                           the same tile under a SIZE x SIZE picture drawn
//                                           for it, pixel for pixel
//   mkdata ico OUT.ico ICON.png...          square PNG icons (up to 256 pixels) in one Windows
//                                           icon file, as they are
//   mkdata driver OUT.BGI                   the graphics driver file
//   mkdata font OUT.cpp GRAPHICS TEXT       the two code-page-437 fonts as C++ arrays; GRAPHICS
//                                           and TEXT are colon-separated lists of PSF console
//                                           fonts (.psf or .psf.gz), searched in order per glyph
//   mkdata cp437 OUT.cpp                    code page 437's table of Unicode characters (iconv's)
//                                           as a C++ array, for a build without iconv
//   mkdata --version                        "mkdata VERSION"
//
// Fails with a message and status 1 on any malformed input or a file it cannot read or write,
// and with the usage and status 2 on a command line it does not know (a SIZE that is no whole
// number from 8 to 1024 among them).
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file_service.h"
#include "runtime/text_fields.h"
#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {

void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    if (const auto failure = ReplaceWholeFile(PathFromUtf8(path), bytes, MissingFolders::kRefuse))
        Fail("cannot write " + path + ": " + failure->reason());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFile(const std::string& path, std::uintmax_t maxBytes, std::string_view what) {
    const FileContents file = ReadBoundedFile(PathFromUtf8(path), maxBytes);
    if (!file.read())
        Fail(ReadProblem(PathFromUtf8(path), file, what));
    return file.bytes;
}

namespace {

int Usage(const std::string& problem = {}) {
    if (!problem.empty())
        std::cerr << "mkdata: " << problem << "\n";
    std::cerr << "usage: mkdata image PICTURE.txt OUT.dat\n"
                 "       mkdata icon PICTURE.txt OUT.png SIZE\n"
                 "       mkdata icon-pixels PICTURE.txt OUT.png SIZE\n"
                 "       mkdata ico OUT.ico ICON.png...\n"
                 "       mkdata driver OUT.BGI\n"
                 "       mkdata font OUT.cpp GRAPHICS-FONTS TEXT-FONTS\n"
                 "       mkdata cp437 OUT.cpp\n"
                 "       mkdata --version\n";
    return 2;
}

}  // namespace
}  // namespace brakmor::mkdata

int main(int argc, char** argv) {
    using namespace brakmor;
    using namespace brakmor::mkdata;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "mkdata " BRAKMOR_VERSION "\n" << std::flush;
        return std::cout ? 0 : 1;
    }
    try {
        if (args.size() == 3 && args[0] == "image") {
            WriteImage(args[1], args[2]);
        } else if (args.size() == 4 && (args[0] == "icon" || args[0] == "icon-pixels")) {
            const auto size = ReadNumber<int>(args[3], kMinIconSize, kMaxIconSize);
            if (!size)
                return Usage("SIZE: " +
                             NumberProblem(args[3], size.fault, kMinIconSize, kMaxIconSize));
            if (args[0] == "icon")
                WriteIcon(args[1], args[2], *size);
            else
                WriteIconPixels(args[1], args[2], *size);
        } else if (args.size() >= 3 && args[0] == "ico") {
            WriteIconFile(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        } else if (args.size() == 2 && args[0] == "driver") {
            WriteDriver(args[1]);
        } else if (args.size() == 4 && args[0] == "font") {
            WriteFonts(args[1], args[2], args[3]);
        } else if (args.size() == 2 && args[0] == "cp437") {
            WriteCp437Table(args[1]);
        } else {
            return Usage();
        }
    } catch (const std::exception& error) {
        std::cerr << "mkdata: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
