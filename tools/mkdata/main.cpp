// mkdata: the build's converter for the game's data.
//
//   mkdata image PICTURE.txt OUT.dat        a picture text grid to a put-image file
//   mkdata icon PICTURE.txt OUT.png SIZE    a picture to a square PNG menu icon (RGBA)
//   mkdata driver OUT.BGI                   the graphics driver file
//   mkdata font OUT.cpp GRAPHICS TEXT       the two code-page-437 fonts as C++ arrays; GRAPHICS
//                                           and TEXT are colon-separated lists of PSF console
//                                           fonts (.psf or .psf.gz), searched in order per glyph
//   mkdata --version                        "mkdata VERSION"
//
// Fails with a message and status 1 on any malformed input, and with the usage and status 2 on
// a command line it does not know.
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace brakmor::mkdata {

void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();  // a write that fails at the last flush shows only once closed
    if (!out) {
        Fail("cannot write " + path);
    }
}

namespace {

int Usage() {
    std::cerr << "usage: mkdata image PICTURE.txt OUT.dat\n"
                 "       mkdata icon PICTURE.txt OUT.png SIZE\n"
                 "       mkdata driver OUT.BGI\n"
                 "       mkdata font OUT.cpp GRAPHICS-FONTS TEXT-FONTS\n"
                 "       mkdata --version\n";
    return 2;
}

}  // namespace
}  // namespace brakmor::mkdata

int main(int argc, char** argv) {
    using namespace brakmor::mkdata;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "mkdata " BRAKMOR_VERSION "\n" << std::flush;
        return std::cout ? 0 : 1;
    }
    try {
        if (args.size() == 3 && args[0] == "image") {
            WriteImage(args[1], args[2]);
        } else if (args.size() == 4 && args[0] == "icon") {
            WriteIcon(args[1], args[2], std::stoi(args[3]));
        } else if (args.size() == 2 && args[0] == "driver") {
            WriteDriver(args[1]);
        } else if (args.size() == 4 && args[0] == "font") {
            WriteFonts(args[1], args[2], args[3]);
        } else {
            return Usage();
        }
    } catch (const std::exception& error) {
        std::cerr << "mkdata: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
